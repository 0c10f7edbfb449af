// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/i18n/message_catalogue.h"
#include "core/i18n/translation.h"
#include "core/platform/files.h"
#include "msgfmt.h"
#include "temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace tarvelin;
using tarvelin::testing::Msgfmt;
using tarvelin::testing::TTempDir;
namespace fs = std::filesystem;

namespace {

// Checks the way from a user's language setting to translated texts in the catalogue: choosing the
// language, listing the places for a file, picking one, looking texts up in it and putting the
// results into the catalogue. Po and Entry build .po text, and CompileMo turns such text into a
// binary .mo. A lookup takes a key and an English text and gives a translation or nothing. The
// files live in temporary folders, but the catalogue is shared by the whole process, so the last
// test restores it.
std::string Po(const std::string& entries) {
    // The entry with the empty msgid is the header. It names the charset the rest is read in, and
    // the blank line after it keeps it apart from the entries.
    return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + entries;
}

// An empty reference leaves out the "#:" line, which makes an entry without a key. Neither id nor
// text is escaped here, so quotes have to come in already escaped. The blank line at the end lets
// entries be strung together.
std::string Entry(const std::string& reference, const std::string& id, const std::string& text) {
    return (reference.empty() ? "" : "#: " + reference + "\n") + "msgid \"" + id + "\"\nmsgstr \"" +
           text + "\"\n\n";
}

// Compiles a catalogue with the real msgfmt.
std::string CompileMo(const TTempDir& dir, const std::string& name, const std::string& po) {
    // The source for "tarvelin.mo" is called "tarvelin.mo.src.po", a name FindTranslations doesn't
    // look for. A source called "tarvelin.po" would be found before the .mo under test.
    const std::string source = dir.Write(name + ".src.po", po);
    const std::string target = (dir.Path() / name).string();
    EXPECT_EQ(Msgfmt(source, target), 0);
    return target;
}

} // namespace

TEST(ChooseLanguage, OptionsThenLangThenLocale) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> lang;
        TUserLocale locale;
        std::string language;
    };
    // "--lang" and "--LANG" count as options but "--Lang" doesn't. An option at the end without a
    // value is passed over, and an empty value or an empty LANG falls through to the next source.
    // LANG is taken whole, ".UTF-8" included. The locale needs both parts: "de" without a country
    // gives nothing. Its three-letter codes are shortened, so "deu" and "deu" give "de_DE".
    const std::vector<Case> cases = {
        {.arguments = {"tarvelin", "--lang", "de"},
         .lang = "fr_FR.UTF-8",
         .locale = {"es", "ES"},
         .language = "de"},
        {.arguments = {"tarvelin", "--LANG", "fr", "x", "-l", "de"},
         .lang = {},
         .locale = {},
         .language = "de"},
        {.arguments = {"tarvelin", "--Lang", "de"},
         .lang = "it_IT.UTF-8",
         .locale = {},
         .language = "it_IT.UTF-8"},
        {.arguments = {"tarvelin", "x", "-l"},
         .lang = {},
         .locale = {"es", "ES"},
         .language = "es_ES"},
        {.arguments = {"--lang", "de"},
         .lang = {},
         .locale = {},
         .language = ""}, // the program's own name is no argument
        {.arguments = {"tarvelin", "-l", ""},
         .lang = "",
         .locale = {"deu", "deu"},
         .language = "de_DE"},
        {.arguments = {"tarvelin"}, .lang = {}, .locale = {"pt", "PRT"}, .language = "pt_PT"},
        {.arguments = {"tarvelin"}, .lang = {}, .locale = {"de", ""}, .language = ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseLanguage(c.arguments, c.lang, c.locale), c.language) << c.arguments.size();
    }
}

TEST(TranslationCandidates, TheFifteenPlacesInOrder) {
    // The paths as this system writes them.
    const auto N = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', platform::PathSeparator);
        return path;
    };
    // The program name loses its ".exe". Folders named after the language come first, then file
    // names that carry it, each with es_ES before es, and the general file is last.
    const auto candidates = TranslationCandidates(N("/D"), "tarvelin.exe", "es_ES", ".po");
    ASSERT_EQ(candidates.size(), 15u);
    EXPECT_EQ(candidates[0], N("/D/es_ES/tarvelin.po"));
    EXPECT_EQ(candidates[1], N("/D/languages/es_ES/tarvelin.po"));
    EXPECT_EQ(candidates[3], N("/D/locale/es_ES/LC_MESSAGES/tarvelin.po"));
    EXPECT_EQ(candidates[5], N("/D/languages/es/tarvelin.po"));
    EXPECT_EQ(candidates[8], N("/D/tarvelin.es_ES.po"));
    EXPECT_EQ(candidates[9], N("/D/locale/tarvelin.es_ES.po"));
    EXPECT_EQ(candidates[10], N("/D/languages/tarvelin.es_ES.po"));
    EXPECT_EQ(candidates[11], N("/D/tarvelin.es.po"));
    EXPECT_EQ(candidates[14], N("/D/tarvelin.po"));
    // Without a language only the general file is left. The separator at the end of the folder
    // isn't doubled.
    EXPECT_EQ(TranslationCandidates(N("/D/"), "tarvelin", "", ".mo"),
              std::vector<std::string>{N("/D/tarvelin.mo")});
