// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/errors.h"
#include "core/settings/ini_file.h"
#include "memory_byte_source.h"
#include "temp_dir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tarvelin;
using tarvelin::testing::ReadWholeFile;
using tarvelin::testing::TSlicedByteSource;
using tarvelin::testing::TTempDir;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// What the main window does at closing with "Save my data" ticked.
void SaveLikeTheWindow(TIniFile& ini, const std::string& user, const std::string& path) {
    // The user name goes in before the password is taken out: a section whose last key is deleted
    // disappears, so in a file holding just a password the other order would drop the section and
    // build it anew.
    ini.WriteString("eQSL_User", "User", user);
    // Takes out a password kept by an existing file; where there is none, as in a new file, the
    // call leaves no trace in the text.
    ini.DeleteKey("eQSL_User", "Password");
    ini.WriteString("Preferences", "Path", path);
}

// Mixes what a hand-edited file can hold: LF, CRLF and a lone CR as line ends, blanks around a key
// and its value, names in another case, text ahead of the first section and a line without an
// equals sign.
const std::string HandEdited = "stray line before everything\n"
                               "  ; written by hand\r\n"
                               ";second comment\n"
                               "note=kept\n"
                               "\n\n"
                               "[EQSL_USER]\r"
                               "  user = old  \n"
                               "; about the password\n"
                               "Password=legacy\n"
                               "keyless line\n"
                               "[Other]\n"
                               "x=1\n"
                               "[preferences]\n"
                               "PATH=/old\n";

} // namespace

TEST(IniFile, NewFileHoldsExactlyFiveLines) {
    TTempDir dir;
    const std::string file = (dir.Path() / "config.ini").string();
    TIniFile ini(file);
    SaveLikeTheWindow(ini, "AG5R", "/home/ag5r/QSL");
    // The file is read straight after the last change with no separate save, so each change has to
    // reach the disk by itself. A blank line stands between sections, but none after the last.
    EXPECT_EQ(ReadWholeFile(file),
              "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/home/ag5r/QSL\r\n");
    TIniFile empty((dir.Path() / "empty.ini").string());
    SaveLikeTheWindow(empty, "", "");
    // An empty value keeps its key and section, unlike a deleted key.
    EXPECT_EQ(empty.Text(), "[eQSL_User]\r\nUser=\r\n\r\n[Preferences]\r\nPath=\r\n");
}

// A value is written only when it reads back as it was; the file stays as it was otherwise.
TEST(IniFile, WrittenValuesComeBackUnchangedOrAreRefused) {
    struct Case {
        std::string value;
        TValueFault fault;
    };
    TTempDir dir;
    const std::string file = (dir.Path() / "config.ini").string();
    ASSERT_TRUE(TIniFile(file).WriteString("Preferences", "Path", "/qsl"));
    // The bytes each case must leave behind, whether its value was accepted or refused.
    const std::string before = ReadWholeFile(file);
    // Reading strips outer blanks first and then one matching pair of quotes, so a lone or
    // mismatched quote survives, and just the first equals sign splits a line. The change on
    // reading is judged before control characters: "/qsl\n" loses its end and counts as changed,
    // while the tab inside "tab\there" stays and counts as a control character.
    for (const Case& c : {
             Case{"\"mixed'", TValueFault::None},
             Case{"'", TValueFault::None},
             Case{"a=b==c", TValueFault::None},
             Case{"my 'quoted' path", TValueFault::None},
             Case{"\xc3\x85ngstr\xc3\xb6m", TValueFault::None},
             Case{"  AG5R  ", TValueFault::ChangedOnReading},
             Case{"/qsl ", TValueFault::ChangedOnReading},
             Case{"\t/qsl", TValueFault::ChangedOnReading},
             Case{"/qsl\n", TValueFault::ChangedOnReading},
             Case{"'AG5R'", TValueFault::ChangedOnReading},
             Case{"\"/my path\"", TValueFault::ChangedOnReading},
             Case{"''", TValueFault::ChangedOnReading},
             Case{"/a\nServiceRoot=http://x", TValueFault::ControlCharacter},
             Case{"/a\rb", TValueFault::ControlCharacter},
             Case{"tab\there", TValueFault::ControlCharacter},
             Case{"del\x7f", TValueFault::ControlCharacter},
         }) {
        EXPECT_EQ(TIniFile::FaultOf(c.value), c.fault) << c.value;
        TIniFile ini(file);
        EXPECT_EQ(ini.WriteString("Preferences", "Path", c.value), c.fault == TValueFault::None)
            << c.value;
        if (c.fault == TValueFault::None) {
            // A new object reads the value back, so it comes from the disk and not from the memory
            // of the one that wrote it.
            EXPECT_EQ(TIniFile(file).ReadString("Preferences", "Path"), c.value);
            // Puts the starting value back, so that the byte comparison below holds for accepted
            // values too.
            ASSERT_TRUE(TIniFile(file).WriteString("Preferences", "Path", "/qsl"));
        }
        EXPECT_EQ(ReadWholeFile(file), before) << c.value;
    }
    // Had the value with a line break been written, its second half would now read as a key of its
    // own.
    EXPECT_FALSE(TIniFile(file).KeyExists("Preferences", "ServiceRoot"));
}

