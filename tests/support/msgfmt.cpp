// SPDX-License-Identifier: GPL-3.0-or-later
#include "msgfmt.h"

#ifdef _WIN32
#include <cstdio>
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace tarvelin::testing {

#ifdef _WIN32

namespace {

// Runs msgfmt through a shell and gives back a status number. Under Wine the paths are first
// turned into Linux ones, a shell started by CreateProcessW leaves the exit status in a file
// beside the source, and Msgfmt polls for that file. Elsewhere the same command goes to
// std::system, which waits by itself, so no status file is needed.
std::wstring Wide(const std::string& text) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    // With a length of -1 the size counts the terminating null, which is cut off here: "abc" gives
    // 4, then 3.
    wide.resize(wide.size() - 1);
    return wide;
}

// Wine names the Linux file behind a Windows path with a call of its own.
std::string UnixPath(const std::string& path) {
    using TUnixName = char*(CDECL*)(const wchar_t*);
    // Looked up at run time because Windows itself has no such entry; the empty path returned
    // without it makes Msgfmt answer -1.
    const auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (unixName == nullptr) {
        return {};
    }
    char* name = unixName(Wide(path).c_str());
    if (name == nullptr) {
        return {};
    }
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

} // namespace

int Msgfmt(const std::string& source, const std::string& target, bool check) {
    const std::string unixSource = UnixPath(source);
    const std::string unixTarget = target.empty() ? "/dev/null" : UnixPath(target);
    const std::string status = source + ".status";
    const std::string unixStatus = UnixPath(status);
    if (unixSource.empty() || unixTarget.empty() || unixStatus.empty()) {
        return -1;
    }
    // Wine starts a Linux program but cannot wait for it: a shell runs msgfmt and leaves its
    // exit status in a file, written under another name first so that it appears whole.
    const std::string script = std::string("msgfmt ") + (check ? "--check " : "") + "-o '" +
                               unixTarget + "' '" + unixSource + "'" +
                               (check ? " 2>/dev/null" : "") + "; echo $? >'" + unixStatus +
                               ".part' && mv '" + unixStatus + ".part' '" + unixStatus + "'";
    // Z: is the drive under which Wine shows the Linux root by default. The script is one
    // double-quoted argument of sh, so the paths in it are put in single quotes.
    std::wstring line = L"Z:\\bin\\sh -c \"" + Wide(script) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so it gets the string's own writable buffer.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return -1;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    const std::wstring statusFile = Wide(status);
    // Up to 3000 tries with 20 ms between them, about a minute, before giving up with -1.
    for (int waited = 0; waited < 60000; waited += 20) {
        if (std::FILE* file = ::_wfopen(statusFile.c_str(), L"rb")) {
            int code = -1;
            const bool read = std::fscanf(file, "%d", &code) == 1;
            // The file is closed and then deleted, so that a later run on the same source waits
            // for its own status instead of reading this one.
            std::fclose(file);
            ::DeleteFileW(statusFile.c_str());
            return read ? code : -1;
        }
        ::Sleep(20);
    }
    return -1;
}

#else

int Msgfmt(const std::string& source, const std::string& target, bool check) {
    const std::string command = std::string("msgfmt ") + (check ? "--check " : "") + "-o '" +
                                (target.empty() ? "/dev/null" : target) + "' '" + source + "'" +
                                (check ? " 2>/dev/null" : "");
    return std::system(command.c_str());
}

#endif

} // namespace tarvelin::testing