#ifdef _WIN32
    // Either separator ends a folder here.
    EXPECT_EQ(TranslationCandidates("C:/D/", "tarvelin", "", ".mo"),
              std::vector<std::string>{"C:/D/tarvelin.mo"});
#endif
}

TEST(FindTranslations, WhichFileWins) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string language;
        std::string found;
    };
    // The .po places are tried before the .mo ones, which is why a general .po beats a specific
    // .mo. Within one kind the specific file wins. "de_DE.UTF-8" also finds a file marked only
    // "de", while an empty language doesn't pick up "tarvelin.de.po".
    const std::vector<Case> cases = {
        {"es_ES finds languages/es",
         {"languages/es/tarvelin.po"},
         "es_ES",
         "languages/es/tarvelin.po"},
        {"specific beats general",
         {"tarvelin.po", "languages/tarvelin.de.po"},
         "de_DE.UTF-8",
         "languages/tarvelin.de.po"},
        {"general when nothing specific",
         {"tarvelin.po", "languages/tarvelin.fr.po"},
         "de",
         "tarvelin.po"},
        {"po beats mo", {"tarvelin.es.mo", "tarvelin.es.po"}, "es", "tarvelin.es.po"},
        {"even a general po beats a specific mo",
         {"languages/es/tarvelin.mo", "tarvelin.po"},
         "es",
         "tarvelin.po"},
        {"mo when no po",
         {"locale/it/LC_MESSAGES/tarvelin.mo"},
         "it_IT",
         "locale/it/LC_MESSAGES/tarvelin.mo"},
        {"nothing", {"tarvelin.de.po"}, "", ""},
    };
    for (const Case& c : cases) {
        // Each case gets a new folder, or files of an earlier case could be found too.
        TTempDir dir;
        for (const std::string& file : c.files) {
            fs::create_directories((dir.Path() / file).parent_path());
            const std::string po =
                Po(Entry("unit_formmain.msg1", "Please, enter your eQSL user.", "x"));
            if (file.ends_with(".mo")) {
                CompileMo(dir, file, po);
            } else {
                dir.Write(file, po);
            }
        }
        const TFoundTranslations found =
            FindTranslations(dir.Path().string(), "tarvelin", c.language);
        EXPECT_EQ(found.ProgramFile,
                  c.found.empty() ? "" : (dir.Path() / fs::path(c.found).make_preferred()).string())
            << c.name;
        EXPECT_EQ(found.Program != nullptr, !c.found.empty()) << c.name;
    }
}

TEST(FindTranslations, CompanionAndUnreadablePo) {
    TTempDir dir;
    // Both files hold the same key and text with different translations, so "Aceptar" proves that
    // Companion comes from lclstrconsts.es.po and not from the program's file.
    dir.Write("tarvelin.es.po", Po(Entry("QPlatformTheme.OK", "OK", "Vale")));
    dir.Write("lclstrconsts.es.po", Po(Entry("QPlatformTheme.OK", "OK", "Aceptar")));
    const TFoundTranslations found = FindTranslations(dir.Path().string(), "tarvelin", "es");
    ASSERT_TRUE(found.Companion);
    EXPECT_EQ(found.Companion->Translate("QPlatformTheme.OK", "OK"), "Aceptar");

    // A .po in a charset nobody knows cannot be read: the .mo search takes over.
    TTempDir other;
    other.Write("tarvelin.po",
                "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=NO-SUCH-SET\\n\"\n");
    CompileMo(other, "tarvelin.mo", Po(Entry("", "Exit", "Salir")));
    const TFoundTranslations fallback = FindTranslations(other.Path().string(), "tarvelin", "");
    EXPECT_EQ(fallback.ProgramFile, (other.Path() / "tarvelin.mo").string());
}

