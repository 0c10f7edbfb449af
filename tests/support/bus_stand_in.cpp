// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus_stand_in.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QSemaphore>
#include <fstream>
#include <string>
#include <unistd.h>
#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

namespace tarvelin::testing {
namespace {

// QThread::wait waits on Qt's own condition, which ThreadSanitizer does not see in a Qt built
// without it: the end of the stand-in's thread is told to the checker, and nothing else.
void HandOver([[maybe_unused]] void* what, [[maybe_unused]] bool release) {
#ifdef __SANITIZE_THREAD__
    if (release) {
        __tsan_release(what);
    } else {
        __tsan_acquire(what);
    }
#endif
}

// Whether a caller is this test program or a program it started. Test programs run side by side
// on one session bus, and what another test's program says to the peer is none of this test's
// business: it is answered, not recorded. The callers wait for their answers, so they are still
// there to be looked at.
bool FromThisTest(const QDBusMessage& message, const QDBusConnection& connection) {
    const QDBusReply<uint> pid = connection.interface()->servicePid(message.service());
    if (!pid.isValid()) {
        return false;
    }
    const auto caller = static_cast<pid_t>(pid.value());
    if (caller == getpid()) {
        return true;
    }
    // The parent is the fourth field of /proc/<pid>/stat, after the name in parentheses.
    std::ifstream stat("/proc/" + std::to_string(caller) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 4 >= text.size()) {
        return false;
    }
    return std::stol(text.substr(nameEnd + 4)) == getpid();
}

} // namespace

class TBusStandIn::TObject : public QDBusVirtualObject {
  public:
    explicit TObject(TBusStandIn& owner) : owner_(owner) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == "org.freedesktop.DBus.Introspectable" ||
            message.interface() == "org.freedesktop.DBus.Peer") {
            return false;
        }
        const TAnswer answer = owner_.Record(message, FromThisTest(message, connection));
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
        HandOver(this, true);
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
    HandOver(thread_.get(), false);
}

TBusStandIn::TAnswer TBusStandIn::Record(const QDBusMessage& message, bool ours) {
    TCall call{message.path(), message.interface(), message.member(), message.arguments()};
    const std::lock_guard<std::mutex> guard(lock_);
    if (ours) {
        calls_.push_back(call);
    }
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
