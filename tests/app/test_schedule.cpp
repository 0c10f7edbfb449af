// SPDX-License-Identifier: GPL-3.0-or-later
// The daily run from the window: real unit files in the session's XDG_CONFIG_HOME, checked by
// systemd-analyze, and real D-Bus calls to a stand-in for systemd's user manager, which cannot
// run inside the tests' private session.
#include "bus_stand_in.h"
#include "i18n/window_texts.h"
#include "schedule/daily_schedule.h"
#include "schedule/schedule_dialog.h"
#include "schedule/systemd_units.h"
#include "settings/saved_settings.h"
#include "settings_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimeEdit>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>

using namespace tarvelin::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

constexpr const char* TimerPath = "/org/freedesktop/systemd1/unit/tarvelin_2ddaily_2etimer";
// 2031-05-06 04:05:00 UTC.
constexpr qulonglong NextElapse = 1935893100ULL * 1000000ULL;

// systemd's user manager as far as the dialog asks it: jobs are accepted, the timer unit is
// loaded at its path, and its next run is the one above.
TBusStandIn::TAnswer ManagerAnswer(const TBusStandIn::TCall& call) {
    const QString& member = call.Member;
    if (member == "StartUnit" || member == "RestartUnit" || member == "StopUnit") {
        return {
            .Arguments = {QVariant::fromValue(QDBusObjectPath("/org/freedesktop/systemd1/job/7"))}};
    }
    if (member == "LoadUnit" || member == "GetUnit") {
        return {.Arguments = {QVariant::fromValue(QDBusObjectPath(TimerPath))}};
    }
    if (member == "EnableUnitFiles") {
        return {.Arguments = {true}};
    }
    if (member == "Get" && call.Path == TimerPath &&
        call.Arguments.value(0).toString() == "org.freedesktop.systemd1.Timer" &&
        call.Arguments.value(1).toString() == "NextElapseUSecRealtime") {
        return {.Arguments = {QVariant::fromValue(QDBusVariant(QVariant::fromValue(NextElapse)))}};
    }
    if (member == "Reload" || member == "DisableUnitFiles") {
        return {};
    }
    return {.Error = "org.freedesktop.DBus.Error.UnknownMethod"};
}

fs::path UnitFolder() {
    return fs::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()) / "systemd" / "user";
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
        fs::remove_all(UnitFolder(), ignored);
    }

    // A program that systemd can start, under the given name.
    std::string Program(const std::string& name = "tarvelin") const {
        const fs::path path = programs.Path() / name;
        fs::create_directories(path.parent_path());
        fs::copy_file("/bin/true", path, fs::copy_options::overwrite_existing);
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

    static std::string Unit(const char* name) { return ReadWholeFile(UnitFolder() / name); }

    TTempDir programs;
};

