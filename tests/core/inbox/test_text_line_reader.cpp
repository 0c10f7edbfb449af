// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/errors.h"
#include "core/base/text_lines.h"
#include "core/inbox/inbox_reader.h"
#include "core/inbox/text_line_reader.h"
#include "memory_byte_source.h"
#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

using namespace tarvelin;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
namespace fs = std::filesystem;
using tarvelin::testing::TSlicedByteSource;
using tarvelin::testing::TTempDir;

namespace {

// Checks that the line reader splits the same bytes into the same lines whether they come from a
// file on disk or from memory in slices of a chosen size. The ReadAllLines overloads build a
// reader over either source and drain it into a vector, which the tests compare with expected
// lines or with SplitTextLines. Small table cases fix the rules for line ends and Ctrl-Z, and
// larger files put line ends across block edges. The last test covers opening: a missing file, and
// a path longer than 255 bytes.
std::vector<std::string> ReadAllLines(TTextLineReader& reader) {
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.ReadLine(line)) {
        // Copied at once: the view owns no bytes, and the next ReadLine overwrites it.
        lines.emplace_back(line);
    }
    return lines;
}

std::vector<std::string> ReadAllLines(const std::string& path) {
    TTextLineReader reader(path);
    return ReadAllLines(reader);
}

// The same bytes in memory, handed over sliceSize at a time: every line end and Ctrl-Z falls
// across refills somewhere.
std::vector<std::string> ReadAllLines(std::string_view bytes, std::size_t sliceSize) {
    // Declared before the reader, so it is destroyed after it.
    TSlicedByteSource source(bytes, sliceSize);
    TTextLineReader reader(source);
    return ReadAllLines(reader);
}

} // namespace

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class TextLineReaderCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLineReaderCases, SplitsAsBytesFromAFileOrFromMemoryInAnyPieces) {
    TTempDir dir;
    EXPECT_EQ(ReadAllLines(dir.Write("inbox.tmp", GetParam().bytes)), GetParam().lines);
    // A slice of 1 parts every CR from its LF, while 1 << 20 exceeds every case and hands it over
    // in one piece.
    for (const std::size_t slice :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(1) << 20}) {
        EXPECT_EQ(ReadAllLines(GetParam().bytes, slice), GetParam().lines)
            << "in slices of " << slice;
    }
}

// In CtrlZEndsMidLine the literal is split after \x1a because the hex escape would otherwise take
// in the "d" too. GoogleTest builds test names from the name field, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Ends, TextLineReaderCases,
    ::testing::Values(
        LineCase{.name = "Empty", .bytes = "", .lines = {}},
        LineCase{.name = "OnlyCtrlZ", .bytes = "\x1a<CALL:1>A\r\n", .lines = {}},
        LineCase{.name = "AllThreeEnds", .bytes = "a\r\nb\nc\rd", .lines = {"a", "b", "c", "d"}},
        LineCase{.name = "LfCrIsTwoEnds", .bytes = "a\n\rb", .lines = {"a", "", "b"}},
        LineCase{.name = "EmptyLinesKept", .bytes = "\r\n\r\nx\r\n", .lines = {"", "", "x"}},
        LineCase{.name = "CtrlZEndsMidLine",
                 .bytes = "a\r\nbc\x1a"
                          "d\r\ne\r\n",
                 .lines = {"a", "bc"}},
        LineCase{.name = "CtrlZAtLineStart", .bytes = "a\n\x1a\nb", .lines = {"a"}},
        LineCase{.name = "BytesUnconverted",
                 .bytes = "\xef\xbb\xbf\xe9\t\x01 z\n",
                 .lines = {"\xef\xbb\xbf\xe9\t\x01 z"}}),
    [](const auto& param) { return param.param.name; });

TEST(TextLineReader, LinesLongerThanTheBuffer) {
    const std::string longLine(700 * 1024, 'x');
    std::string bytes = longLine + "\r\n";
    // The first line takes 716802 bytes, 192514 past a multiple of 256 KiB, so 69629 'y's follow.
    // The CR is then the last byte of the third 256 KiB block and its LF the first of the next;
    // counting them as two ends would give a fourth line.
    bytes += std::string(256 * 1024 - bytes.size() % (256 * 1024) - 1, 'y') + "\r\nz";
    TTempDir dir;
    const auto lines = ReadAllLines(dir.Write("f", bytes));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[2], "z");
}

TEST(TextLineReader, CrLfAtEveryOffsetOfAFileLargerThanTheBuffer) {
    // Three-byte lines shifted by none, one and two bytes put a CR last in a refill of the file,
    // wherever the reader's refills fall.
    for (const std::size_t shift : {0, 1, 2}) {
        // The CRs stand at offsets shift + 1 + 3i, so the three shifts together cover every
        // remainder modulo 3.
        std::string bytes(shift, 's');
        for (int i = 0; i < 150000; ++i) {
            bytes += "y\r\n";
        }
        TTempDir dir;
        EXPECT_EQ(ReadAllLines(dir.Write("inbox.tmp", bytes)), SplitTextLines(bytes))
            << "shifted by " << shift;
    }
}

TEST(TextLineReader, MissingFileIsFileNotOpenAndLongPathsAreReadWhole) {
    TTempDir dir;
    EXPECT_THAT([&] { TTextLineReader reader((dir.Path() / "absent.tmp").string()); },
                ThrowsMessage<EInOutError>(StrEq("File not open")));
    // A program folder deeper than 255 bytes: the inbox beside it is opened by its whole path.
    const fs::path folder = dir.Path() / std::string(150, 'p') / std::string(150, 'q');
    // Two folders of 150 bytes each keep every single name under the usual 255-byte limit while
    // the whole path exceeds it.
    fs::create_directories(folder);
    const std::string inbox = (folder / "inbox.tmp").string();
    ASSERT_GT(inbox.size(), 300u);
    // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before it is counted.
    std::ofstream(inbox, std::ios::binary) << "<CALL:1>A\r\n<CALL:1>B\r\n";
    EXPECT_EQ(eQSLCountInbox(inbox), 2);
}
