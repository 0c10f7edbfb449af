// SPDX-License-Identifier: GPL-3.0-or-later
// Card records read whole from an export, each as the bytes it came in, however the bytes
// arrive.
#include "core/inbox/adif_records.h"
#include "core/inbox/text_line_reader.h"
#include "memory_byte_source.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelin;
using tarvelin::testing::TSlicedByteSource;

namespace {

struct TRead {
    std::vector<std::string> records;
    long stray = 0;
};

TRead ReadRecords(const std::string& text, std::size_t sliceSize) {
    TSlicedByteSource source(text, sliceSize);
    TTextLineReader lines(source);
    TAdifRecordReader reader(lines);
    TRead read;
    for (std::string record; reader.Next(record);) {
        read.records.push_back(record);
    }
    read.stray = reader.StrayLines();
    return read;
}

} // namespace

TEST(AdifRecords, EachRecordWholeWhereverItsLinesEnd) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> records;
        long stray;
    } cases[] = {
        {"a record a line",
         "<CALL:4>AG5R<BAND:3>20M<EOR>\r\n<CALL:4>K1AB<EOR>\r\n",
         {"<CALL:4>AG5R<BAND:3>20M<EOR>", "<CALL:4>K1AB<EOR>"},
         0},
        // What stands outside the records is counted, blank lines aside.
        {"header and stray lines",
         "eQSL export\r\n<PROGRAMID:4>eQSL<EOH>\r\n\r\n<CALL:1>A<EOR>\r\n  \r\nnot a record\r\n",
         {"<CALL:1>A<EOR>"},
         3},
        // A message's line breaks are the field's data, kept as they came.
        {"data over lines",
         "<CALL:1>A<QSLMSG:10>ab\r\ncd\ne\rf<EOR>\r\n<CALL:1>B<EOR>",
         {"<CALL:1>A<QSLMSG:10>ab\r\ncd\ne\rf<EOR>", "<CALL:1>B<EOR>"},
         0},
        {"a blank line inside the data",
         "<CALL:1>A<QSLMSG:6>a\r\n\r\nb<EOR>\r\n",
         {"<CALL:1>A<QSLMSG:6>a\r\n\r\nb<EOR>"},
         0},
        // A length that runs past the line never swallows the next record.
        {"a length too long",
         "<CALL:1>A<QSLMSG:500>short<EOR>\r\nmore\r\n<CALL:1>B<EOR>\r\n",
         {"<CALL:1>A<QSLMSG:500>short<EOR>\r\nmore", "<CALL:1>B<EOR>"},
         0},
        // Without its "<EOR>", a record ends at a blank line between fields, or at the end.
        {"no end of record",
         "<CALL:1>A<BAND:3>20M\r\n\r\n<CALL:1>B<QSLMSG:20>cut",
         {"<CALL:1>A<BAND:3>20M", "<CALL:1>B<QSLMSG:20>cut"},
         0},
        {"a tag in lower case",
         "<call:1>A<EOR>\r\n<CALL:1>B<eor>tail\r\n",
         {"<CALL:1>B<eor>tail"},
         1},
        {"empty", "", {}, 0},
    };
    for (const auto& c : cases) {
        for (const std::size_t slice : {std::size_t(1), std::size_t(3), c.text.size() + 1}) {
            const TRead read = ReadRecords(c.text, slice);
            EXPECT_EQ(read.records, c.records) << c.name << ", in slices of " << slice;
            EXPECT_EQ(read.stray, c.stray) << c.name << ", in slices of " << slice;
        }
    }
}

// A record whose declared length runs on and on is ended at the limit, and the records after it
// are still found.
TEST(AdifRecords, ARecordEndsAtItsLimit) {
    std::string text = "<CALL:1>A<QSLMSG:9999999>";
    const std::string line(1000, 'x');
    while (text.size() < 2 * TAdifRecordReader::MaxRecord) {
        text += "\r\n" + line;
    }
    text += "\r\n<CALL:1>B<EOR>\r\n";
    const TRead read = ReadRecords(text, text.size() + 1);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_LE(read.records[0].size(), TAdifRecordReader::MaxRecord);
    EXPECT_GT(read.records[0].size(), TAdifRecordReader::MaxRecord - line.size() - 2);
    EXPECT_EQ(read.records[1], "<CALL:1>B<EOR>");
    EXPECT_GT(read.stray, 0);
}

