// SPDX-License-Identifier: GPL-3.0-or-later
// The daily run from the window: real unit files in the session's XDG_CONFIG_HOME, checked by
// systemd-analyze, and real D-Bus calls to a stand-in for systemd's user manager, which cannot
// run inside the tests' private session.
#include "app/i18n/window_texts.h"
#include "app/schedule/daily_schedule.h"
#include "app/schedule/schedule_dialog.h"
#include "app/schedule/systemd_units.h"
#include "app/settings/password_store.h"
#include "app/settings/saved_settings.h"
#include "bus_stand_in.h"
#include "core/settings/ini_file.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <mutex>
#include <optional>

using namespace tarvelin::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

using namespace tarvelin;

namespace {

constexpr const char* TimerPath = "/org/freedesktop/systemd1/unit/tarvelin_2ddaily_2etimer";
// 2031-05-06 04:05:00 UTC.
constexpr qulonglong NextElapse = 1935893100ULL * 1000000ULL;

fs::path UnitFolder() {
    return fs::path(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString()) / "systemd" / "user";
}

// systemd's user manager as far as the dialog asks it: jobs are accepted; the timer is loaded
// from the unit folder (or from wherever FragmentPath is set to), enabled and disabled, started
// and stopped as asked; its next run is the one above. Silent, it leaves its callers to their
// timeout.
class TUserManager {
  public:
    TUserManager()
        : standIn_("org.freedesktop.systemd1",
                   [this](const TBusStandIn::TCall& call) { return Answer(call); }) {}

