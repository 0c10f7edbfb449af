// SPDX-License-Identifier: GPL-3.0-or-later
#include "regular_file.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

TRegularOpen OpenRegularFile(QFile& file, const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    const int fd = ::_wopen(reinterpret_cast<const wchar_t*>(native.utf16()),
                            _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return TRegularOpen::Failed;
    }
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        ::_close(fd);
        return TRegularOpen::NotRegular;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return TRegularOpen::Failed;
    }
    return TRegularOpen::Opened;
}
