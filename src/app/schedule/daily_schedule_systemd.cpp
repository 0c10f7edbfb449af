// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/window_texts.h"
#include "schedule/daily_schedule.h"
#include "schedule/systemd_units.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Runs the daily schedule as a pair of systemd user units, a service and a timer, stored in the
// user's configuration folder and switched by blocking D-Bus calls to the user's manager. The
// files themselves are the memory: the mark on a file's first line says whether it may be
// overwritten or deleted. Turning on writes both files and then has the manager reload, enable and
// start; turning off stops and disables before it deletes and reloads. An empty string from these
// steps means success, any other is the text for the user.
constexpr const char* Systemd = "org.freedesktop.systemd1";
constexpr const char* ManagerPath = "/org/freedesktop/systemd1";
constexpr const char* Manager = "org.freedesktop.systemd1.Manager";
// Reloading the manager or starting a timer takes moments; a manager that takes longer is stuck,
// and the window must not hang with it.
constexpr int ReplyTimeoutMs = 10000;

QString UnitFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) {
        config = QDir::homePath() + "/.config";
    }
    // The closing slash lets UnitFile append a bare name. With no XDG_CONFIG_HOME and the home
    // folder /home/me this gives /home/me/.config/systemd/user/.
    return config + "/systemd/user/";
}

QString UnitFile(const char* name) {
    return UnitFolder() + name;
}

// Without bus activation: the session bus may offer to start a systemd of its own, which only
// fails, and slowly.
QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(Systemd, path, interface, method);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    // Blocks the calling thread for up to ten seconds; a timeout comes back as an error message,
    // which Failure turns into text.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, ReplyTimeoutMs);
}

QDBusMessage CallManager(const QString& method, const QVariantList& arguments = {}) {
    return Call(ManagerPath, Manager, method, arguments);
}

QString Failure(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage
               ? Tr(TText::ScheduleNotChanged).arg(reply.errorMessage())
               : QString();
}

// A unit file is ours when it starts with our mark; another one under our name is the user's.
bool IsOurs(const QString& file) {
    QFile unit(file);
    // A missing or unreadable file counts as not ours. Trimming drops the line end before the
    // comparison.
    return unit.open(QIODevice::ReadOnly) && unit.readLine().trimmed() == UnitMark.toUtf8();
}

QString ForeignUnit(const QString& file) {
    // A missing file is not foreign, so a first set-up passes; one that exists but cannot be read
    // is, and stays untouched.
    return QFile::exists(file) && !IsOurs(file) ? Tr(TText::ScheduleNotOurs).arg(file) : QString();
}

QString Store(const QString& file, const QString& text) {
    QSaveFile unit(file);
    // The folder must exist before the file can be opened. QSaveFile replaces the old unit only at
    // commit, so a failed write leaves the earlier one whole.
    if (!QDir().mkpath(UnitFolder()) || !unit.open(QIODevice::WriteOnly) ||
        unit.write(text.toUtf8()) < 0 || !unit.commit()) {
        return Tr(TText::ScheduleNotChanged).arg(unit.errorString());
    }
    return {};
}

std::optional<QDateTime> NextElapse() {
    // LoadUnit also brings in a unit the manager does not hold in memory yet, and answers with the
    // object path the property is then read from.
    const QDBusMessage unit = CallManager("LoadUnit", {QString(DailyTimerName)});
    if (unit.type() != QDBusMessage::ReplyMessage || unit.arguments().isEmpty()) {
        return std::nullopt;
    }
    const QString path = unit.arguments().constFirst().value<QDBusObjectPath>().path();
    const QDBusMessage next =
        Call(path, "org.freedesktop.DBus.Properties", "Get",
             {QString("org.freedesktop.systemd1.Timer"), QString("NextElapseUSecRealtime")});
    if (next.type() != QDBusMessage::ReplyMessage || next.arguments().isEmpty()) {
        return std::nullopt;
    }
    const qulonglong usec =
        next.arguments().constFirst().value<QDBusVariant>().variant().toULongLong();
    // Zero and all ones: the timer has no next run.
    if (usec == 0 || usec == ~0ULL) {
        return std::nullopt;
    }
    // The manager counts microseconds since the epoch and Qt milliseconds: 1800000000000000
    // becomes 1800000000000.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(usec / 1000));
}

} // namespace

