// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/errors.h"
#include "core/inbox/inbox_reader.h"
#include "memory_byte_source.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelin;
using tarvelin::testing::TSlicedByteSource;
using tarvelin::testing::TTempDir;

namespace {

// Checks how records are counted in a downloaded inbox and how the fields of one record line are
// read. Counting goes by how each line starts, in a file or in memory. Reading works on tokens:
// the token after a key is its value, whatever length the tag declares. Fields are written over
// those the caller passes in, so values of an earlier record stay when a line brings none.
const std::string Header =
    "Received eQSLs for AG5R\r\nfor QSOs between 01-Jan-1900 and 31-Dec-2099\r\n"
    "<PROGRAMID:21>eQSL.cc DownloadInBox\r\n<ADIF_Ver:5>3.1.0\r\n<EOH>\r\n";

const std::string RealRecord =
    "<CALL:4>AG5R<QSO_DATE:8:D>20211027<TIME_ON:4>2008<BAND:3>20M<MODE:3>SSB<SUBMODE:3>USB"
    "<RST_SENT:2>57<RST_RCVD:0><QSL_SENT:1>Y<QSL_SENT_VIA:1>E<QSLMSG:26>Thanks for QSO!  73, "
    "Chris<APP_EQSL_AG:1>Y<GRIDSQUARE:6>EM51gi<EQSL_QSL_RCVD:1>Y<EQSL_QSLRDATE:8>20211027 <EOR>";

int CountInMemory(std::string_view bytes, std::size_t sliceSize) {
    TSlicedByteSource source(bytes, sliceSize);
    return eQSLCountInbox(source);
}

TQSLFields Read(const std::string& line, TQSLFields fields = {}) {
    ReadQSLFields(line, fields);
    return fields;
}

} // namespace

struct CountCase {
    const char* name;
    std::string bytes;
    int count;
};

class CountInboxCases : public ::testing::TestWithParam<CountCase> {};

// Slices of 1 byte split keys and line ends between reads. A slice of size + 1 hands over
// everything at once and stays above zero for the empty case.
TEST_P(CountInboxCases, CountsRecordLinesOfAFileOrOfMemory) {
    TTempDir dir;
    EXPECT_EQ(eQSLCountInbox(dir.Write("inbox.tmp", GetParam().bytes)), GetParam().count);
    EXPECT_EQ(CountInMemory(GetParam().bytes, 1), GetParam().count);
    EXPECT_EQ(CountInMemory(GetParam().bytes, GetParam().bytes.size() + 1), GetParam().count);
}

// A line counts only if it starts with "<CALL:" in capitals. CR, LF or both end a line, and the
// last one needs no end. Nothing counts from Ctrl-Z on.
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
    // Tabs and control bytes separate like blanks, while the \xe9 bytes belong to their token. A
    // quote is special only at the start of a token: inside such a token a doubled quote stands
    // for one, and the closing quote ends it even without a blank after it.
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
        std::string text = c.text;
        std::vector<std::string_view> views;
        TokeniseLine(text, views);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.tokens) << c.text;
    }
}

TEST(ReadQSLFields, RealExportRecord) {
    const TQSLFields f = Read(RealRecord);
    EXPECT_EQ(
        f, (TQSLFields{"AG5R", "20211027", "2021", "10", "27", "2008", "20", "08", "20M", "USB"}));
}

TEST(ReadQSLFields, PortableCallAndFullDateTime) {
    const TQSLFields f =
        Read("<CALL:7>Q1XYZ/P <QSO_DATE:8>20120315 <TIME_ON:6>093015 <BAND:3>20M <MODE:3>SSB");
    // The slash in the call becomes a dash. Hour and minute are cut from the front of the time, so
    // 093015 gives 09 and 30.
    EXPECT_EQ(f, (TQSLFields{"Q1XYZ-P", "20120315", "2012", "03", "15", "093015", "09", "30", "20M",
                             "SSB"}));
}

TEST(ReadQSLFields, ShortValuesGiveShortPieces) {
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
    // The dashes, the colon and the letters O and a get these values refused whole. Date, time and
    // their pieces stay from the first record; only the call changes.
    for (const std::string line : {"<CALL:4>DE2F<QSO_DATE:10>2020-01-02<TIME_ON:5>12:30",
                                   "<CALL:4>DE2F<QSO_DATE:8>2020O102<TIME_ON:4>12a0"}) {
        const TQSLFields next = Read(line, first);
        EXPECT_EQ(next.Callsign, "DE2F");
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
    // The tokens are CALL:1, A, BAND:0, MODE:2 and FM. MODE:2 serves as the band's value and is
    // still read as a key, so FM is found as well.
    EXPECT_EQ(Read("<CALL:1>A<BAND:0><MODE:2>FM").Band, "MODE:2");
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
    // The value is looked for one place after its key, counted from zero. BAND:3, 20M and CALL:4
    // take places 0 to 2, so the call's value would be at 3, the number in the message.
    const std::vector<Case> cases = {
        {"<BAND:3>20M<CALL:4>", "List index (3) out of bounds"},
        {"<CALL:1>A<QSO_DATE:8>", "List index (3) out of bounds"},
        {"<CALL:4>", "List index (1) out of bounds"},
    };
    for (const auto& c : cases) {
        TQSLFields fields;
        try {
            ReadQSLFields(c.line, fields);
            // Without this, a line that raises no error would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const EListError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.line;
        }
    }
}
