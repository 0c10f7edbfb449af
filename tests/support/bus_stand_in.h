// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvelin::testing {

// A peer on the session bus that cannot run here (a notification server, systemd's user
// manager), played by the test. It owns its bus name on a connection of its own, served on a
// thread of its own, so that it answers while the test waits for the program or makes a blocking
// call itself; it records, in order, every call it gets from the test program and the programs
// that it started, and answers the others without recording them.
class TBusStandIn {
  public:
    struct TCall {
        QString Path;
        QString Interface;
        QString Member;
        QVariantList Arguments;
    };
    // The answer to a call: its reply's arguments, or an error by name; no answer at all leaves
    // the caller to its timeout.
    struct TAnswer {
        QVariantList Arguments;
        QString Error;
        bool Silent = false;
    };
    using TAnswering = std::function<TAnswer(const TCall&)>;

    TBusStandIn(QString busName, TAnswering answering);
    ~TBusStandIn();
    TBusStandIn(const TBusStandIn&) = delete;
    TBusStandIn& operator=(const TBusStandIn&) = delete;

    // Whether the bus name is this stand-in's.
    bool Owned() const { return owned_; }
    std::vector<TCall> Calls() const;
    // The members called, in order, as "Member" or "Member(first argument)".
    QStringList Members() const;

  private:
    class TObject;
    class TThread;
    // ours: the caller is this test program or a program it started; only such calls are kept.
    TAnswer Record(const QDBusMessage& message, bool ours);

    QString busName_;
    TAnswering answering_;
    mutable std::mutex lock_;
    std::vector<TCall> calls_;
    // Set on the stand-in's thread before the constructor returns; atomic for the checkers, which
    // do not see Qt's semaphore order the two.
    std::atomic<bool> owned_{false};
    std::unique_ptr<TThread> thread_;
};

} // namespace tarvelin::testing