bool TDailySchedule::Reachable() const {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(Systemd).value();
}

TScheduleState TDailySchedule::State() const {
    TScheduleState state;
    QFile timer(UnitFile(DailyTimerName));
    // IsOurs reads through a file object of its own, so this one still starts at the top and
    // readAll gets the whole text.
    if (!IsOurs(timer.fileName()) || !timer.open(QIODevice::ReadOnly)) {
        return state;
    }
    const std::optional<QTime> at = DailyTimerTime(QString::fromUtf8(timer.readAll()));
    state.On = at.has_value();
    state.At = at.value_or(QTime());
    if (state.On && Reachable()) {
        state.NextRun = NextElapse();
    }
    return state;
}

QString TDailySchedule::TurnOn(QTime at) const {
    if (!SystemdRunsFrom(program_)) {
        return Tr(TText::ScheduleBadPath).arg(program_);
    }
    const QString service = UnitFile(DailyServiceName);
    const QString timer = UnitFile(DailyTimerName);
    // Both files are checked before either is written, so a foreign timer does not leave a new
    // service behind.
    for (const QString& file : {service, timer}) {
        if (const QString foreign = ForeignUnit(file); !foreign.isEmpty()) {
            return foreign;
        }
    }
    // Must be asked before Store: afterwards the timer bears our mark in either case.
    const bool wasOn = IsOurs(timer);
    if (QString failed = Store(service, DailyServiceText(program_)); !failed.isEmpty()) {
        return failed;
    }
    if (QString failed = Store(timer, DailyTimerText(at)); !failed.isEmpty()) {
        return failed;
    }
    // The manager works from the units it has loaded, so it has to reread the folder before it can
    // enable and start the new text.
    if (QString failed = Failure(CallManager("Reload")); !failed.isEmpty()) {
        return failed;
    }
    // False makes the enabling outlast a reboot; true replaces links that are in the way.
    if (QString failed =
            Failure(CallManager("EnableUnitFiles", {QStringList{DailyTimerName}, false, true}));
        !failed.isEmpty()) {
        return failed;
    }
    // A timer that runs already takes its new time only when restarted.
    return Failure(
        CallManager(wasOn ? "RestartUnit" : "StartUnit", {QString(DailyTimerName), "replace"}));
}

QString TDailySchedule::TurnOff() const {
    const QString service = UnitFile(DailyServiceName);
    const QString timer = UnitFile(DailyTimerName);
    if (!IsOurs(timer) && !IsOurs(service)) {
        return {};
    }
    // A timer that systemd never loaded has nothing to stop.
    if (const QDBusMessage stopped = CallManager("StopUnit", {QString(DailyTimerName), "replace"});
        stopped.errorName() != "org.freedesktop.systemd1.NoSuchUnit") {
        if (QString failed = Failure(stopped); !failed.isEmpty()) {
            return failed;
        }
    }
    if (QString failed =
            Failure(CallManager("DisableUnitFiles", {QStringList{DailyTimerName}, false}));
        !failed.isEmpty()) {
        return failed;
    }
    // A file that is missing or not ours is skipped, so half a pair can be cleared too.
    for (const QString& file : {timer, service}) {
        if (IsOurs(file) && !QFile::remove(file)) {
            return Tr(TText::ScheduleNotChanged).arg(file);
        }
    }
    return Failure(CallManager("Reload"));
}

QString TDailySchedule::ManualSetUp(QTime at) const {
    // One arg call with all five texts fills the places in a single pass, so a percent sign and
    // digit inside a unit's text is not taken for a place.
    return QStringLiteral(
               "# %1\n%2\n# %3\n%4\n# systemctl --user daemon-reload && systemctl --user "
               "enable --now %5\n")
        .arg(UnitFile(DailyServiceName), DailyServiceText(program_), UnitFile(DailyTimerName),
             DailyTimerText(at), DailyTimerName);
}
