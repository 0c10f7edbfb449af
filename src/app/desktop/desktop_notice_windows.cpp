// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/desktop_notice.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tarvelin {

namespace {

// Windows takes a tray notice away with its icon: the icon stays this long, or until the notice
// is clicked or closed, so that the notice can be read.
constexpr int NoticeShownMs = 8000;

} // namespace

std::unique_ptr<QCoreApplication> WindowlessApplication(int& argc, char* argv[]) {
    return std::make_unique<QApplication>(argc, argv);
}

void ShowDesktopNotice(const QString& text) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return; // a task that runs without a desktop
    }
    QSystemTrayIcon icon(QIcon(":/images/tarvelin-32.png"));
    icon.setToolTip("Tarvelin");
    icon.show();
    icon.showMessage("Tarvelin", text, QIcon(":/images/tarvelin-64.png"), NoticeShownMs);
    QEventLoop loop;
    QObject::connect(&icon, &QSystemTrayIcon::messageClicked, &loop, &QEventLoop::quit);
    QTimer::singleShot(NoticeShownMs, &loop, &QEventLoop::quit);
    loop.exec();
    icon.hide();
}

} // namespace tarvelin
