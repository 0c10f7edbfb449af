// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tarvelin {

// Where a window of this outer size stands when centred on the desktop: all monitors together,
// integer division, as the windows of this program place themselves.
QPoint CentredOnDesktop(const QSize& windowSize);

// The folder of the running program file, with its trailing separator.
QString ProgramFolder();

// Where the program keeps its own files, each folder with its trailing separator. A portable
// program (unpacked into a folder its user may write) keeps them beside itself, so that the
// folder carries them along; an installed one keeps them in its user's folders.
struct TFileFolders {
    QString Settings; // config.ini
    QString State;    // inbox.tmp, eqsl-wait.txt, tarvelin.lock and the run's temporary files
    bool BesideProgram = true;
};
// The folders for a program in this folder. Installed means installed with its data folder
// (<prefix>/share/tarvelin beside <prefix>/bin), or lying in a folder it cannot write in.
TFileFolders FileFoldersFor(const QString& programFolder);
// The folders of the running program, decided once, so that a run never changes its mind.
const TFileFolders& FileFolders();
// The state folder of the running program, made when it is missing; a folder that cannot be
// made shows when the run creates its first file there.
QString MadeStateFolder();
// The user's own folders for an installed program (the XDG folders, or the roaming application
// data on Windows).
TFileFolders UserFileFolders();

// Where translations are looked for: beside the program, then in the installed data folder.
QStringList TranslationFolders();

} // namespace tarvelin
