// SPDX-License-Identifier: GPL-3.0-or-later
#include "cards/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRegularFile::~TRegularFile() {
    file_.close();
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

TRegularFile::TOpen TRegularFile::Open(const QString& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    handle_ =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle_ < 0) {
        return Failed;
    }
    struct stat info {};
    if (::fstat(handle_, &info) != 0 || !S_ISREG(info.st_mode)) {
        return NotRegular;
    }
    const int flags = ::fcntl(handle_, F_GETFL);
    if (flags == -1 || ::fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
        !file_.open(handle_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        return Failed;
    }
    return Opened;
}
