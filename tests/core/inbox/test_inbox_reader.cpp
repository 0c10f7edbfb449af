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
#include <vector>

using namespace tarvelin;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
namespace fs = std::filesystem;
using tarvelin::testing::TSlicedByteSource;
using tarvelin::testing::TTempDir;

namespace {

// Checks the reading of a downloaded inbox in layers: splitting bytes into lines, counting the
// lines that are records, cutting a line into tokens, and taking the QSL fields from those tokens.
// The line and count cases run from a temporary file and from memory in slices of several sizes,
// because the result must not depend on where a refill falls. Field reading updates a set of
// fields passed in, so the tests can also hand over the values of an earlier record.
const std::string Header =
    "Received eQSLs for AG5R\r\nfor QSOs between 01-Jan-1900 and 31-Dec-2099\r\n"
    "<PROGRAMID:21>eQSL.cc DownloadInBox\r\n<ADIF_Ver:5>3.1.0\r\n<EOH>\r\n";

// Holds both MODE and SUBMODE, an empty RST_RCVD and a message with blanks. It has no line end of
// its own; cases that need one add it.
const std::string RealRecord =
    "<CALL:4>AG5R<QSO_DATE:8:D>20211027<TIME_ON:4>2008<BAND:3>20M<MODE:3>SSB<SUBMODE:3>USB"
    "<RST_SENT:2>57<RST_RCVD:0><QSL_SENT:1>Y<QSL_SENT_VIA:1>E<QSLMSG:26>Thanks for QSO!  73, "
    "Chris<APP_EQSL_AG:1>Y<GRIDSQUARE:6>EM51gi<EQSL_QSL_RCVD:1>Y<EQSL_QSLRDATE:8>20211027 <EOR>";

// ReadLine hands out a view, so each line is copied into a string before the next call. The loop
// ends when ReadLine returns false.
std::vector<std::string> ReadAllLines(TTextLineReader& reader) {
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.ReadLine(line)) {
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
    // Declared before the reader that draws from it, so that it is destroyed after it.
    TSlicedByteSource source(bytes, sliceSize);
    TTextLineReader reader(source);
    return ReadAllLines(reader);
}

int CountInMemory(std::string_view bytes, std::size_t sliceSize) {
    TSlicedByteSource source(bytes, sliceSize);
    return eQSLCountInbox(source);
}

// Takes the fields by value and returns the changed copy, leaving the caller's set as it was.
// Without a second argument all fields start empty. An EListError passes through to the caller.
TQSLFields Read(const std::string& line, TQSLFields fields = {}) {
    ReadQSLFields(line, fields);
    return fields;
}

} // namespace

struct LineCase {
    // Becomes part of the test's name, so it must be unique within the suite and made of letters
    // and digits.
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class TextLineReaderCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLineReaderCases, SplitsAsBytesFromAFileOrFromMemoryInAnyPieces) {
    TTempDir dir;
    EXPECT_EQ(ReadAllLines(dir.Write("inbox.tmp", GetParam().bytes)), GetParam().lines);
    // Slices of one byte part every CR from its LF, two and three move the cut about, and the last
    // size hands over the whole input at once.
    for (const std::size_t slice :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(1) << 20}) {
        EXPECT_EQ(ReadAllLines(GetParam().bytes, slice), GetParam().lines)
            << "in slices of " << slice;
    }
}

// CR LF is one end, but LF CR is two, so "a\n\rb" has an empty line in the middle. An end after
// the last line adds no empty line. Ctrl-Z stops the reading: text before it on the same line is
// kept, as "bc" is, while a Ctrl-Z at the start of a line adds nothing.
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
    // Places a CR on the last byte of a 256 KiB block. The first line and its end take 716802
    // bytes, which is 192514 into the third block; 69629 times "y" fills it up to one byte short,
    // the CR takes that byte and the LF opens the fourth block.
    bytes += std::string(256 * 1024 - bytes.size() % (256 * 1024) - 1, 'y') + "\r\nz";
    TTempDir dir;
    const auto lines = ReadAllLines(dir.Write("f", bytes));
    // Four lines here would mean that the parted CR LF was taken for two ends.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[2], "z");
}

TEST(TextLineReader, CrLfAtEveryOffsetOfAFileLargerThanTheBuffer) {
    // Three-byte lines shifted by none, one and two bytes put a CR last in a refill of the file,
    // wherever the reader's refills fall.
    for (const std::size_t shift : {0, 1, 2}) {
        // The 450000 bytes of lines exceed 256 KiB. With a shift of two, the byte at offset 262143
        // is a CR; with none it is a "y", and with one an LF.
        std::string bytes(shift, 's');
        for (int i = 0; i < 150000; ++i) {
            bytes += "y\r\n";
        }
        TTempDir dir;
        // SplitTextLines works on the whole text at once and serves as the reference, so both must
        // keep the same rules for line ends.
        EXPECT_EQ(ReadAllLines(dir.Write("inbox.tmp", bytes)), SplitTextLines(bytes))
            << "shifted by " << shift;
    }
}