template <class T> T* Find(const QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

// On, a new time, off: the units are written and accepted by systemd, the manager is asked in
// the order that makes it take them, the next run shown is the manager's, and off leaves exactly
// what was there before.
TEST_F(Schedule, OnChangedAndOffThroughTheUserManager) {
    const TBusStandIn manager("org.freedesktop.systemd1", ManagerAnswer);
    ASSERT_TRUE(manager.Owned());
    fs::create_directories(UnitFolder());
    std::ofstream(UnitFolder() / "tarvelin-download.service") << "[Service]\nExecStart=/mine\n";
    const std::string program = Program("Tar velin 100%/$HOME;x/tarvelin");

    TScheduleDialog dialog(nullptr, TDailySchedule(QString::fromStdString(program)), true);
    dialog.show();
    auto* on = Find<QCheckBox>(dialog, "ScheduleOn");
    auto* time = Find<QTimeEdit>(dialog, "ScheduleTime");
    auto* apply = Find<QPushButton>(dialog, "ApplyButton");
    auto* next = Find<QLabel>(dialog, "NextRun");
    ASSERT_TRUE(on && time && apply && next);
    EXPECT_FALSE(on->isChecked());
    EXPECT_TRUE(on->isEnabled());
    EXPECT_FALSE(next->isVisible());

    on->setChecked(true);
    time->setTime(QTime(21, 5));
    apply->click();
    EXPECT_EQ(Verify(), "");
    EXPECT_THAT(Unit(DailyServiceName),
                HasSubstr("\nExecStart=\"" +
                          (programs.Path() / "Tar velin 100%%/$HOME;x/tarvelin").string() +
                          "\" --download\n"));
    EXPECT_THAT(Unit(DailyTimerName), HasSubstr("\nOnCalendar=*-*-* 21:05:00\n"));
    EXPECT_THAT(Unit(DailyTimerName), HasSubstr("\nPersistent=true\n"));
    EXPECT_EQ(manager.Members(),
              QStringList({"Reload", "EnableUnitFiles(tarvelin-daily.timer)",
                           "StartUnit(tarvelin-daily.timer)", "LoadUnit(tarvelin-daily.timer)",
                           "Get(org.freedesktop.systemd1.Timer)"}));
    const auto calls = manager.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].Arguments.mid(1), (QVariantList{false, true})); // for good, replacing
    EXPECT_EQ(calls[2].Arguments.value(1).toString(), "replace");
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(time->time(), QTime(21, 5));
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(next->text(),
              "Next run: " + QLocale().toString(QDateTime::fromMSecsSinceEpoch(NextElapse / 1000),
                                                QLocale::ShortFormat));

    time->setTime(QTime(6, 0));
    apply->click();
    EXPECT_THAT(Unit(DailyTimerName), HasSubstr("\nOnCalendar=*-*-* 06:00:00\n"));
    EXPECT_EQ(manager.Members().mid(5, 3),
              QStringList({"Reload", "EnableUnitFiles(tarvelin-daily.timer)",
                           "RestartUnit(tarvelin-daily.timer)"}));

    on->setChecked(false);
    apply->click();
    EXPECT_EQ(manager.Members().mid(10),
              QStringList({"StopUnit(tarvelin-daily.timer)",
                           "DisableUnitFiles(tarvelin-daily.timer)", "Reload"}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(UnitFolder())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(left, ElementsAre("tarvelin-download.service"));
    EXPECT_FALSE(on->isChecked());
    EXPECT_FALSE(next->isVisible());
    shownData << QDir::toNativeSeparators(QString::fromStdString(program));
}

// The program's path becomes one word of the command line whatever it holds; a path systemd
// refuses to start from is refused before anything is written or asked.
TEST_F(Schedule, EveryPathIsOneWordOrRefused) {
    const TBusStandIn manager("org.freedesktop.systemd1", ManagerAnswer);
    ASSERT_TRUE(manager.Owned());
    for (const char* name :
         {"plain/tarvelin", "a b/tarvelin --quiet", "semi;colon/%h%n/tarvelin",
          "dollar/$USER/${HOME}/tarvelin", "utf/Tärvelin €/tarvelin", "hash/#x/tarvelin"}) {
        RemoveUnits();
        const std::string program = Program(name);
        EXPECT_EQ(TDailySchedule(QString::fromStdString(program)).TurnOn(QTime(3, 0)), "") << name;
        EXPECT_EQ(Verify(), "") << name;
    }
    const std::size_t asked = manager.Calls().size();
    for (const char* name : {"quote\"/tarvelin", "line\nExecStartPre=/bin/rm/tarvelin",
                             "back\\slash/tarvelin", "tick'/tarvelin"}) {
        RemoveUnits();
        const QString program = QString::fromStdString(Program(name));
        EXPECT_EQ(TDailySchedule(program).TurnOn(QTime(3, 0)),
                  Tr(TText::ScheduleBadPath).arg(program))
            << name;
        EXPECT_FALSE(fs::exists(UnitFolder() / DailyServiceName)) << name;
    }
    EXPECT_EQ(manager.Calls().size(), asked);
    // Were it ever written, the line break could not start a directive of its own.
    const QString service = DailyServiceText("/x\nExecStartPre=/bin/rm \"%h\\");
    EXPECT_EQ(service.count("\nExecStart"), 1);
    EXPECT_THAT(service.toStdString(),
                HasSubstr("\nExecStart=\"/x\\x0aExecStartPre=/bin/rm \\\"%%h\\\\\" --download\n"));
}

// A unit under Tarvelin's name that Tarvelin did not write is the user's: neither overwritten
// when turning on nor removed when turning off.
TEST_F(Schedule, AUsersOwnUnitUnderTheNameStays) {
    const TBusStandIn manager("org.freedesktop.systemd1", ManagerAnswer);
    ASSERT_TRUE(manager.Owned());
    fs::create_directories(UnitFolder());
    const std::string own = "[Timer]\nOnCalendar=*-*-* 01:00:00\n";
    std::ofstream(UnitFolder() / DailyTimerName) << own;
    const TDailySchedule schedule(QString::fromStdString(Program()));
    EXPECT_EQ(schedule.TurnOn(QTime(3, 0)),
              Tr(TText::ScheduleNotOurs)
                  .arg(QString::fromStdString((UnitFolder() / DailyTimerName).string())));
    EXPECT_FALSE(schedule.State().On);
    EXPECT_EQ(schedule.TurnOff(), "");
    EXPECT_EQ(Unit(DailyTimerName), own);
    EXPECT_FALSE(fs::exists(UnitFolder() / DailyServiceName));
    EXPECT_TRUE(manager.Calls().empty());
}

// No user manager answers: nothing is offered to turn on; the units for the chosen time are
// there to copy.
TEST_F(Schedule, WithoutAUserManagerTheUnitsAreThereToCopy) {
    const std::string program = Program();
    TScheduleDialog dialog(nullptr, TDailySchedule(QString::fromStdString(program)), true);
    dialog.show();
    auto* units = Find<QPlainTextEdit>(dialog, "UnitTexts");
    auto* copy = Find<QPushButton>(dialog, "CopyButton");
    ASSERT_TRUE(units && copy);
    EXPECT_EQ(Find<QLabel>(dialog, "ScheduleNote")->text(), Tr(TText::ScheduleUnreachable));
    EXPECT_FALSE(Find<QCheckBox>(dialog, "ScheduleOn")->isVisible());
    EXPECT_FALSE(Find<QPushButton>(dialog, "ApplyButton")->isVisible());
    EXPECT_TRUE(units->isVisible() && units->isReadOnly());
    Find<QTimeEdit>(dialog, "ScheduleTime")->setTime(QTime(22, 45));
    const std::string text = units->toPlainText().toStdString();
    EXPECT_THAT(text, HasSubstr(DailyServiceText(QString::fromStdString(program)).toStdString()));
    EXPECT_THAT(text, HasSubstr(DailyTimerText(QTime(22, 45)).toStdString()));
    EXPECT_THAT(text, HasSubstr((UnitFolder() / DailyTimerName).string()));
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), units->toPlainText());
    EXPECT_FALSE(fs::exists(UnitFolder()));
}