    bool Owned() const { return standIn_.Owned(); }
    QStringList Members() const { return standIn_.Members(); }
    std::vector<TBusStandIn::TCall> Calls() const { return standIn_.Calls(); }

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
    TBusStandIn::TAnswer Answer(const TBusStandIn::TCall& call) {
        const std::lock_guard guard(lock_);
        const QString& member = call.Member;
        if (silent_) {
            return {.Silent = true};
        }
        const auto job = [] {
            return TBusStandIn::TAnswer{.Arguments = {QVariant::fromValue(
                                            QDBusObjectPath("/org/freedesktop/systemd1/job/7"))}};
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
                return TBusStandIn::TAnswer{.Arguments = {QVariant::fromValue(QDBusVariant(v))}};
            };
            const fs::path timer = UnitFolder() / DailyTimerName;
            if (interface == "org.freedesktop.systemd1.Unit" && name == "FragmentPath") {
                return value(QString::fromStdString(
                    fragment_.value_or(fs::exists(timer) ? timer.string() : std::string())));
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
    TBusStandIn standIn_;
};

// The dialog's answer from the manager, which it waits for off the window's thread.
bool Answered(TScheduleDialog& dialog) {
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
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    fs::create_directories(UnitFolder());
    std::ofstream(UnitFolder() / "tarvelin-download.service") << "[Service]\nExecStart=/mine\n";
    const std::string program = Program("Tar velin 100%/$HOME;x/tarvelin");

    TScheduleDialog dialog(nullptr, TDailySchedule(QString::fromStdString(program)), true);
    dialog.show();
    ASSERT_TRUE(Answered(dialog));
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
    ASSERT_TRUE(Answered(dialog));
    EXPECT_EQ(Verify(), "");
    EXPECT_THAT(Unit(DailyServiceName),
                HasSubstr("\nExecStart=\"" +
                          (programs.Path() / "Tar velin 100%%/$HOME;x/tarvelin").string() +
                          "\" --download\n"));
    EXPECT_THAT(Unit(DailyTimerName), HasSubstr("\nOnCalendar=*-*-* 21:05:00\n"));
    EXPECT_THAT(Unit(DailyTimerName), HasSubstr("\nPersistent=true\n"));
    const QString unit = "Get(org.freedesktop.systemd1.Unit)";
    const QStringList asked = {"LoadUnit(tarvelin-daily.timer)", unit, unit, unit,
                               "Get(org.freedesktop.systemd1.Timer)"};
    EXPECT_EQ(manager.Members(), QStringList({"Reload", "EnableUnitFiles(tarvelin-daily.timer)",
                                              "StartUnit(tarvelin-daily.timer)"}) +
                                     asked);
    const auto calls = manager.Calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[1].Arguments.mid(1), (QVariantList{false, true})); // for good, replacing
    EXPECT_EQ(calls[2].Arguments.value(1).toString(), "replace");
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(time->time(), QTime(21, 5));
    EXPECT_TRUE(next->isVisible());
    const QString nextRun =
        QLocale().toString(QDateTime::fromMSecsSinceEpoch(NextElapse / 1000), QLocale::ShortFormat);
    EXPECT_EQ(next->text(), "Next run: " + nextRun);
    shownData << nextRun;

    time->setTime(QTime(6, 0));
    apply->click();
    ASSERT_TRUE(Answered(dialog));
    EXPECT_THAT(Unit(DailyTimerName), HasSubstr("\nOnCalendar=*-*-* 06:00:00\n"));
    EXPECT_EQ(manager.Members().mid(8, 3),
              QStringList({"Reload", "EnableUnitFiles(tarvelin-daily.timer)",
                           "RestartUnit(tarvelin-daily.timer)"}));

    on->setChecked(false);
    apply->click();
    ASSERT_TRUE(Answered(dialog));
    EXPECT_EQ(manager.Members().mid(16),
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
    TUserManager manager;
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
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    fs::create_directories(UnitFolder());
    const std::string own = "[Timer]\nOnCalendar=*-*-* 01:00:00\n";
    std::ofstream(UnitFolder() / DailyTimerName) << own;
    const TDailySchedule schedule(QString::fromStdString(Program()));
    EXPECT_EQ(schedule.TurnOn(QTime(3, 0)),
              Tr(TText::ScheduleNotOurs)
                  .arg(QString::fromStdString((UnitFolder() / DailyTimerName).string())));
    EXPECT_EQ(schedule.State().Condition, TScheduleCondition::Foreign);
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
    ASSERT_TRUE(Answered(dialog));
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

// By keyboard alone: Tab reaches every control the dialog shows, in the order they stand, and
// comes round again; Alt and a button's letter presses it; Escape closes the dialog. Without a
// user manager the units to copy show whole at the dialog's opening size.
TEST_F(Schedule, TheDialogIsUsedByKeyboardAndItsUnitsShowWhole) {
    struct TCase {
        const char* name;
        bool managed;
        QStringList order;
        const char* pressed;
    };
    const TCase cases[] = {
        {"with a user manager",
         true,
         {"ScheduleOn", "ScheduleTime", "ApplyButton", "CloseButton"},
         "ApplyButton"},
        {"without one",
         false,
         {"ScheduleTime", "UnitTexts", "CopyButton", "CloseButton"},
         "CopyButton"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TUserManager> manager;
        if (c.managed) {
            manager.emplace();
            ASSERT_TRUE(manager->Owned());
        }
        TScheduleDialog dialog(nullptr, TDailySchedule(QString::fromStdString(Program())), true);
        dialog.show();
        ASSERT_TRUE(Answered(dialog));
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QCoreApplication::processEvents(); // the layout of what the answer showed

        auto* units = Find<QPlainTextEdit>(dialog, "UnitTexts");
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(units->isVisible(), !c.managed);
        if (units->isVisible()) {
            EXPECT_FALSE(units->horizontalScrollBar()->isVisible());
            EXPECT_EQ(units->horizontalScrollBar()->maximum(), 0);
        }

        // The time box's Tab goes from its hours to its minutes first.
        Find<QWidget>(dialog, c.order.front().toLatin1())->setFocus();
        QStringList reached = {QApplication::focusWidget()->objectName()};
        for (int press = 0; press < 3 * c.order.size() && reached.size() <= c.order.size();
             ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget()->objectName() != reached.last()) {
                reached << QApplication::focusWidget()->objectName();
            }
        }
        EXPECT_EQ(reached.join(' ').toStdString(),
                  (c.order + QStringList{c.order.front()}).join(' ').toStdString());

        QList<QKeySequence> letters;
        for (const char* name : {"ScheduleOn", "ApplyButton", "RepairButton", "RemoveButton",
                                 "CopyButton", "CloseButton"}) {
            const QKeySequence letter =
                QKeySequence::mnemonic(Find<QAbstractButton>(dialog, name)->text());
            EXPECT_FALSE(letter.isEmpty() || letters.contains(letter)) << name;
            letters << letter;
        }
        auto* pressed = Find<QAbstractButton>(dialog, c.pressed);
        QSignalSpy clicked(pressed, &QAbstractButton::clicked);
        const QKeySequence letter = QKeySequence::mnemonic(pressed->text());
        ASSERT_FALSE(letter.isEmpty());
        QTest::keyClick(QApplication::focusWidget(), letter[0].key(),
                        letter[0].keyboardModifiers());
        EXPECT_TRUE(clicked.wait(5000)); // shown pressed for a moment first
        if (c.managed) {
            ASSERT_TRUE(Answered(dialog)); // what Apply asked, before the dialog goes
        } else {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), units->toPlainText());
        }

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// Without saved data a daily run could only fail: the dialog says so and offers nothing, both
// when opened from the menu with the box unticked and with nothing saved.
TEST_F(Schedule, WithoutSavedDataItSaysSoAndOffersNothing) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    for (const bool ticked : {false, true}) {
        const std::unique_ptr<TFormMain> form = Start();
        Widgets(*form).SaveDataCheckBox->setChecked(ticked);
        Widgets(*form).ToolsMenu->aboutToShow();
        ASSERT_TRUE(Widgets(*form).ScheduleAction->isEnabled());
        Widgets(*form).ScheduleAction->trigger();
        auto* dialog = form->findChild<TScheduleDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(Answered(*dialog));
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
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    TSavedSettings::Save(ConfFile(), "AG5R", "secret",
                         QString::fromStdString(programs.Path().string()));
    const std::unique_ptr<TFormMain> form = Start();
    ASSERT_TRUE(Widgets(*form).SaveDataCheckBox->isChecked());
    Widgets(*form).ScheduleAction->trigger();
    auto* dialog = form->findChild<TScheduleDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Answered(*dialog));
    EXPECT_FALSE(Find<QLabel>(*dialog, "ScheduleNote")->isVisible());
    EXPECT_TRUE(Find<QCheckBox>(*dialog, "ScheduleOn")->isEnabled());
    dialog->close();
}

// What the dialog shows is what the manager reports and what the program it starts is: on only
// when the manager runs our timer from our file and the program is there; each broken schedule
// as such, with the way out it allows.
TEST_F(Schedule, TheDialogShowsWhatTheManagerReports) {
    struct TCase {
        const char* name;
        std::function<void(TUserManager&, const fs::path& program)> breakIt;
        TScheduleCondition condition;
        TText said;
    };
    const auto rewrite = [](const char* unit, const std::string& text) {
        std::ofstream(UnitFolder() / unit, std::ios::trunc) << text;
    };
    const std::vector<TCase> cases = {
        {"as turned on", [](TUserManager&, const fs::path&) {}, TScheduleCondition::On,
         TText::ScheduleNext},
        {"disabled and stopped by hand",
         [](TUserManager& manager, const fs::path&) { manager.Set(false, false); },
         TScheduleCondition::HalfMade, TText::ScheduleHalfMade},
        {"enabled but not started",
         [](TUserManager& manager, const fs::path&) { manager.Set(true, false); },
         TScheduleCondition::HalfMade, TText::ScheduleHalfMade},
        {"the service file gone",
         [](TUserManager&, const fs::path&) { fs::remove(UnitFolder() / DailyServiceName); },
         TScheduleCondition::HalfMade, TText::ScheduleHalfMade},
        {"read by the manager from another folder",
         [](TUserManager& manager, const fs::path&) {
             manager.Set(true, true, "/etc/systemd/user/tarvelin-daily.timer");
         },
         TScheduleCondition::HalfMade, TText::ScheduleHalfMade},
        {"the program moved away",
         [](TUserManager&, const fs::path& program) { fs::remove(program); },
         TScheduleCondition::ProgramMissing, TText::ScheduleProgramMissing},
        {"the timer made the user's by taking the mark out",
         [&rewrite](TUserManager&, const fs::path&) {
             const std::string ours = Unit(DailyTimerName);
             rewrite(DailyTimerName, ours.substr(ours.find('\n') + 1));
         },
         TScheduleCondition::Foreign, TText::ScheduleNotOurs},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveUnits();
        TUserManager manager;
        ASSERT_TRUE(manager.Owned());
        const QString program = QString::fromStdString(Program());
        ASSERT_EQ(TDailySchedule(program).TurnOn(QTime(4, 40)), "");
        c.breakIt(manager, program.toStdString());

        const TScheduleState state = TDailySchedule(program).State();
        EXPECT_EQ(state.Condition, c.condition);
        TScheduleDialog dialog(nullptr, TDailySchedule(program), true);
        dialog.show();
        ASSERT_TRUE(Answered(dialog));
        const bool broken = c.condition == TScheduleCondition::HalfMade ||
                            c.condition == TScheduleCondition::ProgramMissing;
        EXPECT_EQ(Find<QCheckBox>(dialog, "ScheduleOn")->isChecked(),
                  c.condition == TScheduleCondition::On);
        EXPECT_EQ(Find<QCheckBox>(dialog, "ScheduleOn")->isEnabled(),
                  !broken && c.condition != TScheduleCondition::Foreign);
        EXPECT_EQ(Find<QLabel>(dialog, "NextRun")->isVisible(),
                  c.condition == TScheduleCondition::On);
        EXPECT_EQ(Find<QPushButton>(dialog, "RepairButton")->isVisible(), broken);
        EXPECT_EQ(Find<QPushButton>(dialog, "RemoveButton")->isVisible(),
                  c.condition != TScheduleCondition::On);
        const QString problem = Find<QLabel>(dialog, "ScheduleProblem")->text();
        if (c.condition == TScheduleCondition::On) {
            EXPECT_FALSE(Find<QLabel>(dialog, "ScheduleProblem")->isVisible())
                << problem.toStdString();
        } else {
            const QString named =
                c.condition == TScheduleCondition::Foreign
                    ? QString::fromStdString((UnitFolder() / DailyTimerName).string())
                    : program;
            EXPECT_EQ(problem, Tr(c.said).arg(named));
        }
        // A timer that is the user's is not read for a time.
        EXPECT_EQ(Find<QTimeEdit>(dialog, "ScheduleTime")->time(),
                  c.condition == TScheduleCondition::Foreign ? QTime(2, 30) : QTime(4, 40));
        shownData << program << QString::fromStdString((UnitFolder() / DailyTimerName).string());
    }
    shownData << QLocale().toString(QDateTime::fromMSecsSinceEpoch(NextElapse / 1000),
                                    QLocale::ShortFormat);
}

// Repair over a schedule whose program is gone points it at this program and starts it again;
// Remove over a timer the user made their own takes away only the service Tarvelin wrote, and
// neither stops nor disables the user's timer.
TEST_F(Schedule, RepairAndRemoveTouchOnlyWhatIsOurs) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    const std::string gone = Program("old/tarvelin");
    const std::string program = Program("new/tarvelin");
    ASSERT_EQ(TDailySchedule(QString::fromStdString(gone)).TurnOn(QTime(1, 15)), "");
    fs::remove(gone);
    {
        TScheduleDialog dialog(nullptr, TDailySchedule(QString::fromStdString(program)), true);
        dialog.show();
        ASSERT_TRUE(Answered(dialog));
        Find<QPushButton>(dialog, "RepairButton")->click();
        ASSERT_TRUE(Answered(dialog));
        EXPECT_TRUE(Find<QCheckBox>(dialog, "ScheduleOn")->isChecked());
        EXPECT_FALSE(Find<QPushButton>(dialog, "RepairButton")->isVisible());
        EXPECT_EQ(Find<QTimeEdit>(dialog, "ScheduleTime")->time(), QTime(1, 15));
    }
    EXPECT_EQ(TDailySchedule(QString::fromStdString(program)).State().Program,
              QString::fromStdString(program));
    EXPECT_THAT(Unit(DailyTimerName), HasSubstr("\nOnCalendar=*-*-* 01:15:00\n"));

    const std::string mine = "[Timer]\nOnCalendar=*-*-* 01:15:00\n";
    std::ofstream(UnitFolder() / DailyTimerName, std::ios::trunc) << mine;
    const std::size_t before = manager.Calls().size();
    {
        TScheduleDialog dialog(nullptr, TDailySchedule(QString::fromStdString(program)), true);
        dialog.show();
        ASSERT_TRUE(Answered(dialog));
        Find<QPushButton>(dialog, "RemoveButton")->click();
        ASSERT_TRUE(Answered(dialog));
        EXPECT_FALSE(Find<QPushButton>(dialog, "RemoveButton")->isVisible());
    }
    EXPECT_EQ(Unit(DailyTimerName), mine);
    EXPECT_FALSE(fs::exists(UnitFolder() / DailyServiceName));
    EXPECT_EQ(manager.Members().mid(static_cast<qsizetype>(before)), QStringList({"Reload"}));
    shownData << QString::fromStdString(program)
              << QString::fromStdString((UnitFolder() / DailyTimerName).string());
}

// The uninstaller's `tarvelin --uninstall` takes the daily run only when it starts the copy
// being removed, and the kept wait of the account that copy saved; cards stay.
TEST_F(Schedule, TheUninstallerTakesOnlyWhatItsCopyKeeps) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    const fs::path cards = programs.Path() / "cards";
    fs::create_directories(cards);
    std::ofstream(cards / "AG5R_20240101_1200_20M_FT8.jpg") << "card";
    const auto copy = [this](const char* folder) {
        fs::create_directories(programs.Path() / folder);
        const fs::path program = programs.Path() / folder / "tarvelin";
        fs::copy_file(TARVELIN_PROGRAM, program);
        return QString::fromStdString(program.string());
    };
    const QString portable = copy("portable");
    const QString installed = copy("installed");
    // A second account, whose password the uninstaller cannot name itself.
    const fs::path secondCards = programs.Path() / "second cards";
    fs::create_directories(secondCards);
    const QString conf =
        QString::fromStdString((programs.Path() / "installed" / "config.ini").string());
    {
        tarvelin::TIniFile ini(conf.toStdString());
        ini.WriteString("eQSL_User", "User", "AG5R");
        ini.WriteString("Preferences", "Path", cards.string());
        ini.WriteString("eQSL_User2", "User", "EA1XYZ");
        ini.WriteString("eQSL_User2", "Path", secondCards.string());
    }
    const TPasswordStore secondPassword(conf + "#eQSL_User2");
    ASSERT_TRUE(secondPassword.Write("second").Succeeded());
    const auto uninstall = [&installed] {
        QProcess process;
        process.start(installed, {"--uninstall"});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.readAllStandardError(), "");
        return process.exitCode();
    };

