// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/inbox_collection.h"

#include "core/base/errors.h"
#include "core/base/text_lines.h"
#include "core/inbox/adif_records.h"
#include "core/inbox/inbox_reader.h"
#include "core/inbox/text_line_reader.h"
#include "core/platform/files.h"
#include "core/run/card_name.h"
#include "core/run/inbox_nights.h"

#include <optional>

namespace tarvelin {
namespace {

constexpr std::string_view ProgramId = "<PROGRAMID:8>Tarvelin";
// How many records the file holds and their bytes: a file cut between two records or inside
// one is told from a whole one.
constexpr std::string_view CountField = "<APP_TARVELIN_RECORDS:";
constexpr std::string_view BytesField = "<APP_TARVELIN_BYTES:";
// Whose collection it is; files written before it was kept name the account in the comment only.
constexpr std::string_view AccountField = "<APP_TARVELIN_ACCOUNT:";
constexpr std::string_view CommentBefore = "Every card record eQSL exported for ";
constexpr std::string_view CommentAfter = ", once each";

// The value of a header field of ours on its line; -1 when it holds no number.
long long FieldNumber(std::string_view line) {
    const std::size_t close = line.find('>');
    try {
        return std::stoll(std::string(line.substr(close + 1)));
    } catch (const std::exception&) {
        return -1;
    }
}
constexpr std::string_view EndOfHeader = "<EOH>";

constexpr std::string_view UnnamedMark = "\x01";

// The card name a record stands for, without folder or extension. A record that names no card
// (a key without its value) is kept under its own bytes: the card loop stops there, as it stops
// at such a record of an export.
std::string RecordKey(std::string_view record, TQSLFields& fields) {
    try {
        ReadQSLFields(FirstLine(record), fields);
    } catch (const ETarvelinError&) {
        return std::string(UnnamedMark) + std::string(record);
    }
    return CardKey(fields);
}

std::string Field(std::string_view name, std::string_view value) {
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + std::string(value) +
           "\r\n";
}

} // namespace

TInboxCollection::TRead TInboxCollection::Read(const std::string& file) {
    records_.clear();
    index_.clear();
    readFault_.clear();
    // Whatever else stands under the name is not ours to set aside as damaged.
    if (!platform::IsFile(file)) {
        return TRead::Missing;
    }
    std::optional<TTextLineReader> reader;
    try {
        reader.emplace(file);
    } catch (const ETarvelinError& error) {
        readFault_ = error.what();
        return TRead::Held;
    }
    return ReadLines(*reader);
}

TInboxCollection::TRead TInboxCollection::Read(TByteSource& source) {
    records_.clear();
    index_.clear();
    TTextLineReader reader(source);
    return ReadLines(reader);
}

TInboxCollection::TRead TInboxCollection::ReadLines(TTextLineReader& reader) {
    bool ours = false;
    bool header = true;
    long long declared = -1;
    long long declaredBytes = -1;
    long long bytes = 0;
    std::string_view line;
    while (header && reader.ReadLine(line)) {
        ours = ours || line == ProgramId;
        if (line.starts_with(CountField)) {
            declared = FieldNumber(line);
        } else if (line.starts_with(BytesField)) {
            declaredBytes = FieldNumber(line);
        }
        header = line != EndOfHeader;
    }
    TQSLFields fields;
    TAdifRecordReader records(reader);
    std::string record;
    while (records.Next(record)) {
        Take(record, RecordKey(record, fields));
        bytes += static_cast<long long>(record.size());
    }
    if (header || !ours || records.StrayLines() > 0 ||
        declared != static_cast<long long>(records_.size()) || declaredBytes != bytes) {
        records_.clear();
        index_.clear();
        return TRead::Damaged;
    }
    return TRead::Read;
}

long TInboxCollection::Merge(const std::string& exportFile, std::set<std::string>* unnamed) {
    TTextLineReader reader(exportFile);
    const std::size_t before = records_.size();
    // As the card loop reads an export: a record takes over what the one before named and it
    // does not.
    TQSLFields fields;
    TAdifRecordReader records(reader);
    std::string record;
    while (records.Next(record)) {
        const std::string key = RecordKey(record, fields);
        if (unnamed != nullptr && key.starts_with(UnnamedMark)) {
            unnamed->insert(record);
        }
        Take(record, key);
    }
    return static_cast<long>(records_.size() - before);
}

std::optional<std::string> TInboxCollection::Account(const std::string& file) {
    std::optional<TTextLineReader> reader;
    try {
        reader.emplace(file);
    } catch (const ETarvelinError&) {
        return std::nullopt;
    }
    std::optional<std::string> account;
    std::string_view line;
    while (reader->ReadLine(line) && line != EndOfHeader) {
        if (line.starts_with(AccountField)) {
            return std::string(line.substr(line.find('>') + 1));
        }
        if (line.starts_with(CommentBefore) && line.find(CommentAfter) != std::string_view::npos) {
            const std::string_view rest = line.substr(CommentBefore.size());
            account.emplace(rest.substr(0, rest.rfind(CommentAfter)));
        }
    }
    return line == EndOfHeader ? account : std::nullopt;
}

void TInboxCollection::Take(std::string_view record, const std::string& key) {
    const auto [at, added] = index_.try_emplace(key, records_.size());
    if (added) {
        records_.emplace_back(record);
    } else {
        records_[at->second].assign(record);
    }
}

std::string TInboxCollection::Text(std::string_view user,
                                   std::chrono::system_clock::time_point now) const {
    std::size_t size = 512;
    for (const std::string& record : records_) {
        size += record.size() + 2;
    }
    std::string text;
    text.reserve(size);
    // The header's comment ends at the first tag: the call sign says nothing else.
    std::string call;
    for (const char c : user) {
        if (c != '<' && c != '>' && static_cast<unsigned char>(c) >= 0x20) {
            call += c;
        }
    }
    text += "Every card record eQSL exported for " + call +
            ", once each, as eQSL sent it: kept by Tarvelin for your logger.\r\n";
    text += Field("ADIF_VER", "3.1.4");
    text += std::string(ProgramId) + "\r\n";
    text += Field("CREATED_TIMESTAMP", UtcText(now, "%Y%m%d %H%M%S"));
    long long bytes = 0;
    for (const std::string& record : records_) {
        bytes += static_cast<long long>(record.size());
    }
    text += Field("APP_TARVELIN_RECORDS", std::to_string(records_.size()));
    text += Field("APP_TARVELIN_BYTES", std::to_string(bytes));
    text += Field("APP_TARVELIN_ACCOUNT", call);
    text += std::string(EndOfHeader) + "\r\n";
    for (const std::string& record : records_) {
        text += record;
        text += "\r\n";
    }
    return text;
}

} // namespace tarvelin
