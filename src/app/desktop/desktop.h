// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

// Where a window of this outer size stands when centred on the desktop: all monitors together,
// integer division, as the windows of this program place themselves.
QPoint CentredOnDesktop(const QSize& windowSize);

// The folder of the running program file, with its trailing separator.
QString ProgramFolder();
