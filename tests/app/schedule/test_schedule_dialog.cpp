// SPDX-License-Identifier: GPL-3.0-or-later
// The daily run from the window: the dialog over real unit files and the stand-in for systemd's
// user manager (schedule_fixture.h).
#include "app/i18n/window_texts.h"
#include "app/schedule/daily_schedule.h"
#include "app/schedule/schedule_dialog.h"
#include "app/schedule/systemd_units.h"
#include "app/settings/saved_settings.h"
#include "schedule_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>

using namespace tarvelin::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;
using namespace tarvelin;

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
