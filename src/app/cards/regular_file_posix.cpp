// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The open itself of what is no file is an act: a serial port raises its control lines (on a
// radio amateur's rig interface that may key the transmitter), a FIFO waits for a writer. So a
// handle that reaches no driver locates the file, it is looked at, and only then is that same
// file opened for reading through the handle, whatever was put in its place meanwhile. Without
// such handles, the path is opened without waiting, and the opened file is compared with the one
// looked at.
// -1 when it cannot be opened; swapped when what the path names now is not the file looked at.
int OpenChecked(const QByteArray& name, const struct stat& checked, bool& swapped) {
#ifdef O_PATH
    const int located = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (located < 0) {
        return -1;
    }
    struct stat info {};
    int handle = -1;
    const bool looked = ::fstat(located, &info) == 0;
    swapped = looked && !(S_ISREG(info.st_mode) && SameFile(info, checked));
    if (looked && !swapped) {
        handle = ::open(("/proc/self/fd/" + std::to_string(located)).c_str(),
                        O_RDONLY | O_NOCTTY | O_CLOEXEC);
        // No /proc here: the plain way below, with its comparison.
        if (handle < 0 && errno == ENOENT) {
            handle = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }
    }
    ::close(located);
    return handle;
#else
    (void)checked;
    swapped = false;
    return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
}

} // namespace

TRegularFile::~TRegularFile() {
    file_.close();
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

TRegularFile::TOpen TRegularFile::Open(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat checked {};
    if (::stat(name.constData(), &checked) != 0) {
        return Failed;
    }
    if (!S_ISREG(checked.st_mode)) {
        return NotRegular;
    }
    bool swapped = false;
    handle_ = OpenChecked(name, checked, swapped);
    if (handle_ < 0) {
        return swapped ? NotRegular : Failed;
    }
    struct stat opened {};
    if (::fstat(handle_, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, checked)) {
        return NotRegular;
    }
    const int flags = ::fcntl(handle_, F_GETFL);
    if (flags == -1 || ::fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
        !file_.open(handle_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        return Failed;
    }
    return Opened;
}

} // namespace tarvelin
