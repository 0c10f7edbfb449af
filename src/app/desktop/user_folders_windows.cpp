// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/desktop.h"

#include <QDir>
#include <shlobj.h>
#include <windows.h>

namespace tarvelin {

namespace {

// The roaming application data (%APPDATA%), as Windows knows it even where the variable was
// changed or removed; the variable only when Windows cannot say.
QString RoamingAppData() {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path))) {
        folder = QString::fromWCharArray(path);
    } else {
        folder = qEnvironmentVariable("APPDATA");
    }
    CoTaskMemFree(path);
    return folder;
}

} // namespace

TFileFolders UserFileFolders() {
    const QString folder =
        QDir::toNativeSeparators(QDir::cleanPath(RoamingAppData() + "/Tarvelin") + '/');
    return {folder, folder, false};
}

} // namespace tarvelin
