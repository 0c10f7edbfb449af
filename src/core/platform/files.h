// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// How texts (UTF-8) name files on this platform, in one place.
namespace tarvelin::platform {

constexpr char PathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// Every character that separates folders in a path here.
constexpr const char* PathSeparators =
#ifdef _WIN32
    "\\/";
#else
    "/";
#endif

std::filesystem::path Utf8Path(const std::string& text);

// Whether the text names an existing file (not a folder), or an existing folder; false on errors.
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);

// Calls visit with the name of every entry of the folder; nothing when it cannot be read.
void ForEachName(const std::string& folder, const std::function<void(std::string_view)>& visit);

// Hands a written file's data to the disk itself, not only to the system's cache.
bool FlushToDisk(std::FILE* file);

// Characters a file name may not hold here, beyond "/", "\" and the control characters.
bool IsRefusedInFileName(char c);

} // namespace tarvelin::platform
