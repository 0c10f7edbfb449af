// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/i18n/translation.h"

#include "core/base/text_lines.h"
#include "core/i18n/message_catalogue.h"
#include "core/platform/charset.h"
#include "core/platform/files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

namespace tarvelin {
namespace {

// Finds the translation file for a language, reads it in PO or MO form and puts its texts into the
// message catalogue. ChooseLanguage settles the language code; FindTranslations walks the paths
// from TranslationCandidates, PO before MO, and loads the file as raw bytes for ParsePo or
// ParseMo, which return nullptr when they cannot use it. Both formats end up behind the same
// Translate call, which TranslateCatalogueFrom makes for each catalogue entry; an entry that finds
// nothing keeps the text it had.
std::optional<std::string> ReadBytes(const std::string& path) {
    // Binary mode matters for MO files, whose offsets count the bytes as stored; a line-end
    // conversion would shift them.
    std::ifstream in(platform::Utf8Path(path), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// "N with its extension replaced by X".
std::string ReplaceExtension(const std::string& name, const std::string& replacement) {
    // The last dot counts: "tarvelin.exe" with ".po" gives "tarvelin.po". A name without a dot
    // gets the replacement appended.
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + replacement;
}

// The text from the charset line of the header on, in UTF-8.
std::optional<std::string> PoTextInUtf8(std::string_view bytes) {
    // Matched exactly, capitals and blanks included. A file without this line is taken over
    // unconverted, as if it were UTF-8.
    static constexpr std::string_view marker = "Content-Type: text/plain; charset=";
    const std::size_t at = bytes.find(marker);
    if (at == std::string_view::npos) {
        return std::string(bytes);
    }
    const std::size_t nameStart = at + marker.size();
    // In the file the name is followed by the escape \n and a quote, so the backslash ends it:
    // charset=CP1252\n" gives CP1252.
    const std::size_t nameEnd = bytes.find_first_of("\\\" \t\r\n", nameStart);
    const std::string charset(bytes.substr(nameStart, nameEnd - nameStart));
    if (EqualsIgnoreCase(charset, "UTF-8") || charset.empty()) {
        return std::string(bytes);
    }
    // Conversion starts at the beginning of the charset line; whatever stands before it is copied
    // byte for byte.
    const std::size_t lineStart =
        bytes.rfind('\n', at) == std::string_view::npos ? 0 : bytes.rfind('\n', at) + 1;
    std::optional<std::string> converted = platform::ToUtf8(bytes.substr(lineStart), charset);
    if (!converted) {
        return std::nullopt;
    }
    return std::string(bytes.substr(0, lineStart)) + *converted;
}

// The text of a quoted PO string, escapes resolved.
std::string Unquote(std::string_view line) {
    // Works on the whole line, keyword included, by taking what lies between the first and the
    // last quote. With fewer than two quotes the result is empty.
    const std::size_t first = line.find('"');
    const std::size_t last = line.rfind('"');
    if (first == std::string_view::npos || last <= first) {
        return {};
    }
    std::string text;
    for (std::size_t i = first + 1; i < last; ++i) {
        // A backslash directly before the closing quote is kept as a character; treating it as an
        // escape would take the closing quote into the text.
        if (line[i] != '\\' || i + 1 == last) {
            text += line[i];
            continue;
        }
        switch (line[++i]) {
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        // Covers the escaped quote and the escaped backslash; any other escaped character stands
        // for itself.
        default:
            text += line[i];
        }
    }
    return text;
}

// The identifier is tried before the text, so that entries with the same English words can differ
// in translation: Msg12 and Msg14 both read "Starting download QSLs...". The text is the fallback
// when the file does not know the identifier.
class TPoTranslations : public TTranslations {
  public:
    std::unordered_map<std::string, std::string> ById;
    std::unordered_map<std::string, std::string> ByText;

    std::optional<std::string> Translate(std::string_view key,
                                         std::string_view text) const override {
        // Identifiers are stored with their colons turned into dots; keys are looked up alike.
        std::string id = LowerAscii(key);
        std::replace(id.begin(), id.end(), ':', '.');
        if (const auto found = ById.find(id); found != ById.end()) {
            return found->second;
        }
        if (const auto found = ByText.find(std::string(text)); found != ByText.end()) {
            return found->second;
        }
        return std::nullopt;
    }
};

// Msgid is optional because "not seen yet" and "empty" differ: the parser takes a set Msgid as the
// sign that the next msgid opens a new entry, and the PO header has an empty one.
struct TPoEntry {
    std::optional<std::string> Reference;
    std::optional<std::string> Msgid;
    std::string Msgstr;
};

// Collects one entry at a time from lines given in file order. field_ points to the string that
// following quoted lines extend. An entry is stored only by Finish, so the caller must call it
// once more after the last line.
class TPoParser {
  public:
    explicit TPoParser(TPoTranslations& result) : result_(result) {}

    void Line(std::string_view line) {
        if (Trim(line).empty()) {
            return Finish();
        }
        if (line.front() == '#') {
            // A comment after an entry's strings already belongs to the next entry, even without a
            // blank line between them; a comment before the msgid belongs to the entry being
            // built.
            if (field_ != nullptr && entry_.Msgid) {
                Finish();
            }
            // Only the first reference line of an entry is kept; it serves as the identifier.
            if (line.starts_with("#: ") && !entry_.Reference) {
                entry_.Reference = std::string(Trim(line.substr(3)));
            }
            field_ = nullptr;
        } else if (line.starts_with("msgctxt")) {
            if (entry_.Msgid) {
                Finish();
            }
            // Continuation lines of the context go to a string nobody reads, instead of being
            // added to another field.
            field_ = &ignored_;
        } else if (line.starts_with("msgid_plural")) {
            // Must be tested before "msgid", which is a prefix of it; otherwise the plural would
            // start a new entry.
            field_ = &ignored_;
        } else if (line.starts_with("msgid")) {
            if (entry_.Msgid) {
                Finish();
            }
            entry_.Msgid = Unquote(line);
            // Points into entry_ and is valid only until Finish replaces that entry, which is why
            // Finish clears the pointer too.
            field_ = &*entry_.Msgid;
        } else if (line.starts_with("msgstr[0]") || line.starts_with("msgstr ")) {
            entry_.Msgstr = Unquote(line);
            field_ = &entry_.Msgstr;
        } else if (line.starts_with("msgstr")) {
            // Plural forms after the first one are read over.
            field_ = &ignored_;
        } else if (line.front() == '"' && field_ != nullptr) {
            *field_ += Unquote(line);
        }
    }

    // Also runs for repeated blank lines, where it finds no msgid and merely resets. The header,
    // with its empty msgid, is not stored.
    void Finish() {
        if (entry_.Msgid && !entry_.Msgid->empty()) {
            // An untranslated entry borrows the translation of an earlier one with its text.
            const auto earlier = translationOfText_.find(*entry_.Msgid);
            if (entry_.Msgstr.empty() && earlier != translationOfText_.end()) {
                entry_.Msgstr = earlier->second;
            }
            if (!entry_.Msgstr.empty()) {
                // Done before the reference is checked, so an entry without one can still lend its
                // translation to later entries. The first translation of a text is kept.
                translationOfText_.emplace(*entry_.Msgid, entry_.Msgstr);
            }
            if (entry_.Reference && !entry_.Msgstr.empty()) {
                std::string id = *entry_.Reference;
                // The same change of form that Translate applies to its key; the two must stay
                // alike or no identifier matches.
                std::replace(id.begin(), id.end(), ':', '.');
                result_.ById.emplace(LowerAscii(id), entry_.Msgstr);
                result_.ByText.emplace(*entry_.Msgid, entry_.Msgstr);
            }
        }
        entry_ = TPoEntry();
        field_ = nullptr;
    }

  private:
    TPoTranslations& result_;
    TPoEntry entry_;
    std::string* field_ = nullptr;
    std::string ignored_;
    std::unordered_map<std::string, std::string> translationOfText_;
};

class TMoTranslations : public TTranslations {
  public:
    std::unordered_map<std::string, std::string> Messages; // "context\x04id" or "id"

    std::optional<std::string> Translate(std::string_view key,
                                         std::string_view text) const override {
        // The pair of context and text is tried first, joined by the byte 4 as in the file, then
        // the text alone. The key is compared with its capitals as given.
        for (const std::string& wanted :
             {std::string(key) + '\x04' + std::string(text), std::string(text)}) {
            if (const auto found = Messages.find(wanted); found != Messages.end()) {
                return found->second;
            }
        }
        return std::nullopt;
    }
};

std::uint32_t Word(std::string_view bytes, std::size_t at, bool swap) {
    std::uint32_t value = 0;
    // Copied instead of read through a pointer, because the position need not be aligned for a
    // 32-bit number. The caller has to make sure that four bytes are there.
    std::memcpy(&value, bytes.data() + at, 4);
    return swap ? __builtin_bswap32(value) : value;
}

std::unique_ptr<TTranslations> ReadFound(const std::string& path, bool po) {
    return po ? ReadPoFile(path) : ReadMoFile(path);
}

std::string CompanionOf(const std::string& found) {
    const std::size_t separator = found.find_last_of(platform::PathSeparators);
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    // The first dot of the file name, not the last, so the language code survives:
    // "languages/tarvelin.es.po" gives "languages/lclstrconsts.es.po". Dots in the folder's name
    // are not considered.
    const std::size_t dot = found.find('.', nameStart);
    return found.substr(0, nameStart) + "lclstrconsts" +
           (dot == std::string::npos ? "" : found.substr(dot));
}

} // namespace

std::string ChooseLanguage(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& langVariable,
                           const TUserLocale& locale) {
    std::string language;
    // Element 0 is passed over, and an option without a following argument is ignored. When the
    // option is repeated, the last one wins.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--LANG" || arguments[i] == "-l" || arguments[i] == "--lang") {
            language = arguments[i + 1];
        }
    }
    if (language.empty() && langVariable) {
        language = *langVariable;
    }
    if (language.empty() && !locale.Country.empty()) {
        // Two letters are cut from the country, so "ESP" gives "ES"; "PRT" would give "PR",
        // another country's code, and is therefore set by hand.
        const std::string country =
            locale.Country == "PRT" ? "PT" : UpperAscii(locale.Country.substr(0, 2));
        language = LowerAscii(locale.Language.substr(0, 2)) + "_" + country;
    }
    return language;
}

// The order is the order of preference, since FindTranslations stops at the first path that is a
// file: folders named by the code, then file names carrying it, then the plain name.
std::vector<std::string> TranslationCandidates(const std::string& folder,
                                               const std::string& programName,
                                               const std::string& language,
                                               const std::string& extension) {
    const std::string d =
        folder.empty() || std::string_view(platform::PathSeparators).find(folder.back()) !=
                              std::string_view::npos
            ? folder
            : folder + platform::PathSeparator;
    const char sep = platform::PathSeparator;
    const std::string named = ReplaceExtension(programName, extension);
    std::vector<std::string> candidates;
    if (!language.empty()) {
        const std::string l = language;
        // "es_ES" is also tried as "es", after the full code. A two-letter language merely lists
        // the same paths twice.
        const std::string s = language.substr(0, 2);
        for (const std::string& code : {l, s}) {
            candidates.push_back(d + code + sep + named);
            candidates.push_back(d + "languages" + sep + code + sep + named);
            candidates.push_back(d + "locale" + sep + code + sep + named);
            candidates.push_back(d + "locale" + sep + code + sep + "LC_MESSAGES" + sep + named);
        }
        for (const std::string& code : {l, s}) {
            // The code replaces the program's extension first: "tarvelin.exe" becomes
            // "tarvelin.es", then "tarvelin.es.po".
            const std::string withCode = ReplaceExtension(programName, "." + code) + extension;
            candidates.push_back(d + withCode);
            candidates.push_back(d + "locale" + sep + withCode);
            candidates.push_back(d + "languages" + sep + withCode);
        }
    }
    candidates.push_back(d + named);
    return candidates;
}

std::unique_ptr<TTranslations> ParsePo(std::string_view bytes) {
    const std::optional<std::string> text = PoTextInUtf8(bytes);
    if (!text) {
        return nullptr;
    }
    auto result = std::make_unique<TPoTranslations>();
    TPoParser parser(*result);
    for (const std::string& line : SplitTextLines(*text)) {
        parser.Line(line);
    }
    // The last entry is still pending when the text does not end with a blank line.
    parser.Finish();
    return result;
}

std::unique_ptr<TTranslations> ReadPoFile(const std::string& path) {
    const std::optional<std::string> bytes = ReadBytes(path);
    return bytes ? ParsePo(*bytes) : nullptr;
}

std::unique_ptr<TTranslations> ParseMo(std::string_view bytes) {
    if (bytes.size() < 28) {
        return nullptr;
    }
    // The first word tells the byte order: if it fits only when swapped, all further numbers are
    // swapped too; if it fits neither way, this is no MO file.
    const bool swap = Word(bytes, 0, false) != 0x950412de;
    if (swap && Word(bytes, 0, true) != 0x950412de) {
        return nullptr;
    }
    // Held in 64 bits so that the sums of 32-bit values below cannot overflow and slip past the
    // bounds checks.
    const std::uint64_t count = Word(bytes, 8, swap);
    const std::uint64_t originals = Word(bytes, 12, swap);
    const std::uint64_t translations = Word(bytes, 16, swap);
    const auto string = [&](std::uint64_t table,
                            std::uint64_t i) -> std::optional<std::string_view> {
        // Each table row takes 8 bytes, a length and then an offset. The row is checked before it
        // is read, and the string's range before the view is made.
        const std::uint64_t at = table + i * 8;
        if (at + 8 > bytes.size()) {
            return std::nullopt;
        }
        const std::uint64_t length = Word(bytes, static_cast<std::size_t>(at), swap);
        const std::uint64_t offset = Word(bytes, static_cast<std::size_t>(at + 4), swap);
        if (offset + length > bytes.size()) {
            return std::nullopt;
        }
        return bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    };
    auto result = std::make_unique<TMoTranslations>();
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<std::string_view> original = string(originals, i);
        const std::optional<std::string_view> translation = string(translations, i);
        if (!original || !translation) {
            // One entry that reaches outside the file rejects the whole file, not just that entry.
            return nullptr;
        }
        // Plural forms are separated by NUL bytes; the first form serves.
        const std::string_view id = original->substr(0, original->find('\0'));
        const std::string_view text = translation->substr(0, translation->find('\0'));
        // Leaves out the header, whose id is empty, and untranslated entries, so that these count
        // as not found.
        if (!id.empty() && !text.empty()) {
            result->Messages.emplace(std::string(id), std::string(text));
        }
    }
    return result;
}

