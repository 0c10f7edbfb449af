// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/files.h"
#include "core/platform/windows_text.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tarvelin::platform {

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                          nullptr, nullptr);
    return utf8;
}

namespace {

bool IsDriveAbsolute(std::wstring_view path) {
    return path.size() >= 3 &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && path[2] == L'\\';
}

// What the system makes of the path: "." and ".." gone, one separator between the parts; empty
// when it cannot say.
std::wstring FullPath(const std::wstring& path) {
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    while (size != 0 && size > full.size() - 1) {
        full.assign(size, L'\0');
        size = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    }
    full.resize(size);
    return full;
}

} // namespace

std::wstring WidePath(std::string_view utf8) {
    std::wstring path = Wide(utf8);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    constexpr std::wstring_view extended = L"\\\\?\\";
    constexpr std::wstring_view device = L"\\\\.\\";
    if (path.starts_with(extended) || path.starts_with(device)) {
        return path;
    }
    const bool network = path.starts_with(L"\\\\");
    if (!network && !IsDriveAbsolute(path)) {
        return path;
    }
    const std::wstring full = FullPath(path);
    // A device name (NUL, COM1) stays what the system took it for.
    if (full.empty() || full.starts_with(device)) {
        return path;
    }
    if (network) {
        return std::wstring(extended) + L"UNC" + full.substr(1);
    }
    return std::wstring(extended) + full;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool RemoveFile(const std::string& path) {
    return ::DeleteFileW(WidePath(path).c_str()) != 0;
}

std::optional<std::chrono::system_clock::time_point> LastWritten(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    // FILETIME counts tenths of microseconds since 1601; the clock counts from 1970.
    const auto ticks =
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    constexpr unsigned long long from1601To1970 = 116444736000000000ULL;
    using Ticks = std::chrono::duration<long long, std::ratio<1, 10000000>>;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            Ticks(static_cast<long long>(ticks) - static_cast<long long>(from1601To1970))));
}

void ForEachName(const std::string& folder, const std::function<void(std::string_view)>& visit) {
    std::wstring pattern = WidePath(folder);
    if (!pattern.empty() && pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    // Short 8.3 names are not wanted, and large fetches spare round trips on a big card folder.
    const HANDLE listing =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    if (listing == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        visit(Utf8(entry.cFileName));
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
}

std::FILE* OpenByPath(const std::string& path, const char* mode) {
    return ::_wfopen(WidePath(path).c_str(), Wide(mode).c_str());
}

std::FILE* CreateNewFile(const std::string& path) {
    // The C library of older Windows versions has no "x" mode: the system call refuses an
    // existing name instead.
    const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
        ::_close(fd);
    }
    return file;
}

bool RenameOver(const std::string& from, const std::string& to) {
    const std::wstring source = WidePath(from);
    const std::wstring target = WidePath(to);
    // Windows refuses to replace a file that someone holds open, even for a moment: another copy
    // of the program sharing the card folder giving its copy of the same card the same name, a
    // virus scanner or the search indexer looking at the card just stored. Such a hold passes
    // soon, so the rename is tried again for a while before it counts as failed.
    constexpr DWORD patience = 2000;
    DWORD pause = 1;
    for (DWORD waited = 0;; waited += pause, pause = std::min<DWORD>(2 * pause, 100)) {
        // Write-through: the new name is on the disk when the call returns, as the data already
        // is.
        if (::MoveFileExW(source.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            waited >= patience) {
            return false;
        }
        ::Sleep(pause);
    }
}

bool FlushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
}

} // namespace tarvelin::platform