TEST(IniFile, HandWrittenBlanksAndQuotesAreDroppedOnReading) {
    TTempDir dir;
    const TIniFile ini(dir.Write("config.ini", "[eQSL_User]\n"
                                               "User =  'AG5R'  \n"
                                               "Path=\"/my path\"\n"
                                               "Note=''\n"));
    // The blanks go before the quotes: "  'AG5R'  " becomes "'AG5R'" and then "AG5R".
    EXPECT_EQ(ini.ReadString("eQSL_User", "User"), "AG5R");
    EXPECT_EQ(ini.ReadString("eQSL_User", "Path"), "/my path");
    EXPECT_EQ(ini.ReadString("eQSL_User", "Note"), "");
}

// What the window does at closing with "Save my data" unticked: the saved values go, the rest
// stays, and a file with nothing left in it can go.
TEST(IniFile, DeletingKeysDropsEmptiedSectionsAndTellsWhenNothingIsLeft) {
    struct Case {
        std::string text;
        std::string left; // empty: nothing is left
    };
    TTempDir dir;
    const std::string file = (dir.Path() / "config.ini").string();
    // A comment counts as content: before the first section it keeps the file from being empty,
    // and inside a section it keeps that section. A section with no lines goes even if no key was
    // deleted from it, as "[Other]" does.
    for (const Case& c : {
             Case{"[eQSL_User]\nUser=AG5R\nPassword=pw\n[Preferences]\nPath=/q\n", ""},
             Case{"[eQSL_User]\nUser=AG5R\n[Preferences]\nPath=/q\nCardPause=20\n",
                  "[Preferences]\r\nCardPause=20\r\n"},
             Case{"; mine\n[eQSL_User]\nUser=AG5R\n", "; mine\r\n"},
             Case{"[eQSL_User]\nUser=AG5R\n; kept\n", "[eQSL_User]\r\n; kept\r\n"},
             Case{"[eQSL_User]\nUser=AG5R\n[Other]\n", ""},
         }) {
        dir.Write("config.ini", c.text);
        TIniFile ini(file);
        // Not every case has all three keys; deleting an absent key or one in an absent section
        // must do no harm.
        ini.DeleteKey("eQSL_User", "User");
        ini.DeleteKey("eQSL_User", "Password");
        ini.DeleteKey("Preferences", "Path");
        EXPECT_EQ(ini.IsEmpty(), c.left.empty()) << c.text;
        if (!c.left.empty()) {
            EXPECT_EQ(ReadWholeFile(file), c.left) << c.text;
        }
    }
}

