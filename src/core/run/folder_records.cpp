// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/folder_records.h"

#include "core/base/text_lines.h"
#include "core/inbox/adif_records.h"
#include "core/platform/files.h"
#include "core/run/card_name.h"
#include "core/run/inbox_collection.h"

#include <algorithm>

namespace tarvelin {

bool TFolderRecords::IsCollectionName(std::string_view name) {
    // The account's own ("eqsl-inbox-DL1ABC.adi", "eqsl-inbox-DL1ABC@HOME.adi") and the one an
    // earlier version kept for the whole folder; not a damaged one set aside for the user.
    constexpr std::string_view stem = "eqsl-inbox";
    constexpr std::string_view extension = ".adi";
    if (!name.starts_with(stem) || !name.ends_with(extension)) {
        return false;
    }
    const std::string_view call =
        name.substr(stem.size(), name.size() - stem.size() - extension.size());
    return call.empty() ||
           (call.size() > 1 && call.front() == '-' && call.find("-damaged-") == call.npos);
}

// A collection is the account's own when its name is the one the account's nights give it: a
// copy the user made beside it ("eqsl-inbox-DL1ABC - Copy.adi") holds older records, and would
// stand in for the account's by its name's order.
bool TFolderRecords::IsAccountsOwn(const std::string& folder, std::string_view name,
                                   const std::string& path) {
    if (name == TInboxCollection::SharedFileName) {
        return true; // an earlier version's, named by no account; read last
    }
    const std::optional<std::string> account = TInboxCollection::Account(path);
    if (!account) {
        return false;
    }
    std::string_view call = name.substr(std::string_view("eqsl-inbox-").size());
    call.remove_suffix(std::string_view(".adi").size());
    const std::size_t at = call.find('@');
    const std::string nickname(at == std::string_view::npos ? "" : call.substr(at + 1));
    return AccountFiles(folder, *account, nickname).Collection == path;
}

std::size_t TFolderRecords::ReadFolder(const std::string& folder) {
    std::vector<std::string> names;
    platform::ForEachName(folder, [&](std::string_view name) {
        if (IsCollectionName(name)) {
            names.emplace_back(name);
        }
    });
    std::sort(names.begin(), names.end());
    auto& cards = folders_.emplace_back();
    for (const std::string& name : names) {
        const std::string path = folder + platform::PathSeparator + name;
        if (!IsAccountsOwn(folder, name, path)) {
            continue;
        }
        TInboxCollection collection;
        if (collection.Read(path) != TInboxCollection::TRead::Read) {
            continue;
        }
        const std::size_t index = collections_.size();
        collections_.push_back({path, platform::LastWritten(path)});
        // A card named twice is the first file's, and of one file's records the first.
        ForEachCardRecord(collection.Records(),
                          [&](const std::string& card, const std::string& record) {
                              if (cards.contains(card)) {
                                  return;
                              }
                              const TRecordFields fields = RecordFields(record);
                              TCardRecord& kept = cards[card];
                              kept.Proof = ConfirmationOf(fields, countries_);
                              kept.GridSquare = Trim(FieldOf(fields, "GRIDSQUARE"));
                              kept.Message = Trim(FieldOf(fields, "QSLMSG"));
                              kept.Report = Trim(FieldOf(fields, "RST_SENT"));
                              kept.Received = Trim(FieldOf(fields, "EQSL_QSLRDATE"));
                              kept.Collection = index;
                          });
    }
    return folders_.size() - 1;
}

const TCardRecord* TFolderRecords::Find(std::size_t folder, std::string_view cardKey) const {
    if (folder >= folders_.size()) {
        return nullptr;
    }
    const auto& cards = folders_[folder];
    const auto found = cards.find(std::string(cardKey));
    return found != cards.end() ? &found->second : nullptr;
}

TConfirmation ConfirmationOfName(const std::string& call, const std::string& band,
                                 const std::string& mode, const TCountryFile* countries) {
    TRecordFields fields;
    // A "/" of the call is a "-" in the file's name, and no call holds a "-" of its own.
    std::string written = call;
    std::replace(written.begin(), written.end(), '-', '/');
    fields.emplace("CALL", written);
    fields.emplace("BAND", band);
    fields.emplace("MODE", mode);
    return ConfirmationOf(fields, countries);
}

} // namespace tarvelin
