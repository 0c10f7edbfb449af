// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/file_store.h"
#include "core/run/inbox_collection.h"
#include "temp_dir.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvelin::testing {

// An account's collection in the folder, under that name, as a night leaves it: eQSL's export of
// these records (each a whole ADIF record) taken in, and written with the account in its header.
inline void WriteCollection(const TTempDir& folder, const std::string& name,
                            const std::vector<std::string>& records,
                            const std::string& account = "DL1ABC") {
    std::string exported = "eQSL export\r\n<EOH>\r\n";
    for (const std::string& record : records) {
        exported += record + "\r\n";
    }
    const std::string exportFile = (folder.Path() / "export.tmp").string();
    StoreFileWhole(exportFile, exported);
    TInboxCollection collection;
    collection.Merge(exportFile);
    StoreFileWhole((folder.Path() / name).string(),
                   collection.Text(account, std::chrono::system_clock::now()));
    std::filesystem::remove(exportFile);
}

} // namespace tarvelin::testing
