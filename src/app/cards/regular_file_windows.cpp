// SPDX-License-Identifier: GPL-3.0-or-later
#include "cards/regular_file.h"

#include <QDir>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

TRegularFile::~TRegularFile() {
    file_.close();
    if (handle_ >= 0) {
        ::_close(handle_);
    }
}

TRegularFile::TOpen TRegularFile::Open(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    handle_ = ::_wopen(reinterpret_cast<const wchar_t*>(native.utf16()),
                       _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (handle_ < 0) {
        return Failed;
    }
    struct _stat64 info {};
    if (::_fstat64(handle_, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        return NotRegular;
    }
    if (!file_.open(handle_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        return Failed;
    }
    return Opened;
}
