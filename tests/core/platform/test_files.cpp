// SPDX-License-Identifier: GPL-3.0-or-later
// Files named by UTF-8 paths, as the system makes, lists and replaces them: real files in a
// temporary folder, under names beyond ASCII, which Windows takes only through its wide calls.
#include "core/platform/files.h"
#include "temp_dir.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#ifdef _WIN32
#include "core/platform/windows_text.h"
#endif

using namespace tarvelin;
using namespace tarvelin::testing;
using ::testing::Contains;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// The name of a card of a call whose operator wrote a letter beyond ASCII into it.
const std::string Card = "EA1XYZ \xc3\xa9\xe2\x82\xac_20240105_1730_20M_SSB.jpg";

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string Joined(const TTempDir& folder, const std::string& name) {
    return Utf8(folder.Path()) + platform::PathSeparator + name;
}

std::string Content(const std::string& path) {
    std::FILE* file = platform::OpenByPath(path, "rb");
    if (file == nullptr) {
        return "(not opened)";
    }
    std::string text;
    char piece[256];
    for (std::size_t read; (read = std::fread(piece, 1, sizeof piece, file)) > 0;) {
        text.append(piece, read);
    }
    std::fclose(file);
    return text;
}

bool Write(std::FILE* file, const std::string& text) {
    const bool written = file != nullptr &&
                         std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         platform::FlushToDisk(file);
    if (file != nullptr) {
        std::fclose(file);
    }
    return written;
}

std::vector<std::string> Names(const TTempDir& folder) {
    std::vector<std::string> names;
    platform::ForEachName(Utf8(folder.Path()),
                          [&](std::string_view name) { names.emplace_back(name); });
    return names;
}

} // namespace

// A temporary that another writer has already taken is never opened over: the second creator
// gets nothing, and the first one's bytes stay.
TEST(Files, ANewFileIsMadeOnlyUnderAFreeName) {
    TTempDir folder;
    const std::string path = Joined(folder, Card);
    ASSERT_TRUE(Write(platform::CreateNewFile(path), "first"));
    EXPECT_EQ(platform::CreateNewFile(path), nullptr);
    EXPECT_EQ(Content(path), "first");
    EXPECT_THAT(Names(folder), Contains(Card));
    EXPECT_EQ(platform::OpenByPath(Joined(folder, "missing.jpg"), "rb"), nullptr);
    EXPECT_EQ(platform::CreateNewFile(Joined(folder, "no folder") + platform::PathSeparator + Card),
              nullptr);
}

TEST(Files, RenameOverGivesTheNameToTheNewFileWhole) {
    TTempDir folder;
    const std::string target = Joined(folder, Card);
    const std::string part = Joined(folder, ".tarvelin-1.part");
    ASSERT_TRUE(Write(platform::CreateNewFile(target), "an older and longer card"));
    ASSERT_TRUE(Write(platform::CreateNewFile(part), "the new card"));
    EXPECT_TRUE(platform::RenameOver(part, target));
    EXPECT_EQ(Content(target), "the new card");
    EXPECT_THAT(Names(folder), Not(Contains(".tarvelin-1.part")));
    EXPECT_FALSE(platform::RenameOver(part, target));
    EXPECT_EQ(Content(target), "the new card");
}

TEST(Files, FilesAndFoldersAreToldApartAndOnlyFilesRemoved) {
    TTempDir folder;
    const std::string file = Joined(folder, Card);
    const std::string subfolder = Joined(folder, "cards \xc3\xa9");
    const std::string missing = Joined(folder, "missing");
    ASSERT_TRUE(Write(platform::CreateNewFile(file), "card"));
    fs::create_directory(platform::Utf8Path(subfolder));
    EXPECT_TRUE(platform::IsFile(file));
    EXPECT_FALSE(platform::IsFolder(file));
    EXPECT_FALSE(platform::IsFile(subfolder));
    EXPECT_TRUE(platform::IsFolder(subfolder));
    EXPECT_FALSE(platform::IsFile(missing));
    EXPECT_FALSE(platform::IsFolder(missing));

    EXPECT_FALSE(platform::RemoveFile(subfolder));
    EXPECT_TRUE(platform::IsFolder(subfolder));
    EXPECT_TRUE(platform::RemoveFile(file));
    EXPECT_FALSE(platform::IsFile(file));
    EXPECT_FALSE(platform::RemoveFile(file));
    std::vector<std::string> names;
    platform::ForEachName(missing, [&](std::string_view name) { names.emplace_back(name); });
    EXPECT_TRUE(names.empty());
}

