// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvelin::platform {

TFileLock::TFileLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    openable_ = fd >= 0;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    // After a failed open fd is -1, which is exactly the value Held() reads as no lock.
    handle_ = fd;
}

TFileLock::~TFileLock() {
    // Closing the descriptor releases the flock; the file itself stays.
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
    }
}

} // namespace tarvelin::platform
