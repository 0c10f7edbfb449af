// SPDX-License-Identifier: GPL-3.0-or-later
// The collection of every card record eQSL exported: real files in a temporary folder.
#include "core/platform/file_store.h"
#include "core/run/inbox_collection.h"
#include "temp_dir.h"

#include <cctype>
#include <fstream>
#include <gmock/gmock.h>
#include <map>
#include <utility>

using namespace tarvelin;
using namespace tarvelin::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::string Record(const std::string& call, const std::string& date, const std::string& message) {
    return "<CALL:" + std::to_string(call.size()) + ">" + call + "<QSO_DATE:8>" + date +
           "<TIME_ON:4>1230<BAND:3>20M<MODE:3>FT8<QSLMSG:" + std::to_string(message.size()) + ">" +
           message + "<EOR>";
}

std::string Export(const std::vector<std::string>& records) {
    std::string text = "eQSL export\r\n<PROGRAMID:4>eQSL<EOH>\r\n";
    for (const std::string& record : records) {
        text += record + "\r\n";
    }
    return text;
}

// 2026-12-18 00:00 UTC
const std::chrono::system_clock::time_point Night{std::chrono::seconds(1797552000)};

} // namespace

// Records come in once per card name, a later record replacing an earlier one in its place, each
// kept byte for byte; the file says what it is and reads back the same.
TEST(InboxCollection, KeepsEveryRecordOnceAsEQSLSentIt) {
    TTempDir folder;
    const std::string first = (folder.Path() / "first.txt").string();
    const std::string second = (folder.Path() / "second.txt").string();
    const std::string a = Record("DL1ABC", "20240315", "tnx");
    const std::string b = Record("EA1XYZ", "20240316", "73 de \xc3\xa9\xe2\x82\xac \xff");
    const std::string aChanged = Record("DL1ABC", "20240315", "tnx, now with a message");
    const std::string c = Record("K1ABC", "20240317", "");
    StoreFileWhole(first, Export({a, b}));
    StoreFileWhole(second, Export({aChanged, c, b}));

    TInboxCollection collection;
    EXPECT_EQ(collection.Merge(first), 2);
    EXPECT_EQ(collection.Merge(second), 1);
    EXPECT_THAT(collection.Records(), ElementsAre(aChanged, b, c));

    const std::string file = (folder.Path() / TInboxCollection::SharedFileName).string();
    StoreFileWhole(file, collection.Text("AG5R", Night));
    const std::string text = ReadWholeFile(file);
    // Text before the first tag is ADIF's header comment; a logger reads the rest.
    EXPECT_THAT(text, StartsWith("Every card record eQSL exported for AG5R"));
    EXPECT_THAT(text, HasSubstr("<PROGRAMID:8>Tarvelin\r\n"));
    EXPECT_THAT(text, HasSubstr("<CREATED_TIMESTAMP:15>20261218 000000\r\n"));
    EXPECT_THAT(text, HasSubstr("<EOH>\r\n" + aChanged + "\r\n" + b + "\r\n" + c + "\r\n"));

    TInboxCollection read;
    EXPECT_EQ(read.Read(file), TInboxCollection::TRead::Read);
    EXPECT_EQ(read.Records(), collection.Records());
}

// A file that is not whole is no collection: cut between records or inside one, changed by
// hand into something else, or another program's export.
TEST(InboxCollection, AFileThatIsNotWholeIsDamaged) {
    TTempDir folder;
    const std::string exportFile = (folder.Path() / "export.txt").string();
    StoreFileWhole(exportFile,
                   Export({Record("DL1ABC", "20240315", "a"), Record("EA1XYZ", "20240316", "b"),
                           Record("K1ABC", "20240317", "c")}));
    TInboxCollection collection;
    collection.Merge(exportFile);
    const std::string whole = collection.Text("AG5R", Night);
    const std::string file = (folder.Path() / TInboxCollection::SharedFileName).string();
    struct Case {
        const char* name;
        std::string text;
    };
    const std::size_t lastRecord = whole.rfind("<CALL:");
    for (const Case& c : {
             Case{"cut between two records", whole.substr(0, lastRecord)},
             Case{"cut inside a record", whole.substr(0, lastRecord + 3)},
             Case{"cut inside a record's fields", whole.substr(0, whole.size() - 12)},
             Case{"cut inside the header", whole.substr(0, whole.find("<EOH>"))},
             Case{"a line that is no record", whole + "hello\r\n"},
             Case{"another program's export", Export({Record("DL1ABC", "20240315", "a")})},
             Case{"empty", ""},
         }) {
        StoreFileWhole(file, c.text);
        TInboxCollection read;
        EXPECT_EQ(read.Read(file), TInboxCollection::TRead::Damaged) << c.name;
        EXPECT_EQ(read.Size(), 0u) << c.name;
    }
    TInboxCollection none;
    EXPECT_EQ(none.Read((folder.Path() / "none.adi").string()), TInboxCollection::TRead::Missing);
}