TEST(TextLineReader, MissingFileIsFileNotOpenAndLongPathsAreReadWhole) {
    TTempDir dir;
    // The error comes from the constructor, before any line is asked for. It is wrapped in a
    // lambda because the matcher has to make the call itself.
    EXPECT_THAT([&] { TTextLineReader reader((dir.Path() / "absent.tmp").string()); },
                ThrowsMessage<EInOutError>(StrEq("File not open")));
    // A program folder deeper than 255 bytes: the inbox beside it is opened by its whole path.
    const fs::path folder = dir.Path() / std::string(150, 'p') / std::string(150, 'q');
    fs::create_directories(folder);
    const std::string inbox = (folder / "inbox.tmp").string();
    ASSERT_GT(inbox.size(), 300u);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the count opens the file.
    std::ofstream(inbox, std::ios::binary) << "<CALL:1>A\r\n<CALL:1>B\r\n";
    EXPECT_EQ(eQSLCountInbox(inbox), 2);
}

struct CountCase {
    const char* name;
    std::string bytes;
    int count;
};

class CountInboxCases : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountInboxCases, CountsRecordLinesOfAFileOrOfMemory) {
    TTempDir dir;
    EXPECT_EQ(eQSLCountInbox(dir.Write("inbox.tmp", GetParam().bytes)), GetParam().count);
    EXPECT_EQ(CountInMemory(GetParam().bytes, 1), GetParam().count);
    // One more than the size hands everything over at once and keeps the slice size above zero for
    // the empty case.
    EXPECT_EQ(CountInMemory(GetParam().bytes, GetParam().bytes.size() + 1), GetParam().count);
}

// A record line has "<CALL:" in capitals at its very start. A leading blank, small letters,
// another tag in front or a missing colon each rule a line out. The last line counts even without
// a line end, and nothing after Ctrl-Z does.
INSTANTIATE_TEST_SUITE_P(
    Files, CountInboxCases,
    ::testing::Values(
        CountCase{.name = "RealExport",
                  .bytes = Header + RealRecord + "\r\n" + RealRecord + "\r\n",
                  .count = 2},
        CountCase{.name = "EmptyFile", .bytes = "", .count = 0},
        CountCase{.name = "CtrlZFirst", .bytes = "\x1a" + RealRecord, .count = 0},
        CountCase{
            .name = "NotRecords",
            .bytes =
                " <CALL:4>AG5R x\r\n<call:4>AG5R x\r\n<BAND:3>20M<CALL:4>AG5R x\r\n<CALL x\r\n",
            .count = 0},
        CountCase{.name = "MixedEndsLastWithoutEnd",
                  .bytes = Header + RealRecord + "\n" + RealRecord + "\r" + RealRecord,
                  .count = 3},
        CountCase{.name = "AfterCtrlZNotCounted",
                  .bytes = RealRecord + "\r\n\x1a" + RealRecord + "\r\n",
                  .count = 1}),
    [](const auto& param) { return param.param.name; });

TEST(Tokenise, QuotedAndPlainTokens) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // Blanks and control characters part tokens, bytes above 7f do not. A quote at the start of a
    // token opens a quoted one: a doubled quote inside stands for one, the closing quote ends the
    // token even with no blank after it, and an unclosed one runs to the end of the line. Inside a
    // plain token a quote is an ordinary character.
    const std::vector<Case> cases = {
        {"  a\tb\x01"
         "c  ",
         {"a", "b", "c"}},
        {"\"x y\" z", {"x y", "z"}},
        {"\"a\"\"b\"c", {"a\"b", "c"}},
        {"\"\" q", {"", "q"}},
        {"\"open to end < >", {"open to end < >"}},
        {"ab\"c d\"", {"ab\"c", "d\""}},
        {"\xe9t\xe9 x", {"\xe9t\xe9", "x"}},
    };
    for (const auto& c : cases) {
        // The views refer to this text, so it must stay alive until they are compared. Working on
        // a copy keeps the original for the failure message.
        std::string text = c.text;
        std::vector<std::string_view> views;
        TokeniseLine(text, views);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.tokens) << c.text;
    }
}

TEST(ReadQSLFields, RealExportRecord) {
    const TQSLFields f = Read(RealRecord);
    // The mode is USB, not SSB, because SUBMODE comes later in the line. The time 2008 is split
    // into hour 20 and minute 08.
    EXPECT_EQ(
        f, (TQSLFields{"AG5R", "20211027", "2021", "10", "27", "2008", "20", "08", "20M", "USB"}));
}

