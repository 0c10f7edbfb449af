// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/file_lock.h"
#include "core/platform/windows_text.h"

#include <windows.h>

namespace tarvelin::platform {
namespace {

std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length > 0 ? Utf8(std::wstring_view(text, length)) : "error " + std::to_string(code);
    ::LocalFree(text);
    while (!message.empty() && static_cast<unsigned char>(message.back()) <= 32) {
        message.pop_back();
    }
    return message;
}

// Only a lock someone holds is a busy one: a share that keeps no locks refuses every try.
TFileLock::TState Refusal(DWORD error) {
    switch (error) {
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
    case ERROR_IO_PENDING:
        return TFileLock::TState::Busy;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return TFileLock::TState::NoLocks;
    default:
        return TFileLock::TState::Failed;
    }
}

} // namespace

// A byte-range lock on a shared handle, like flock elsewhere: the system drops it with the
// handle, so a killed run leaves the file but no lock behind.
TFileLock::TFileLock(const std::string& path) {
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        state_ = TState::NotOpenable;
        return;
    }
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD error = ::GetLastError();
        state_ = Refusal(error);
        reason_ = SystemMessage(error);
        ::CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    state_ = TState::Held;
}

TFileLock::~TFileLock() {
    if (handle_ != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

} // namespace tarvelin::platform
