// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/i18n/window_texts.h"
#include "app/schedule/daily_schedule.h"
#include "app/schedule/systemd_units.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarvelin {

namespace {

constexpr const char* Systemd = "org.freedesktop.systemd1";
constexpr const char* ManagerPath = "/org/freedesktop/systemd1";
constexpr const char* Manager = "org.freedesktop.systemd1.Manager";
// Reloading the manager or starting a timer takes moments; a manager that takes longer is stuck,
// and the window must not hang with it.
constexpr int ReplyTimeoutMs = 10000;

// As systemd and the settings read it: a relative XDG_CONFIG_HOME is invalid and stands for the
// default.
QString UnitFolder() {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::cleanPath((QDir::isAbsolutePath(config) ? config : QDir::homePath() + "/.config") +
                           "/systemd/user") +
           '/';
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
    return unit.open(QIODevice::ReadOnly) && unit.readLine().trimmed() == UnitMark.toUtf8();
}

QString ForeignUnit(const QString& file) {
    return QFile::exists(file) && !IsOurs(file) ? Tr(TText::ScheduleNotOurs).arg(file) : QString();
}

QString Store(const QString& file, const QString& text) {
    QSaveFile unit(file);
    if (!QDir().mkpath(UnitFolder()) || !unit.open(QIODevice::WriteOnly) ||
        unit.write(text.toUtf8()) < 0 || !unit.commit()) {
        return Tr(TText::ScheduleNotChanged).arg(unit.errorString());
    }
    return {};
}

QString ReadAll(const QString& file) {
    QFile unit(file);
    return unit.open(QIODevice::ReadOnly) ? QString::fromUtf8(unit.readAll()) : QString();
}

QVariant Property(const QString& path, const char* interface, const char* name) {
    const QDBusMessage reply =
        Call(path, "org.freedesktop.DBus.Properties", "Get", {QString(interface), QString(name)});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().constFirst().value<QDBusVariant>().variant()
               : QVariant();
}

// What the manager makes of the timer: whether it would start it every day from our file, and
// when next.
struct TManagerView {
    bool Running = false;
    std::optional<QDateTime> NextRun;
};

TManagerView AskManager(const QString& timerFile) {
    TManagerView view;
    const QDBusMessage unit = CallManager("LoadUnit", {QString(DailyTimerName)});
    if (unit.type() != QDBusMessage::ReplyMessage || unit.arguments().isEmpty()) {
        return view;
    }
    const QString path = unit.arguments().constFirst().value<QDBusObjectPath>().path();
    constexpr const char* unitInterface = "org.freedesktop.systemd1.Unit";
    // Our file, and not one the manager reads from elsewhere (another XDG_CONFIG_HOME, a copy
    // in /etc), enabled for the next start and running now.
    view.Running = Property(path, unitInterface, "FragmentPath").toString() == timerFile &&
                   Property(path, unitInterface, "UnitFileState").toString() == "enabled" &&
                   Property(path, unitInterface, "ActiveState").toString() == "active";
    if (!view.Running) {
        return view;
    }
    const qulonglong usec =
        Property(path, "org.freedesktop.systemd1.Timer", "NextElapseUSecRealtime").toULongLong();
    // Zero and all ones: the timer has no next run.
    if (usec != 0 && usec != ~0ULL) {
        view.NextRun = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(usec / 1000));
    }
    return view;
}

bool Runnable(const QString& program) {
    const QFileInfo file(program);
    return file.isFile() && file.isExecutable();
}

} // namespace

bool TDailySchedule::Reachable() const {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(Systemd).value();
}

TScheduleState TDailySchedule::State() const {
    TScheduleState state;
    const QString service = UnitFile(DailyServiceName);
    const QString timer = UnitFile(DailyTimerName);
    const bool serviceOurs = IsOurs(service);
    const bool timerOurs = IsOurs(timer);
    state.Removable = serviceOurs || timerOurs;
    for (const QString& file : {timer, service}) {
        if (QFile::exists(file) && !IsOurs(file)) {
            state.Condition = TScheduleCondition::Foreign;
            state.Foreign = file;
            return state;
        }
    }
    if (!state.Removable) {
        return state;
    }
    const std::optional<QTime> at = timerOurs ? DailyTimerTime(ReadAll(timer)) : std::nullopt;
    const std::optional<QString> program =
        serviceOurs ? DailyServiceProgram(ReadAll(service)) : std::nullopt;
    state.At = at.value_or(QTime());
    state.Program = program.value_or(QString());
    const TManagerView manager = at && program ? AskManager(timer) : TManagerView{};
    if (!manager.Running) {
        state.Condition = TScheduleCondition::HalfMade;
    } else if (!Runnable(*program)) {
        state.Condition = TScheduleCondition::ProgramMissing;
    } else {
        state.Condition = TScheduleCondition::On;
        state.NextRun = manager.NextRun;
    }
    return state;
}

QString TDailySchedule::TurnOn(QTime at) const {
    if (!SystemdRunsFrom(program_)) {
        return Tr(TText::ScheduleBadPath).arg(program_);
    }
    const QString service = UnitFile(DailyServiceName);
    const QString timer = UnitFile(DailyTimerName);
    for (const QString& file : {service, timer}) {
        if (const QString foreign = ForeignUnit(file); !foreign.isEmpty()) {
            return foreign;
        }
    }
    const bool wasOn = IsOurs(timer);
    if (QString failed = Store(service, DailyServiceText(program_)); !failed.isEmpty()) {
        return failed;
    }
    if (QString failed = Store(timer, DailyTimerText(at)); !failed.isEmpty()) {
        return failed;
    }
    if (QString failed = Failure(CallManager("Reload")); !failed.isEmpty()) {
        return failed;
    }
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
    // A timer that is the user's own, also one that was ours before its mark was taken out, is
    // neither stopped nor disabled.
    if (IsOurs(timer)) {
        // A timer that systemd never loaded has nothing to stop.
        if (const QDBusMessage stopped =
                CallManager("StopUnit", {QString(DailyTimerName), "replace"});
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
    } else if (!IsOurs(service)) {
        return {};
    }
    for (const QString& file : {timer, service}) {
        if (IsOurs(file) && !QFile::remove(file)) {
            return Tr(TText::ScheduleNotChanged).arg(file);
        }
    }
    return Failure(CallManager("Reload"));
}

QString TDailySchedule::TurnOffIfItStartsThisProgram() const {
    return DailyServiceProgram(ReadAll(UnitFile(DailyServiceName))) == program_ &&
                   IsOurs(UnitFile(DailyServiceName))
               ? TurnOff()
               : QString();
}

QString TDailySchedule::ManualSetUp(QTime at) const {
    return QStringLiteral(
               "# %1\n%2\n# %3\n%4\n# systemctl --user daemon-reload && systemctl --user "
               "enable --now %5\n")
        .arg(UnitFile(DailyServiceName), DailyServiceText(program_), UnitFile(DailyTimerName),
             DailyTimerText(at), DailyTimerName);
}

} // namespace tarvelin
