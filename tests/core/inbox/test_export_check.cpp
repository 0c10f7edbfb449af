// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inbox/export_check.h"

#include <gtest/gtest.h>
#include <string>

using namespace tarvelin;

namespace {

const std::string Header = "ADIF export\r\n<ADIF_VER:5>3.1.0 <EOH>\r\n";
const std::string Record = "<CALL:4>AB1C <QSO_DATE:8>20120315 <BAND:3>20M <EOR>\r\n";

} // namespace

// Without an announced length only the content tells a whole export from one whose connection
// ended early, wherever in a record the end fell.
TEST(IsWholeExport, WithoutALengthTheLastLineMustEndARecord) {
    const struct {
        const char* name;
        std::string bytes;
        bool whole;
    } cases[] = {
        {"records", Header + Record + Record, true},
        {"only the header", Header, true},
        {"header end at the very end", "<ADIF_VER:5>3.1.0 <eoh>", true},
        {"record on the header's line", "<EOH><CALL:4>AB1C <EOR>", true},
        {"record end in another case, blanks and empty lines after it",
         Header + "<CALL:4>AB1C <eOr> \t\r\n \r\n\r\n", true},
        {"record end without a line end", Header + "<CALL:4>AB1C <EOR>", true},
        {"cut in a record line", Header + Record + "<CALL:4>AB1C <QSO_DATE:8>2012", false},
        {"cut a few bytes into the next record", Header + Record + "<CA", false},
        {"cut one byte into the next record", Header + Record + "<", false},
        {"cut in the record end", Header + "<CALL:4>AB1C <EO", false},
        {"cut in the first record", Header + "<CA", false},
        {"record end only in the header", "<EOR> <EOH>\r\n<CA", false},
        {"Ctrl-Z ends the data after a record", Header + Record + "\x1a<CA", true},
        {"Ctrl-Z ends the data inside a record", Header + Record + "<CA\x1a<EOR>\r\n", false},
        {"no header end", Record, false},
        {"header end only after Ctrl-Z", "\x1a" + Header + Record, false},
        {"an error page", "<html><body>Error</body></html>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWholeExport(c.bytes, false), c.whole) << c.name;
    }
}

// A length that was announced and met already says the export is whole: only its header end is
// asked for.
TEST(IsWholeExport, AMetLengthNeedsOnlyTheHeaderEnd) {
    EXPECT_TRUE(IsWholeExport(Header + Record + "<CA", true));
    EXPECT_TRUE(IsWholeExport(Header, true));
    EXPECT_FALSE(IsWholeExport(Record, true));
    EXPECT_FALSE(IsWholeExport("\x1a" + Header, true));
}
