// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/regular_file.h"
#include "core/platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

namespace tarvelin {

TRegularFile::~TRegularFile() {
    file_.close();
    if (handle_ >= 0) {
        ::_close(handle_);
    }
}

// Looked at before it is opened: the open of a device is itself an act (a serial port raises its
// control lines), and Windows takes a device's name (COM1, COM1.jpg) for the device in any folder.
TRegularFile::TOpen TRegularFile::Open(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    const std::string name = QFileInfo(path).fileName().toStdString();
    if (platform::WindowsAcceptableFileName(name) != name) {
        return NotRegular;
    }
    const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(native.utf16()));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Failed;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return NotRegular;
    }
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

} // namespace tarvelin
