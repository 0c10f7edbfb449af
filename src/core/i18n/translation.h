// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// The user's locale as the system names it: language and country abbreviations.
struct TUserLocale {
    std::string Language; // "de", "deu", ...
    std::string Country;  // "DE", "PRT", ... empty when the system gives none
};

// The language code: the last "--LANG", "-l" or "--lang" option that has a value after it, else
// LANG, else the user's locale as language "_" COUNTRY; empty when none gives one.
std::string ChooseLanguage(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& langVariable,
                           const TUserLocale& locale);

// The places a translation file of type extension (".po", ".mo") is looked for, in order.
std::vector<std::string> TranslationCandidates(const std::string& folder,
                                               const std::string& programName,
                                               const std::string& language,
                                               const std::string& extension);

// A translation file read into memory.
class TTranslations {
  public:
    virtual ~TTranslations() = default;
    // The translation of a text known under key (identifier or message context) with the given
    // untranslated text; nothing when the file has none.
    virtual std::optional<std::string> Translate(std::string_view key,
                                                 std::string_view text) const = 0;
};

// Gettext text catalogue: entries with a "#: " reference and a translation take part; lookup by
// reference (ASCII case ignored), then by untranslated text. Nothing when the file cannot be read.
std::unique_ptr<TTranslations> ReadPoFile(const std::string& path);
std::unique_ptr<TTranslations> ParsePo(std::string_view bytes);

// Compiled gettext catalogue: lookup with the key as context, then the untranslated text alone.
std::unique_ptr<TTranslations> ReadMoFile(const std::string& path);
std::unique_ptr<TTranslations> ParseMo(std::string_view bytes);

// What the start-up search found: the program's translation file and its companion for the
// toolkit's own texts. Either may be missing.
struct TFoundTranslations {
    std::unique_ptr<TTranslations> Program;
    std::unique_ptr<TTranslations> Companion;
    std::string ProgramFile;
};

// Looks for ".po" files, then ".mo" files when no ".po" was found or it could not be read, and
// reads the first found with its companion ("lclstrconsts" + the found name from its first ".").
TFoundTranslations FindTranslations(const std::string& folder, const std::string& programName,
                                    const std::string& language);

// Replaces the catalogue's texts with those the file translates.
void TranslateCatalogueFrom(const TTranslations& translations);

} // namespace tarvelin
