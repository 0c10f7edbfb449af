// SPDX-License-Identifier: GPL-3.0-or-later
// A file as the readers take it: real files in a temporary folder.
#include "core/base/file_byte_source.h"
#include "temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelin;
using tarvelin::testing::TTempDir;

namespace {

// The source's bytes, asked for size at a time, and its word after the last of them.
std::string ReadInPieces(TFileByteSource& source, std::size_t size, TReceiveStatus& end) {
    std::string bytes;
    std::vector<char> buffer(size);
    for (;;) {
        std::size_t received = 0;
        end = source.Receive(buffer.data(), buffer.size(), 0, received);
        bytes.append(buffer.data(), received);
        if (end != TReceiveStatus::Data) {
            return bytes;
        }
        EXPECT_GT(received, 0u);
    }
}

} // namespace

// Every byte as it stands in the file, line ends, Ctrl-Z and NUL included, then its end, which
// stays the end.
TEST(FileByteSource, GivesTheFileWholeInPiecesOfAnySize) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes += static_cast<char>(i * 7 % 256);
    }
    TTempDir dir;
    const std::string file = dir.Write("inbox.tmp", bytes);
    for (const std::size_t size : {std::size_t(1), std::size_t(4093), std::size_t(1) << 20}) {
        TFileByteSource source(file);
        ASSERT_TRUE(source.IsOpen());
        TReceiveStatus end = TReceiveStatus::Data;
        EXPECT_EQ(ReadInPieces(source, size, end), bytes) << "in pieces of " << size;
        EXPECT_EQ(end, TReceiveStatus::Closed) << "in pieces of " << size;
        char more[16];
        std::size_t received = 1;
        EXPECT_EQ(source.Receive(more, sizeof more, 0, received), TReceiveStatus::Closed);
        EXPECT_EQ(received, 0u);
    }
}

// An empty file is a whole text; what cannot be read as a file (none there, or a folder) is no
// text at all, never an empty one.
TEST(FileByteSource, AnEmptyFileEndsAndWhatIsNoFileIsBroken) {
    TTempDir dir;
    TFileByteSource empty(dir.Write("config.ini", ""));
    EXPECT_TRUE(empty.IsOpen());
    TReceiveStatus end = TReceiveStatus::Data;
    EXPECT_EQ(ReadInPieces(empty, 64, end), "");
    EXPECT_EQ(end, TReceiveStatus::Closed);

    TFileByteSource missing(dir.Path() / "missing.ini");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(ReadInPieces(missing, 64, end), "");
    EXPECT_EQ(end, TReceiveStatus::Broken);

    const std::filesystem::path folder = dir.Path() / "config.ini.d";
    std::filesystem::create_directory(folder);
    TFileByteSource notAFile(folder);
    EXPECT_EQ(ReadInPieces(notAFile, 64, end), "");
    EXPECT_EQ(end, TReceiveStatus::Broken);
}