    ASSERT_EQ(TDailySchedule(portable).TurnOn(QTime(3, 0)), "");
    std::ofstream(cards / "eqsl-wait-AG5R.txt") << "2034567890\n";
    std::ofstream(secondCards / "eqsl-wait-EA1XYZ.txt") << "2034567890\n";
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(TDailySchedule(portable).State().Condition, TScheduleCondition::On);
    EXPECT_FALSE(fs::exists(cards / "eqsl-wait-AG5R.txt"));
    EXPECT_FALSE(fs::exists(secondCards / "eqsl-wait-EA1XYZ.txt"));
    EXPECT_EQ(secondPassword.Lookup().State, TPasswordStore::TResult::Missing);

    ASSERT_EQ(TDailySchedule(installed).TurnOn(QTime(3, 0)), "");
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(TDailySchedule(installed).State().Condition, TScheduleCondition::Off);
    EXPECT_FALSE(fs::exists(UnitFolder() / DailyServiceName));
    EXPECT_TRUE(fs::exists(cards / "AG5R_20240101_1200_20M_FT8.jpg"));
}

// A manager that does not answer leaves the window free: the dialog opens at once, says it is
// asking and offers nothing until the answer, which comes when the call gives up.
TEST_F(Schedule, ASlowManagerDoesNotFreezeTheWindow) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    const QString program = QString::fromStdString(Program());
    ASSERT_EQ(TDailySchedule(program).TurnOn(QTime(3, 0)), "");
    manager.SetSilent(true);
    QElapsedTimer opening;
    opening.start();
    TScheduleDialog dialog(nullptr, TDailySchedule(program), true);
    dialog.show();
    QSignalSpy answered(&dialog, &TScheduleDialog::Answered);
    QTest::qWait(300);
    // The manager's call waits ten seconds before it gives up.
    EXPECT_LT(opening.elapsed(), 5000);
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_EQ(Find<QLabel>(dialog, "ScheduleProblem")->text(), Tr(TText::ScheduleAsking));
    EXPECT_FALSE(Find<QPushButton>(dialog, "ApplyButton")->isEnabled());
    EXPECT_FALSE(Find<QTimeEdit>(dialog, "ScheduleTime")->isEnabled());
    ASSERT_TRUE(answered.wait(30000));
    EXPECT_EQ(Find<QLabel>(dialog, "ScheduleProblem")->text(), Tr(TText::ScheduleHalfMade));
    shownData << program;
}

// A relative XDG_CONFIG_HOME is invalid and stands for ~/.config, for the unit folder as for the
// settings and for systemd.
TEST_F(Schedule, ARelativeConfigHomeStandsForTheDefault) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    const fs::path folder = UnitFolder();
    ASSERT_EQ(folder, fs::path(qEnvironmentVariable("HOME").toStdString()) / ".config" / "systemd" /
                          "user");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "relative");
    const QString turnedOn = TDailySchedule(QString::fromStdString(Program())).TurnOn(QTime(3, 0));
    qputenv("XDG_CONFIG_HOME", configHome);
    EXPECT_EQ(turnedOn, "");
    EXPECT_TRUE(fs::exists(folder / DailyTimerName));
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}
