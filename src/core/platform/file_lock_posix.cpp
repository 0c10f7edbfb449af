// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvelin::platform {
namespace {

// Only a lock someone holds is a busy one: a share whose server keeps no locks answers every
// try with a refusal too, and would otherwise keep every run out for ever.
TFileLock::TState Refusal(int error) {
    switch (error) {
    case EWOULDBLOCK:
        return TFileLock::TState::Busy;
    case ENOLCK:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case EINVAL:
        return TFileLock::TState::NoLocks;
    default:
        return TFileLock::TState::Failed;
    }
}

} // namespace

TFileLock::TFileLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        state_ = TState::NotOpenable;
        return;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        state_ = Refusal(error);
        reason_ = std::strerror(error);
        ::close(fd);
        return;
    }
    handle_ = fd;
    state_ = TState::Held;
}

TFileLock::~TFileLock() {
    // Closing the descriptor releases the flock; the file itself stays.
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
    }
}

} // namespace tarvelin::platform
