// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/desktop.h"

#include <QDir>

namespace tarvelin {

namespace {

// A relative path in an XDG variable is invalid and stands for the default.
QString XdgFolder(const char* variable, const QString& defaultUnderHome) {
    const QString set = qEnvironmentVariable(variable);
    const QString base = QDir::isAbsolutePath(set) ? set : QDir::homePath() + defaultUnderHome;
    return QDir::cleanPath(base + "/tarvelin") + '/';
}

} // namespace

TFileFolders UserFileFolders() {
    return {XdgFolder("XDG_CONFIG_HOME", "/.config"), XdgFolder("XDG_STATE_HOME", "/.local/state"),
            false};
}

} // namespace tarvelin
