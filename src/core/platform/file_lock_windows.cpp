// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/file_lock.h"
#include "core/platform/windows_text.h"

#include <windows.h>

namespace tarvelin::platform {

// A byte-range lock on a shared handle, like flock elsewhere: the system drops it with the
// handle, so a killed run leaves the file but no lock behind.
TFileLock::TFileLock(const std::string& path) {
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    openable_ = file != INVALID_HANDLE_VALUE;
    if (!openable_) {
        return;
    }
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        ::CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

TFileLock::~TFileLock() {
    if (handle_ != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

} // namespace tarvelin::platform