TEST(ReadQSLFields, PortableCallAndFullDateTime) {
    const TQSLFields f =
        Read("<CALL:7>Q1XYZ/P <QSO_DATE:8>20120315 <TIME_ON:6>093015 <BAND:3>20M <MODE:3>SSB");
    // The slash in the call becomes a hyphen. A time with seconds is kept whole, while hour and
    // minute come from its first four digits.
    EXPECT_EQ(f, (TQSLFields{"Q1XYZ-P", "20120315", "2012", "03", "15", "093015", "09", "30", "20M",
                             "SSB"}));
}

TEST(ReadQSLFields, ShortValuesGiveShortPieces) {
    // Four digits pass as a date, so the year is filled and the pieces beyond the end are empty
    // instead of raising an error.
    const TQSLFields f = Read("<CALL:1>A<QSO_DATE:4>2012<TIME_ON:2>09");
    EXPECT_EQ(f.Year, "2012");
    EXPECT_EQ(f.Month, "");
    EXPECT_EQ(f.Day, "");
    EXPECT_EQ(f.Hour, "09");
    EXPECT_EQ(f.Min, "");
}

TEST(ReadQSLFields, FieldsCarryOverWhenMissingOrRefused) {
    const TQSLFields first =
        Read("<CALL:4>AB1C<QSO_DATE:8>20200101<TIME_ON:4>1200<BAND:3>40M<MODE:2>CW");
    // The first line has hyphens and a colon, the second a letter O in the date and an "a" in the
    // time. One character that is no digit refuses the whole value, and band and mode are missing
    // altogether.
    for (const std::string line : {"<CALL:4>DE2F<QSO_DATE:10>2020-01-02<TIME_ON:5>12:30",
                                   "<CALL:4>DE2F<QSO_DATE:8>2020O102<TIME_ON:4>12a0"}) {
        const TQSLFields next = Read(line, first);
        EXPECT_EQ(next.Callsign, "DE2F");
        // The call sign is the one field with a usable new value, so all others must equal the
        // earlier record's.
        TQSLFields expected = first;
        expected.Callsign = "DE2F";
        EXPECT_EQ(next, expected) << line;
    }
    EXPECT_EQ(Read("<CALL:1>A<MODE:2>CW").Band, "");
}

TEST(ReadQSLFields, ContainmentQuotesAndLastOccurrence) {
    // Sub-mode after mode wins; a blank inside a value splits it; an empty value takes the next
    // tag as its value.
    EXPECT_EQ(Read("<CALL:1>A<MODE:3>SSB<SUBMODE:3>USB").Mode, "USB");
    EXPECT_EQ(Read("<CALL:1>A<MODE:4>DV X<BAND:2>2M").Mode, "DV");
    // The number in a tag is not used to find its value: the tokens run BAND:0, MODE:2, FM, and
    // the band takes whichever comes next.
    EXPECT_EQ(Read("<CALL:1>A<BAND:0><MODE:2>FM").Band, "MODE:2");
    // A token used up as a value is still examined as a key, so the mode is found as well.
    EXPECT_EQ(Read("<CALL:1>A<BAND:0><MODE:2>FM").Mode, "FM");
    // An unclosed quote swallows the rest of the line into one token: a band tag in there is
    // no token of its own, and as the last token its key has no value.
    TQSLFields before;
    before.Band = "80M";
    EXPECT_EQ(Read("<CALL:1>A<QSLMSG:5>\"hi 73<RST_RCVD:2>59<EOR>", before).Band, "80M");
    EXPECT_THROW(Read("<CALL:1>A<QSLMSG:5>\"hi 73<BAND:3>20M<EOR>"), EListError);
    // The last date that passes the test wins.
    EXPECT_EQ(Read("<CALL:1>A<QSO_DATE:8>20200101<QSO_DATE:8>20210202<QSO_DATE:1>x").Date,
              "20210202");
}

TEST(ReadQSLFields, KeyAsLastTokenIsListIndexError) {
    struct Case {
        std::string line;
        const char* message;
    };
    // The index in the message is that of the missing value. In the first row the tokens are
    // BAND:3, 20M and CALL:4 at 0 to 2, so the value of CALL would be at 3; a lone CALL:4 at 0
    // asks for 1.
    const std::vector<Case> cases = {
        {"<BAND:3>20M<CALL:4>", "List index (3) out of bounds"},
        {"<CALL:1>A<QSO_DATE:8>", "List index (3) out of bounds"},
        {"<CALL:4>", "List index (1) out of bounds"},
    };
    for (const auto& c : cases) {
        TQSLFields fields;
        try {
            ReadQSLFields(c.line, fields);
            // Reached when nothing was thrown; without it such a row would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const EListError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.line;
        }
    }
}
