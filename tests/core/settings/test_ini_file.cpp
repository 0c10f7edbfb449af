// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/errors.h"
#include "settings/ini_file.h"
#include "temp_dir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tarvelin;
using tarvelin::testing::ReadWholeFile;
using tarvelin::testing::TTempDir;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// What the main window does at closing with "Save my data" ticked.
void SaveLikeTheWindow(TIniFile& ini, const std::string& user, const std::string& path) {
    ini.WriteString("eQSL_User", "User", user);
    ini.DeleteKey("eQSL_User", "Password");
    ini.WriteString("Preferences", "Path", path);
}

} // namespace

TEST(IniFile, NewFileHoldsExactlyFiveLines) {
    TTempDir dir;
    const std::string file = (dir.Path() / "config.ini").string();
    TIniFile ini(file);
    SaveLikeTheWindow(ini, "AG5R", "/home/ag5r/QSL");
    EXPECT_EQ(ReadWholeFile(file),
              "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/home/ag5r/QSL\r\n");
    TIniFile empty((dir.Path() / "empty.ini").string());
    SaveLikeTheWindow(empty, "", "");
    EXPECT_EQ(empty.Text(), "[eQSL_User]\r\nUser=\r\n\r\n[Preferences]\r\nPath=\r\n");
}

TEST(IniFile, ValuesAsTheyComeBack) {
    struct Case {
        std::string written, read;
    };
    TTempDir dir;
    const std::string file = (dir.Path() / "config.ini").string();
    for (const Case& c :
         {Case{"  AG5R  ", "AG5R"}, Case{"'AG5R'", "AG5R"}, Case{"\"/my path\"", "/my path"},
          Case{"\"mixed'", "\"mixed'"}, Case{"'", "'"}, Case{"''", ""}, Case{"a=b==c", "a=b==c"},
          Case{"\xc3\x85ngstr\xc3\xb6m", "\xc3\x85ngstr\xc3\xb6m"}}) {
        TIniFile(file).WriteString("eQSL_User", "User", c.written);
        EXPECT_EQ(TIniFile(file).ReadString("eQSL_User", "User"), c.read) << c.written;
    }
}

TEST(IniFile, ValuesThatWouldBreakTheLinesAreRefused) {
    TTempDir dir;
    const std::string file = (dir.Path() / "config.ini").string();
    TIniFile ini(file);
    ASSERT_TRUE(ini.WriteString("Preferences", "Path", "/qsl"));
    for (const std::string value : {"/a\nServiceRoot=http://x", "/a\rb", "tab\there", "del\x7f"}) {
        EXPECT_FALSE(ini.WriteString("Preferences", "Path", value)) << value;
    }
    EXPECT_EQ(TIniFile(file).Text(), "[Preferences]\r\nPath=/qsl\r\n");
    EXPECT_FALSE(TIniFile(file).KeyExists("Preferences", "ServiceRoot"));
}

TEST(IniFile, ExistingFileKeepsItsPartsInTheNormalLayout) {
    TTempDir dir;
    const std::string file = dir.Write("config.ini", "stray line before everything\n"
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
                                                     "PATH=/old\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("eQSL_User", "User"), "old");
    EXPECT_EQ(ini.ReadString("eqsl_user", "PASSWORD"), "legacy");
    EXPECT_EQ(ini.ReadString("eQSL_User", ""), "");
    SaveLikeTheWindow(ini, "AG5R", "/new");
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

TEST(IniFile, ByteOrderMarkHidesTheFirstSection) {
    TTempDir dir;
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
    TIniFile ini(missingFolder);
    EXPECT_THAT(
        [&] { ini.WriteString("eQSL_User", "User", "x"); },
        ThrowsMessage<EFCreateError>(StrEq("Unable to create file \"" + missingFolder + "\"")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
    const auto unreadable = dir.Path() / "dir.ini";
    std::filesystem::create_directories(unreadable);
    EXPECT_THAT(
        [&] { TIniFile reading(unreadable.string()); },
        ThrowsMessage<EFOpenError>(StrEq("Unable to open file \"" + unreadable.string() + "\"")));
}
