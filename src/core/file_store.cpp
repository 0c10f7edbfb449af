#include "file_store.h"

#include "errors.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace tarvelin {
namespace {

// A new file beside the target that nobody else has opened: "x" refuses an existing name.
std::FILE* CreateTemporary(const std::string& target, std::string& name) {
    // Seeded once: opening the system's entropy source for every card would cost more than the
    // name needs.
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = target + ".part-" + std::to_string(random());
        if (std::FILE* file = std::fopen(name.c_str(), "wbx")) {
            return file;
        }
    }
    return nullptr;
}

void RemoveQuietly(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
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
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        RemoveQuietly(temporary);
        throw EWriteError();
    }
    std::error_code error;
    std::filesystem::rename(temporary, TargetFile, error);
    if (error) {
        RemoveQuietly(temporary);
        throw EFOpenError(TargetFile);
    }
}

} // namespace tarvelin
