// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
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

// Removes a file; false when it was not there or could not be removed.
bool RemoveFile(const std::string& path);
// When the file's content was last written; nothing when that cannot be read.
std::optional<std::chrono::system_clock::time_point> LastWritten(const std::string& path);

// Calls visit with the name of every entry of the folder; nothing when it cannot be read.
void ForEachName(const std::string& folder, const std::function<void(std::string_view)>& visit);

// Opens a file by its UTF-8 path with fopen's modes; nullptr when it cannot be opened.
std::FILE* OpenByPath(const std::string& path, const char* mode);
// Creates a file for writing that did not exist before; nullptr when the name is taken or the
// file cannot be made.
std::FILE* CreateNewFile(const std::string& path);
// Gives the file at from the name to, in place of any file of that name, in one step.
bool RenameOver(const std::string& from, const std::string& to);

// Hands a written file's data to the disk itself, not only to the system's cache.
bool FlushToDisk(std::FILE* file);

// Characters a file name may not hold here, beyond "/", "\" and the control characters.
bool IsRefusedInFileName(char c);

// The file name (no folder) as this system accepts it: on Windows, a device name (CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9, with or without an extension) or a name ending in a dot or a
// blank gets a "-" so that the file can be made; elsewhere the name as it is.
std::string AcceptableFileName(std::string name);
// The Windows rule on its own, so that it can be checked on every system.
std::string WindowsAcceptableFileName(std::string name);

} // namespace tarvelin::platform
