// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>

namespace tarvelin {

// The application object of a run without a window: where the desktop's notices need more than
// the bare event loop (the tray on Windows), it is the one they need, still with no window.
std::unique_ptr<QCoreApplication> WindowlessApplication(int& argc, char* argv[]);

// One notice from Tarvelin on the desktop: the freedesktop notification service on Linux, the
// tray on Windows. Returns at once, or after a short bounded wait, when there is none to show it;
// a notice that cannot be shown is no failure of whoever asked for it.
void ShowDesktopNotice(const QString& text);

} // namespace tarvelin
