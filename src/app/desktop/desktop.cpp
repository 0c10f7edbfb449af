// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryFile>

namespace tarvelin {

namespace {

// The data folder the system layout installs, seen from the program's folder.
QString InstalledDataFolder(const QString& programFolder) {
    return QDir::toNativeSeparators(
        QDir::cleanPath(QDir::fromNativeSeparators(programFolder) + "/../share/tarvelin") + '/');
}

// Permission bits do not tell: a read-only mount, an ACL, or Windows' folder rights can refuse
// what the bits allow. Only a file really made there does.
bool CanMakeFilesIn(const QString& folder) {
    QTemporaryFile probe(QDir::fromNativeSeparators(folder) + ".tarvelin-probe-XXXXXX");
    return probe.open();
}

} // namespace

QPoint CentredOnDesktop(const QSize& windowSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen != nullptr ? screen->virtualGeometry() : QRect();
    return {desktop.x() + (desktop.width() - windowSize.width()) / 2,
            desktop.y() + (desktop.height() - windowSize.height()) / 2};
}

QString ProgramFolder() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + '/');
}

TFileFolders FileFoldersFor(const QString& programFolder) {
    // Root may write anywhere: an installed program run by root must still not litter its
    // system folder, and its data folder says it was installed.
    if (QFileInfo(InstalledDataFolder(programFolder)).isDir() || !CanMakeFilesIn(programFolder)) {
        return UserFileFolders();
    }
    return {programFolder, programFolder, true};
}

const TFileFolders& FileFolders() {
    static const TFileFolders folders = FileFoldersFor(ProgramFolder());
    return folders;
}

QString MadeStateFolder() {
    const QString& folder = FileFolders().State;
    QDir().mkpath(folder);
    return folder;
}

QStringList TranslationFolders() {
    return {ProgramFolder(), InstalledDataFolder(ProgramFolder())};
}

} // namespace tarvelin