// Without saved data a daily run could only fail: the dialog says so and offers nothing, both
// when opened from the menu with the box unticked and with nothing saved.
TEST_F(Schedule, WithoutSavedDataItSaysSoAndOffersNothing) {
    const TBusStandIn manager("org.freedesktop.systemd1", ManagerAnswer);
    ASSERT_TRUE(manager.Owned());
    for (const bool ticked : {false, true}) {
        const std::unique_ptr<TFormMain> form = Start();
        Widgets(*form).SaveDataCheckBox->setChecked(ticked);
        Widgets(*form).ToolsMenu->aboutToShow();
        ASSERT_TRUE(Widgets(*form).ScheduleAction->isEnabled());
        Widgets(*form).ScheduleAction->trigger();
        auto* dialog = form->findChild<TScheduleDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Find<QLabel>(*dialog, "ScheduleNote")->text(), Tr(TText::ScheduleNeedsSavedData));
        EXPECT_FALSE(Find<QCheckBox>(*dialog, "ScheduleOn")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(*dialog, "ApplyButton")->isEnabled());
        dialog->close();
    }
    EXPECT_FALSE(fs::exists(UnitFolder()));
    EXPECT_TRUE(manager.Calls().empty());
}

// With the data saved and the box ticked, the menu's dialog offers the daily run.
TEST_F(Schedule, WithSavedDataTheMenuOffersIt) {
    const TBusStandIn manager("org.freedesktop.systemd1", ManagerAnswer);
    ASSERT_TRUE(manager.Owned());
    TSavedSettings::Save(ConfFile(), "AG5R", "secret",
                         QString::fromStdString(programs.Path().string()));
    const std::unique_ptr<TFormMain> form = Start();
    ASSERT_TRUE(Widgets(*form).SaveDataCheckBox->isChecked());
    Widgets(*form).ScheduleAction->trigger();
    auto* dialog = form->findChild<TScheduleDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Find<QLabel>(*dialog, "ScheduleNote")->isVisible());
    EXPECT_TRUE(Find<QCheckBox>(*dialog, "ScheduleOn")->isEnabled());
    dialog->close();
}