// The time a file was last written, as the clean-up of leftovers reads it: to the second at
// least, whatever the system's own clock of files counts in.
TEST(Files, LastWrittenIsTheTimeOfTheLastWrite) {
    TTempDir folder;
    const std::string file = Joined(folder, Card);
    ASSERT_TRUE(Write(platform::CreateNewFile(file), "card"));
    const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(1710505800));
    fs::last_write_time(platform::Utf8Path(file), std::chrono::file_clock::from_sys(written));
    EXPECT_EQ(platform::LastWritten(file), written);
    EXPECT_EQ(platform::LastWritten(Joined(folder, "missing")), std::nullopt);
}

// What this system makes of a name Windows would refuse: here the name that AcceptableFileName
// gives is made as it is, and listed so.
TEST(Files, ANameThisSystemAcceptsIsMadeAsItIs) {
    const std::string names[] = {"CON.jpg", "nul", "AUX .png", "card.", "card ", Card};
    TTempDir folder;
    for (const std::string& name : names) {
        const std::string accepted = platform::AcceptableFileName(name);
#ifdef _WIN32
        EXPECT_EQ(accepted, platform::WindowsAcceptableFileName(name)) << name;
#else
        EXPECT_EQ(accepted, name);
#endif
        ASSERT_TRUE(Write(platform::CreateNewFile(Joined(folder, accepted)), name)) << name;
        EXPECT_THAT(Names(folder), Contains(accepted)) << name;
        EXPECT_EQ(Content(Joined(folder, accepted)), name) << name;
    }
    // Windows refuses them in a name (":" would name a stream of the file before it).
    for (const char c : std::string(":*?\"<>|")) {
#ifdef _WIN32
        EXPECT_TRUE(platform::IsRefusedInFileName(c)) << c;
#else
        const std::string name = std::string("K1") + c + "P.jpg";
        EXPECT_FALSE(platform::IsRefusedInFileName(c)) << c;
        EXPECT_TRUE(Write(platform::CreateNewFile(Joined(folder, name)), name)) << c;
#endif
    }
}

#ifdef _WIN32
// The extended form that lifts Windows' 260 characters takes the path as it is, without the
// system's reading of "/", "." and "..": the program hands it over read already.
TEST(WidePath, AbsolutePathsTakeTheExtendedForm) {
    const struct {
        const char* path;
        const wchar_t* wide;
    } cases[] = {
        {"C:\\cards\\EA1XYZ.jpg", L"\\\\?\\C:\\cards\\EA1XYZ.jpg"},
        {"C:/cards/./old/../EA1XYZ.jpg", L"\\\\?\\C:\\cards\\EA1XYZ.jpg"},
        {"C:\\cards\\\\EA1XYZ.jpg", L"\\\\?\\C:\\cards\\EA1XYZ.jpg"},
        {"\\\\server\\share\\cards\\EA1XYZ.jpg", L"\\\\?\\UNC\\server\\share\\cards\\EA1XYZ.jpg"},
        {"//server/share/cards/../EA1XYZ.jpg", L"\\\\?\\UNC\\server\\share\\EA1XYZ.jpg"},
        {"\\\\?\\C:\\cards\\EA1XYZ.jpg", L"\\\\?\\C:\\cards\\EA1XYZ.jpg"},
        // Relative paths stay for the system to place against the current folder.
        {"cards/EA1XYZ.jpg", L"cards\\EA1XYZ.jpg"},
        {"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::WidePath(c.path), std::wstring(c.wide)) << c.path;
    }
}
#endif