TEST(PoFile, MatchingRules) {
    const auto po = ParsePo(Po(
        Entry("unit_formmain.msg12", "Starting download QSLs...", "Empezando...") +
        Entry("unit_formmain.msg14", "Starting download QSLs...", "") +
        Entry("UNIT_FORMMAIN:MSG6", "Login to eQSL site...", "Entrando...") +
        Entry("", "Exit", "Salir") + Entry("tformmain.button1.caption", "Button1", "") +
        "#: multi.line\nmsgid \"\"\n\"Save my \"\n\"data\"\nmsgstr \"\"\n\"Guardar \\\"mis\\\" \"\n"
        "\"datos\"\n"));
    ASSERT_TRUE(po);
    // The key is there but its translation is empty, so the search goes on by English text and
    // finds the msg12 entry.
    EXPECT_EQ(po->Translate("unit_formmain.msg14", "Starting download QSLs..."), "Empezando...");
    // Here the key alone decides: case is ignored, the colon in the file counts as a dot, and the
    // different text isn't held against it.
    EXPECT_EQ(po->Translate("unit_formmain.msg6", "whatever"), "Entrando...");
    EXPECT_EQ(po->Translate("no.such.key", "Starting download QSLs..."), "Empezando...");
    EXPECT_EQ(po->Translate("unit_formmain.button1msg", "Exit"), std::nullopt); // no reference line
    // No other entry with this text can stand in for the empty translation, so the result is
    // nothing rather than an empty string.
    EXPECT_EQ(po->Translate("tformmain.button1.caption", "Button1"), std::nullopt);
    EXPECT_EQ(po->Translate("MULTI.LINE", ""), "Guardar \"mis\" datos");
}

TEST(PoFile, Latin1FileIsConverted) {
    const std::string latin1 =
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
        "#: unit_formmain.label3msg\nmsgid \"Path to store your QSLs:\"\n"
        "msgstr \"Carpeta para guardar tus QSL (\xe9\xf1):\"\n";
    const auto po = ParsePo(latin1);
    ASSERT_TRUE(po);
    // Each accented letter is one byte in the file and two in the UTF-8 result: \xe9 becomes
    // \xc3\xa9.
    EXPECT_EQ(po->Translate("unit_formmain.label3msg", ""),
              "Carpeta para guardar tus QSL (\xc3\xa9\xc3\xb1):");
}

TEST(MoFile, ContextThenTextAlone) {
    TTempDir dir;
    // In a .mo the key is stored as an entry's context. The same English text may stand once under
    // a context and once without, as two separate entries.
    const std::string mo = CompileMo(
        dir, "t.mo",
        Po("msgctxt \"TFORMMAIN.MENUITEM1.CAPTION\"\nmsgid \"Tools\"\nmsgstr \"Werkzeuge\"\n\n"
           "msgctxt \"unit_formmain.msg12\"\nmsgid \"Starting download QSLs...\"\n"
           "msgstr \"Start...\"\n\n"
           "msgid \"Starting download QSLs...\"\nmsgstr \"Beginne...\"\n\n"
           "msgid \"Exit\"\nmsgstr \"Beenden\"\n"));
    const auto translations = ReadMoFile(mo);
    ASSERT_TRUE(translations);
    EXPECT_EQ(translations->Translate("TFORMMAIN.MENUITEM1.CAPTION", "Tools"), "Werkzeuge");
    EXPECT_EQ(translations->Translate("unit_formmain.msg12", "Starting download QSLs..."),
              "Start...");
    EXPECT_EQ(translations->Translate("unit_formmain.msg14", "Starting download QSLs..."),
              "Beginne...");
    EXPECT_EQ(translations->Translate("unit_formmain.button1msg", "Exit"), "Beenden");
    // "Tools" exists only under a context, so the text alone doesn't find it.
    EXPECT_EQ(translations->Translate("x", "Tools"), std::nullopt);
    EXPECT_EQ(ParseMo("not a catalogue at all, just text"), nullptr);
}

TEST(TranslateCatalogueFrom, ReplacesWhatTheFileKnows) {
    const auto po =
        ParsePo(Po(Entry("unit_formmain.msg12", "Starting download QSLs...", "Empezando...") +
                   Entry("unit_formmain.msg14", "Starting download QSLs...", "") +
                   Entry("unit_formmain.msg16", "Download QSL from ", "Bajando QSL de ")));
    TranslateCatalogueFrom(*po);
    EXPECT_EQ(Msg(TMsg::StartingDownload), "Empezando...");
    EXPECT_EQ(Msg(TMsg::InboxDownloaded), "Empezando...");
    EXPECT_EQ(CardProgressStatus("EA1X", 1, 2), "Bajando QSL de EA1X  (1/2)...");
    EXPECT_EQ(Msg(TMsg::EnterUser), "Please, enter your eQSL user.");
    // There is no fixture here to restore the catalogue. The checks above don't end the test when
    // they fail, so this line is still reached.
    RestoreCatalogueDefaults();
}