TEST(IniFile, ExistingFileKeepsItsPartsInTheNormalLayout) {
    TTempDir dir;
    const std::string file = dir.Write("config.ini", HandEdited);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("eQSL_User", "User"), "old");
    EXPECT_EQ(ini.ReadString("eqsl_user", "PASSWORD"), "legacy");
    // An empty key name finds nothing, although the keyless line is written back below as
    // "=keyless line".
    EXPECT_EQ(ini.ReadString("eQSL_User", ""), "");
    SaveLikeTheWindow(ini, "AG5R", "/new");
    // Changed values keep the spelling of the section and key already there, so "user" and "PATH"
    // stay. The stray first line and the old blank lines are dropped, and the comment about the
    // password outlives its key.
    EXPECT_EQ(ReadWholeFile(file), "; written by hand\r\n"
                                   ";second comment\r\n"
                                   "note=kept\r\n"
                                   "[EQSL_USER]\r\n"
                                   "user=AG5R\r\n"
                                   "; about the password\r\n"
                                   "=keyless line\r\n"
                                   "\r\n"
                                   "[Other]\r\n"
                                   "x=1\r\n"
                                   "\r\n"
                                   "[preferences]\r\n"
                                   "PATH=/new\r\n");
}

// Settings held in memory are read by the file's own reading, however the bytes arrive, and change
// as the file would.
TEST(IniFile, FromMemoryAsFromTheFile) {
    TTempDir dir;
    const std::string file = dir.Write("config.ini", HandEdited);
    TIniFile fromFile(file);
    TSlicedByteSource whole(HandEdited, HandEdited.size());
    // One byte at a time parts each CRLF pair and each name between two reads.
    TSlicedByteSource byteByByte(HandEdited, 1);
    TIniFile fromMemory[] = {TIniFile(whole), TIniFile(byteByByte)};
    SaveLikeTheWindow(fromFile, "AG5R", "/new");
    for (TIniFile& ini : fromMemory) {
        // The file has already lost its password here; settings in memory still hold theirs until
        // they are changed themselves.
        EXPECT_EQ(ini.ReadString("eQSL_User", "Password"), "legacy");
        SaveLikeTheWindow(ini, "AG5R", "/new");
        EXPECT_EQ(ini.Text(), ReadWholeFile(file));
    }
}

TEST(IniFile, ByteOrderMarkHidesTheFirstSection) {
    TTempDir dir;
    // The mark's three bytes stand before the bracket, so the first line is not taken as a section
    // header and its user name cannot be found under that section. The next header is read as
    // usual.
    const std::string file = dir.Write(
        "config.ini", "\xEF\xBB\xBF[eQSL_User]\r\nUser=AG5R\r\n[Preferences]\r\nPath=/p\r\n");
    const TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("eQSL_User", "User"), "");
    EXPECT_EQ(ini.ReadString("Preferences", "Path"), "/p");
}

TEST(IniFile, FolderWithLettersOutsideAscii) {
    TTempDir dir;
    const auto folder = dir.Path() / "Funkger\xC3\xA4te \xE6\x97\xA5\xE6\x9C\xAC";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "config.ini").string();
    TIniFile(file).WriteString("Preferences", "Path", "/x");
    EXPECT_EQ(TIniFile(file).ReadString("Preferences", "Path"), "/x");
}

TEST(IniFile, FilesThatCannotBeReadOrCreated) {
    TTempDir dir;
    const std::string missingFolder = (dir.Path() / "missing" / "config.ini").string();
    // A missing file is no error when opened; the failure comes with the first write.
    TIniFile ini(missingFolder);
    EXPECT_THAT(
        [&] { ini.WriteString("eQSL_User", "User", "x"); },
        ThrowsMessage<EFCreateError>(StrEq("Unable to create file \"" + missingFolder + "\"")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
    // A folder in the file's place exists but cannot be read as a file, so opening it must throw
    // at once and not pass for a new, empty file.
    const auto unreadable = dir.Path() / "dir.ini";
    std::filesystem::create_directories(unreadable);
    EXPECT_THAT(
        [&] { TIniFile reading(unreadable.string()); },
        ThrowsMessage<EFOpenError>(StrEq("Unable to open file \"" + unreadable.string() + "\"")));
#ifdef __linux__
    // A file whose reading fails part way is refused, not taken for a shorter one: the next change
    // would write the shorter one over it. Reading a process's memory from address 0 fails so.
    EXPECT_THAT([] { TIniFile reading("/proc/self/mem"); },
                ThrowsMessage<EFOpenError>(StrEq("Unable to open file \"/proc/self/mem\"")));
#endif
}
