// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

QPoint CentredOnDesktop(const QSize& windowSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen != nullptr ? screen->virtualGeometry() : QRect();
    return {desktop.x() + (desktop.width() - windowSize.width()) / 2,
            desktop.y() + (desktop.height() - windowSize.height()) / 2};
}

QString ProgramFolder() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + '/');
}
