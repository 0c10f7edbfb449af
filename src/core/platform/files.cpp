// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include <dirent.h>
#include <string_view>
#include <unistd.h>

namespace tarvelin::platform {

std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool IsFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(Utf8Path(path), error);
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(Utf8Path(path), error);
}

void ForEachName(const std::string& folder, const std::function<void(std::string_view)>& visit) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        visit(entry->d_name);
    }
    ::closedir(listing);
}

bool FlushToDisk(std::FILE* file) {
    // The data and the size, which is what a later reader needs; times can wait.
    return std::fflush(file) == 0 && ::fdatasync(::fileno(file)) == 0;
}

bool IsRefusedInFileName(char c) {
#ifdef _WIN32
    return std::string_view(":*?\"<>|").find(c) != std::string_view::npos;
#else
    (void)c;
    return false;
#endif
}

} // namespace tarvelin::platform