namespace {

// ADIF read the way a logger reads it, by the fields' declared lengths alone, independent of the
// program's reader: each record's fields by name, in upper case.
std::vector<std::map<std::string, std::string>> LoggerRecords(const std::string& text) {
    std::vector<std::map<std::string, std::string>> records;
    std::map<std::string, std::string> fields;
    std::size_t at = text.find("<EOH>");
    at = at == std::string::npos ? 0 : at + 5;
    while ((at = text.find('<', at)) != std::string::npos) {
        const std::size_t close = text.find('>', at);
        std::string tag = text.substr(at + 1, close - at - 1);
        for (char& c : tag) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        at = close + 1;
        if (tag == "EOR") {
            records.push_back(std::exchange(fields, {}));
            continue;
        }
        const std::size_t colon = tag.find(':');
        const std::size_t length = std::stoul(tag.substr(colon + 1));
        fields[tag.substr(0, colon)] = text.substr(at, length);
        at += length;
    }
    return records;
}

} // namespace

// A card's message may hold line breaks, which ADIF allows inside a field's data: the record is
// kept whole, to its "<EOR>", so that a logger that reads by the declared lengths gets every
// record, and the card is known by its first line as the card loop reads it. Wherever the reader's
// buffer happens to split a line end, the bytes stay as they came.
TEST(InboxCollection, KeepsRecordsWholeThatSpanLines) {
    TTempDir folder;
    const std::string exported = (folder.Path() / "export.txt").string();
    const std::string file = (folder.Path() / "collection.adi").string();
    for (const std::size_t pad : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(pad);
        const std::string crlf = Record("DL1ABC", "20240315", "Thanks!\r\n73 de Hans");
        const std::string lf = Record("EA1XYZ", "20240316", "line\none\n\nand more");
        const std::string cr = Record("F4ABC", "20240317", "a\rb");
        const std::string plain = Record("K1ABC", "20240318", "tnx");
        // A length that runs past the line never swallows the next record.
        const std::string wrong = "<CALL:5>G4XYZ<QSO_DATE:8>20240319<TIME_ON:4>1230<BAND:3>20M"
                                  "<MODE:3>FT8<QSLMSG:500>short<EOR>";
        std::string text = Export({plain});
        // Puts the first line break of crlf's message at the end of the reader's first 4 KiB.
        const std::size_t breakAt = crlf.find('\r');
        text = text.substr(0, text.size() - 2) +
               std::string(4096 - 4 + pad - text.size() - breakAt, ' ') + "\r\n";
        text += crlf + "\r\n" + lf + "\n" + cr + "\r\n" + wrong + "\r\n" + plain + "\r\n";
        StoreFileWhole(exported, text);

        TInboxCollection collection;
        EXPECT_EQ(collection.Merge(exported), 5);
        EXPECT_THAT(collection.Records(), ElementsAre(plain, crlf, lf, cr, wrong));
        StoreFileWhole(file, collection.Text("AG5R", Night));
        TInboxCollection again;
        ASSERT_EQ(again.Read(file), TInboxCollection::TRead::Read);
        EXPECT_EQ(again.Records(), collection.Records());

        // The last record's own length is wrong as eQSL sent it: a logger reads the four before.
        const auto records = LoggerRecords(ReadWholeFile(file));
        ASSERT_GE(records.size(), 4u);
        EXPECT_EQ(records[1].at("QSLMSG"), "Thanks!\r\n73 de Hans");
        EXPECT_EQ(records[2].at("QSLMSG"), "line\none\n\nand more");
        EXPECT_EQ(records[3].at("QSLMSG"), "a\rb");
        EXPECT_EQ(records[1].at("CALL"), "DL1ABC");
        EXPECT_EQ(records[2].at("CALL"), "EA1XYZ");
        EXPECT_EQ(records[3].at("CALL"), "F4ABC");
    }
}
