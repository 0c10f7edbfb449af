// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/file_store.h"

#include "core/base/errors.h"
#include "core/platform/files.h"

#include <cstdio>
#include <random>

namespace tarvelin {
namespace {

// The folder part of a path, with its separator; empty for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of(platform::PathSeparators);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

constexpr std::string_view TemporaryPrefix = ".tarvelin-";
constexpr std::string_view TemporarySuffix = ".part";

// A new file beside the target that nobody else has opened. The name is short and of its own, so it
// fits wherever the target's name fits.
std::FILE* CreateTemporary(const std::string& target, std::string& name) {
    // Seeded once: opening the system's entropy source for every card would cost more than the
    // name needs.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        char number[17];
        std::snprintf(number, sizeof number, "%016llx", static_cast<unsigned long long>(random()));
        name = folder + std::string(TemporaryPrefix) + number + std::string(TemporarySuffix);
        if (std::FILE* file = platform::CreateNewFile(name)) {
            return file;
        }
    }
    return nullptr;
}

void RemoveQuietly(const std::string& name) {
    platform::RemoveFile(name);
}

} // namespace

void StoreFileWhole(const std::string& TargetFile, std::string_view bytes) {
    std::string temporary;
    std::FILE* file = CreateTemporary(TargetFile, temporary);
    if (file == nullptr) {
        throw EFOpenError(TargetFile);
    }
    // The body is whole in memory already: one unbuffered write hands it to the system at once.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // On the disk before it gets the target's name: after a power loss the card is then whole or
    // absent, never an empty file that the next run would take for a stored card.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         platform::FlushToDisk(file);
    if (std::fclose(file) != 0 || !written) {
        RemoveQuietly(temporary);
        throw EWriteError();
    }
    if (!platform::RenameOver(temporary, TargetFile)) {
        RemoveQuietly(temporary);
        throw EFOpenError(TargetFile);
    }
}

void RemoveLeftoverTemporaries(const std::string& folder, std::chrono::seconds olderThan) {
    const auto now = std::chrono::system_clock::now();
    // A card folder holds thousands of names: each is looked at in place, and only a leftover
    // becomes a path.
    platform::ForEachName(folder, [&](std::string_view name) {
        if (!name.starts_with(TemporaryPrefix) || !name.ends_with(TemporarySuffix) ||
            name.size() != TemporaryPrefix.size() + 16 + TemporarySuffix.size()) {
            return;
        }
        const std::string path = folder + platform::PathSeparator + std::string(name);
        const auto written = platform::LastWritten(path);
        if (written && now - *written >= olderThan) {
            RemoveQuietly(path);
        }
    });
}

} // namespace tarvelin
