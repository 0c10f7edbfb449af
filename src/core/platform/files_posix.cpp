// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/files.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin::platform {

bool IsFile(const std::string& path) {
    std::error_code error;
    // The overload with an error code returns false on failure, where the other one would throw.
    return std::filesystem::is_regular_file(Utf8Path(path), error);
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(Utf8Path(path), error);
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::optional<std::chrono::system_clock::time_point> LastWritten(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    using namespace std::chrono;
    // The cast is needed because the clock's own tick may be coarser than a nanosecond.
    return system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(status.st_mtim.tv_sec) + nanoseconds(status.st_mtim.tv_nsec)));
}

void ForEachName(const std::string& folder, const std::function<void(std::string_view)>& visit) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    // The listing includes "." and "..", so visit must cope with them. The name belongs to the
    // directory stream and may be overwritten by the next readdir, so visit has to copy what it
    // keeps.
    while (const dirent* entry = ::readdir(listing)) {
        visit(entry->d_name);
    }
    ::closedir(listing);
}

std::FILE* OpenByPath(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::FILE* CreateNewFile(const std::string& path) {
    // "x" refuses an existing name.
    return std::fopen(path.c_str(), "wbx");
}

// rename replaces the target atomically but fails across file systems, which is why the temporary
// file is made in the target's folder.
bool RenameOver(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// The order matters: fdatasync sees only what the kernel has, so the stream's own buffer must be
// emptied first.
bool FlushToDisk(std::FILE* file) {
    // The data and the size, which is what a later reader needs; times can wait.
    return std::fflush(file) == 0 && ::fdatasync(::fileno(file)) == 0;
}

} // namespace tarvelin::platform