TEST(AdifRecords, TheFirstLineIsWhatTheCardLoopReads) {
    EXPECT_EQ(FirstLine("<CALL:1>A<QSLMSG:3>a\r\nb<EOR>"), "<CALL:1>A<QSLMSG:3>a");
    EXPECT_EQ(FirstLine("<CALL:1>A<QSLMSG:3>a\nb<EOR>"), "<CALL:1>A<QSLMSG:3>a");
    EXPECT_EQ(FirstLine("<CALL:1>A<QSLMSG:3>a\rb<EOR>"), "<CALL:1>A<QSLMSG:3>a");
    EXPECT_EQ(FirstLine("<CALL:1>A<EOR>"), "<CALL:1>A<EOR>");
}

namespace {

struct TFieldsCase {
    std::string name;
    std::string record;
    std::vector<std::pair<std::string, std::string>> fields; // in name order
};

class RecordFieldsOf : public ::testing::TestWithParam<TFieldsCase> {};

// What the card window shows of a record comes from its fields by their declared lengths, never
// from where its lines end or how its tags are written.
TEST_P(RecordFieldsOf, AreReadByTheirDeclaredLengths) {
    const TFieldsCase& c = GetParam();
    const TRecordFields fields = RecordFields(c.record);
    const std::vector<std::pair<std::string, std::string>> read(fields.begin(), fields.end());
    EXPECT_EQ(read, c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFieldsOf,
    ::testing::Values(
        TFieldsCase{
            "AsEQSLWritesThem",
            "<CALL:5>EA1AB <QSO_DATE:8>20240105 <BAND:3>20M <APP_EQSL_AG:1>Y <EOR>\r\n",
            {{"APP_EQSL_AG", "Y"}, {"BAND", "20M"}, {"CALL", "EA1AB"}, {"QSO_DATE", "20240105"}}},
        TFieldsCase{"AMessageOverSeveralLinesWithTagsInIt",
                    "<CALL:4>K1AB<QSLMSG:21>Tnx <b>QSO</b>\r\n73!\r\n<EOR>",
                    {{"CALL", "K1AB"}, {"QSLMSG", "Tnx <b>QSO</b>\r\n73!\r\n"}}},
        TFieldsCase{"LowerCaseTagsATypeAndTheFirstOfTwice",
                    "<call:4>K1AB <gridsquare:6:S>FN31pr <CALL:4>W1AW <eor>",
                    {{"CALL", "K1AB"}, {"GRIDSQUARE", "FN31pr"}}},
        TFieldsCase{"ALengthBeyondTheRecordTakesWhatIsThere",
                    "<CALL:4>K1AB<QSLMSG:99>short",
                    {{"CALL", "K1AB"}, {"QSLMSG", "short"}}},
        TFieldsCase{"BrokenTagsHoldNothing",
                    "<CALL:x>K1AB <:3>abc <MODE:3>FT8 <RST_SENT:2",
                    {{"MODE", "FT8"}}},
        TFieldsCase{"AnEmptyFieldIsThereAndEmpty",
                    "<CALL:4>K1AB<QSLMSG:0><EOR>",
                    {{"CALL", "K1AB"}, {"QSLMSG", ""}}},
        TFieldsCase{"AStrayOpeningTakesNoFieldAway",
                    "<CALL:4>K1AB a<b <MODE:2>CW<EOR>",
                    {{"CALL", "K1AB"}, {"MODE", "CW"}}},
        TFieldsCase{"NothingAfterTheEnd", "<CALL:4>K1AB<EOR><BAND:3>20M", {{"CALL", "K1AB"}}}),
    [](const ::testing::TestParamInfo<TFieldsCase>& row) { return row.param.name; });

TEST(RecordFieldsOf, AFieldTheRecordLacksIsEmpty) {
    const TRecordFields fields = RecordFields("<CALL:4>K1AB<EOR>");
    EXPECT_EQ(FieldOf(fields, "CALL"), "K1AB");
    EXPECT_EQ(FieldOf(fields, "GRIDSQUARE"), "");
}

} // namespace
