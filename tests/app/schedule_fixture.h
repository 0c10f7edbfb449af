// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/schedule/schedule_dialog.h"
#include "app/schedule/systemd_units.h"
#include "bus_stand_in.h"
#include "settings_fixture.h"
#include "temp_dir.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>

namespace tarvelin::testing {

// The daily run's tests on Linux: real unit files in the session's XDG_CONFIG_HOME, checked by
// systemd-analyze, and real D-Bus calls to a stand-in for systemd's user manager, which cannot
// run inside the tests' private session. The stand-in owns the manager's name on the session bus,
// so the cases that use it are those of one program.

constexpr const char* TimerPath = "/org/freedesktop/systemd1/unit/tarvelin_2ddaily_2etimer";
// 2031-05-06 04:05:00 UTC.
constexpr qulonglong NextElapse = 1935893100ULL * 1000000ULL;

inline std::filesystem::path UnitFolder() {
    return std::filesystem::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()) /
           "systemd" / "user";
}

// systemd's user manager as far as the dialog asks it: jobs are accepted; the timer is loaded
// from the unit folder (or from wherever FragmentPath is set to), enabled and disabled, started
// and stopped as asked; its next run is the one above. Silent, it leaves its callers to their
// timeout.
class TUserManager {
  public:
    TUserManager()
        : standIn_(
              "org.freedesktop.systemd1",
              [this](const tarvelin::testing::TBusStandIn::TCall& call) { return Answer(call); }) {}

    bool Owned() const { return standIn_.Owned(); }
    QStringList Members() const { return standIn_.Members(); }
    std::vector<tarvelin::testing::TBusStandIn::TCall> Calls() const { return standIn_.Calls(); }

    // As a manager that was asked before, or that reads its units from elsewhere.
    void Set(bool enabled, bool active, std::optional<std::string> fragment = std::nullopt) {
        const std::lock_guard guard(lock_);
        enabled_ = enabled;
        active_ = active;
        fragment_ = std::move(fragment);
    }
    void SetSilent(bool silent) {
        const std::lock_guard guard(lock_);
        silent_ = silent;
    }

  private:
    tarvelin::testing::TBusStandIn::TAnswer
    Answer(const tarvelin::testing::TBusStandIn::TCall& call) {
        const std::lock_guard guard(lock_);
        const QString& member = call.Member;
        if (silent_) {
            return {.Silent = true};
        }
        const auto job = [] {
            return tarvelin::testing::TBusStandIn::TAnswer{
                .Arguments = {
                    QVariant::fromValue(QDBusObjectPath("/org/freedesktop/systemd1/job/7"))}};
        };
        if (member == "StartUnit" || member == "RestartUnit") {
            active_ = true;
            return job();
        }
        if (member == "StopUnit") {
            active_ = false;
            return job();
        }
        if (member == "EnableUnitFiles") {
            enabled_ = true;
            return {.Arguments = {true}};
        }
        if (member == "DisableUnitFiles") {
            enabled_ = false;
            return {};
        }
        if (member == "Reload") {
            return {};
        }
        if (member == "LoadUnit" || member == "GetUnit") {
            return {.Arguments = {QVariant::fromValue(QDBusObjectPath(TimerPath))}};
        }
        if (member == "Get" && call.Path == TimerPath) {
            const QString interface = call.Arguments.value(0).toString();
            const QString name = call.Arguments.value(1).toString();
            const auto value = [](const QVariant& v) {
                return tarvelin::testing::TBusStandIn::TAnswer{
                    .Arguments = {QVariant::fromValue(QDBusVariant(v))}};
            };
            const std::filesystem::path timer = UnitFolder() / DailyTimerName;
            if (interface == "org.freedesktop.systemd1.Unit" && name == "FragmentPath") {
                return value(QString::fromStdString(fragment_.value_or(
                    std::filesystem::exists(timer) ? timer.string() : std::string())));
            }
            if (interface == "org.freedesktop.systemd1.Unit" && name == "UnitFileState") {
                return value(QString(enabled_ ? "enabled" : "disabled"));
            }
            if (interface == "org.freedesktop.systemd1.Unit" && name == "ActiveState") {
                return value(QString(active_ ? "active" : "inactive"));
            }
            if (interface == "org.freedesktop.systemd1.Timer" && name == "NextElapseUSecRealtime") {
                return value(QVariant::fromValue(active_ ? NextElapse : 0ULL));
            }
        }
        return {.Error = "org.freedesktop.DBus.Error.UnknownMethod"};
    }

    std::mutex lock_;
    bool enabled_ = false;
    bool active_ = false;
    bool silent_ = false;
    std::optional<std::string> fragment_;
    // Last: it answers from its own thread as soon as it is made.
    tarvelin::testing::TBusStandIn standIn_;
};

// The dialog's answer from the manager, which it waits for off the window's thread.
inline bool Answered(TScheduleDialog& dialog) {
    QSignalSpy answered(&dialog, &TScheduleDialog::Answered);
    return answered.wait(30000);
}

class Schedule : public SettingsTest {
  protected:
    void SetUp() override { RemoveUnits(); }
    void TearDown() override {
        SettingsTest::TearDown();
        RemoveUnits();
    }
    static void RemoveUnits() {
        std::error_code ignored;
        std::filesystem::remove_all(UnitFolder(), ignored);
    }

    // A program that systemd can start, under the given name.
    std::string Program(const std::string& name = "tarvelin") const {
        const std::filesystem::path path = programs.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file("/bin/true", path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path.string();
    }

    // systemd-analyze's verdict on the written units: empty when it accepts them.
    static std::string Verify() {
        QProcess analyze;
        analyze.setProcessChannelMode(QProcess::MergedChannels);
        analyze.start("systemd-analyze",
                      {"verify", QString::fromStdString((UnitFolder() / DailyServiceName).string()),
                       QString::fromStdString((UnitFolder() / DailyTimerName).string())});
        if (!analyze.waitForFinished(60000)) {
            return "systemd-analyze did not end";
        }
        const std::string said = analyze.readAll().toStdString();
        return analyze.exitCode() == 0 ? std::string() : said.empty() ? "failed" : said;
    }

    static std::string Unit(const char* name) {
        return tarvelin::testing::ReadWholeFile(UnitFolder() / name);
    }

    tarvelin::testing::TTempDir programs;
};

template <class T> T* Find(const QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace tarvelin::testing
