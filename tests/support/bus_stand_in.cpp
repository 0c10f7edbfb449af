// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_stand_in.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QSemaphore>

namespace tarvelin::testing {

class TBusStandIn::TObject : public QDBusVirtualObject {
  public:
    explicit TObject(TBusStandIn& owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == "org.freedesktop.DBus.Introspectable" ||
            message.interface() == "org.freedesktop.DBus.Peer") {
            return false;
        }
        const TAnswer answer = owner_.Record(message);
        if (answer.Silent) {
            return true;
        }
        connection.send(answer.Error.isEmpty()
                            ? message.createReply(answer.Arguments)
                            : message.createErrorReply(answer.Error, "refused by the stand-in"));
        return true;
    }

  private:
    TBusStandIn& owner_;
};

// The connection and the object live and die on this thread, which serves them until the
// stand-in goes.
class TBusStandIn::TThread : public QThread {
  public:
    explicit TThread(TBusStandIn& owner) : owner_(owner) {}
    QSemaphore Ready;

  protected:
    void run() override {
        static std::atomic<int> made{0};
        const QString name = QString("tarvelin-stand-in-%1").arg(made++);
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            TObject object(owner_);
            owner_.owned_ = bus.isConnected() && bus.registerService(owner_.busName_) &&
                            bus.registerVirtualObject("/", &object, QDBusConnection::SubPath);
            Ready.release();
            exec();
            bus.unregisterObject("/", QDBusConnection::UnregisterTree);
            bus.unregisterService(owner_.busName_);
        }
        QDBusConnection::disconnectFromBus(name);
    }

  private:
    TBusStandIn& owner_;
};

TBusStandIn::TBusStandIn(QString busName, TAnswering answering)
    : busName_(std::move(busName)), answering_(std::move(answering)),
      thread_(std::make_unique<TThread>(*this)) {
    thread_->start();
    thread_->Ready.acquire();
}

TBusStandIn::~TBusStandIn() {
    thread_->quit();
    thread_->wait();
}

TBusStandIn::TAnswer TBusStandIn::Record(const QDBusMessage& message) {
    TCall call{message.path(), message.interface(), message.member(), message.arguments()};
    const std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(call);
    return answering_ ? answering_(call) : TAnswer{};
}

std::vector<TBusStandIn::TCall> TBusStandIn::Calls() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

QStringList TBusStandIn::Members() const {
    QStringList members;
    for (const TCall& call : Calls()) {
        if (call.Arguments.isEmpty()) {
            members << call.Member;
            continue;
        }
        const QVariant& first = call.Arguments[0];
        members << call.Member + "(" +
                       (first.metaType() == QMetaType::fromType<QStringList>()
                            ? first.toStringList().join(",")
                            : first.toString()) +
                       ")";
    }
    return members;
}

} // namespace tarvelin::testing
