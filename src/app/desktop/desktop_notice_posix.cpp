// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace tarvelin {

namespace {

// A notification service that does not answer within this time is taken for none: a run from a
// timer must end, notice or not.
constexpr int ReplyTimeoutMs = 3000;

} // namespace

std::unique_ptr<QCoreApplication> WindowlessApplication(int& argc, char* argv[]) {
    return std::make_unique<QCoreApplication>(argc, argv);
}

void ShowDesktopNotice(const QString& text) {
    // Qt's D-Bus types are registered on first use, and the connection's thread uses them at
    // once: registered here first, so that the two threads never race for them.
    QDBusMetaType::typeToSignature(QMetaType::fromType<QDBusVariant>());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return; // cron, a console login: no desktop to tell
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // The desktop entry lets the notification server group the notice under the program.
    const QVariantMap hints{{"desktop-entry", QStringLiteral("org.tarvelin.Tarvelin")}};
    call << QStringLiteral("Tarvelin") << 0u << QStringLiteral("tarvelin")
         << QStringLiteral("Tarvelin") << text << QStringList() << hints << -1;
    bus.call(call, QDBus::Block, ReplyTimeoutMs);
}

} // namespace tarvelin
