// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/keyring_lock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>

namespace tarvelin {

// The Secret Service finds items by their attributes, which it keeps readable while a collection
// is locked; the keychain library files ours under "server" and "user".
bool KeyringEntryIsLocked(const QString& service, const QString& key) {
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> attributes{{QStringLiteral("server"), service},
                                            {QStringLiteral("user"), key}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        return false;
    }
    const auto locked =
        qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1).value<QDBusArgument>());
    return !locked.isEmpty();
}

} // namespace tarvelin