std::unique_ptr<TTranslations> ReadMoFile(const std::string& path) {
    const std::optional<std::string> bytes = ReadBytes(path);
    return bytes ? ParseMo(*bytes) : nullptr;
}

TFoundTranslations FindTranslations(const std::string& folder, const std::string& programName,
                                    const std::string& language) {
    TFoundTranslations found;
    for (const bool po : {true, false}) {
        for (const std::string& candidate :
             TranslationCandidates(folder, programName, language, po ? ".po" : ".mo")) {
            if (!platform::IsFile(candidate)) {
                continue;
            }
            found.Program = ReadFound(candidate, po);
            if (found.Program) {
                found.ProgramFile = candidate;
                const std::string companion = CompanionOf(candidate);
                if (platform::IsFile(companion)) {
                    found.Companion = ReadFound(companion, po);
                }
                return found;
            }
            // Later candidates of this type are not tried either.
            break; // found but unreadable: on to the next file type
        }
    }
    return found;
}

// The lambda may hold translations by reference because TranslateCatalogue calls it only before
// returning.
void TranslateCatalogueFrom(const TTranslations& translations) {
    TranslateCatalogue([&](const TCatalogueEntry& entry) {
        return translations.Translate(entry.TranslationKey(), entry.DefaultText);
    });
}

} // namespace tarvelin
