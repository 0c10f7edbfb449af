// SPDX-License-Identifier: GPL-3.0-or-later
// The daily run's Task Scheduler task, as Tarvelin defines it before registering it: checked on
// every system, since Wine's scheduler keeps only part of what Windows' does.
#include "app/schedule/daily_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvelin;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline void PrintTo(TScheduleCondition condition, std::ostream* out) {
    constexpr const char* Names[] = {"Off", "On", "HalfMade", "ProgramMissing", "Foreign"};
    *out << Names[static_cast<int>(condition)];
}

TEST(DailyTask, StartsTheProgramWithDownloadEveryDayAtTheTime) {
    struct Case {
        QString program;
        QString quoted;
        QString folder;
    };
    for (const Case& c : {
             Case{"C:/Users/Jos\u00e9 P\u00e9rez/AppData/Local/Programs/Tarvelin/tarvelin.exe",
                  "\"C:\\Users\\Jos\u00e9 "
                  "P\u00e9rez\\AppData\\Local\\Programs\\Tarvelin\\tarvelin.exe\"",
                  "C:\\Users\\Jos\u00e9 P\u00e9rez\\AppData\\Local\\Programs\\Tarvelin"},
             Case{"D:\\QSL\\tarvelin.exe", "\"D:\\QSL\\tarvelin.exe\"", "D:\\QSL"},
         }) {
        const TDailyTask task = DailyTask(c.program, QTime(23, 5), QDate(2026, 12, 18));
        EXPECT_EQ(task.Program, c.quoted);
        EXPECT_EQ(task.WorkingDirectory, c.folder);
        EXPECT_EQ(task.Arguments, "--download");
        EXPECT_EQ(task.StartBoundary, "2026-12-18T23:05:00");
        EXPECT_EQ(task.DaysInterval, 1);
        EXPECT_EQ(task.Author, "Tarvelin");
    }
    const TDailyTask early = DailyTask("C:/T/tarvelin.exe", QTime(0, 0), QDate(2027, 1, 2));
    EXPECT_EQ(early.StartBoundary, "2027-01-02T00:00:00");
}

// A night the computer was off is made up when it is on again, once the network is there; a
// laptop on its battery runs it too; no password is stored for it.
TEST(DailyTask, RunsWhenItCanWithTheNetworkAndOnlyWhileTheUserIsLoggedOn) {
    const TDailyTask task = DailyTask("C:/T/tarvelin.exe", QTime(3, 0), QDate(2026, 12, 18));
    EXPECT_TRUE(task.StartWhenAvailable);
    EXPECT_TRUE(task.RunOnlyIfNetworkAvailable);
    EXPECT_FALSE(task.DisallowStartIfOnBatteries);
    EXPECT_FALSE(task.StopIfGoingOnBatteries);
    EXPECT_TRUE(task.OnlyWhileLoggedOn);
    EXPECT_EQ(DailyTaskName(), "Tarvelin daily download");
}

namespace {

// A program file of that name in dir, as the task would start it.
QString MakeProgram(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    return path;
}

QString WindowsPath(QString path) {
    return path.replace('/', '\\');
}

} // namespace

// What DailyTask defines, as the scheduler hands it back: the run starts the program it was
// defined with, at the time it was defined with, whether the path holds blanks or not.
TEST(DailyTask, ReadBackStartsTheProgramItWasDefinedWith) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QString program;
        TScheduleCondition condition;
    };
    for (const Case& c : {
             Case{MakeProgram(dir, "Tar velin/tarvelin.exe"), TScheduleCondition::On},
             Case{MakeProgram(dir, "QSL/tarvelin.exe"), TScheduleCondition::On},
             Case{dir.filePath("Gone Away/tarvelin.exe"), TScheduleCondition::ProgramMissing},
             Case{dir.filePath("Gone/tarvelin.exe"), TScheduleCondition::ProgramMissing},
         }) {
        SCOPED_TRACE(c.program.toStdString());
        const TDailyTask task = DailyTask(c.program, QTime(2, 30), QDate(2026, 12, 18));
        const TScheduleState state = DailyTaskState({task.StartBoundary, task.Program, true});
        EXPECT_EQ(state.Condition, c.condition);
        EXPECT_EQ(state.Program, WindowsPath(c.program));
        EXPECT_EQ(state.At, QTime(2, 30));
        EXPECT_TRUE(state.Removable);
        EXPECT_FALSE(state.NextRun);
    }
}

// A task of ours that the scheduler would not start, or whose action a user changed in the Task
// Scheduler's window.
TEST(DailyTask, ReadBackOfATaskChangedOrHalfKept) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = WindowsPath(MakeProgram(dir, "Tar velin/tarvelin.exe"));
    const QString boundary = "2026-12-18T23:05:00";
    struct Case {
        const char* what;
        TDailyTaskReadBack task;
        TScheduleCondition condition;
        QString shown;
    };
    for (const Case& c : {
             Case{"a plain path", {boundary, program, true}, TScheduleCondition::On, program},
             Case{"disabled",
                  {boundary, '"' + program + '"', false},
                  TScheduleCondition::HalfMade,
                  program},
             Case{"no trigger",
                  {std::nullopt, '"' + program + '"', true},
                  TScheduleCondition::HalfMade,
                  program},
             Case{"no action", {boundary, std::nullopt, true}, TScheduleCondition::HalfMade, ""},
             Case{"empty quotes", {boundary, "\"\"", true}, TScheduleCondition::HalfMade, ""},
             // Only a pair of quotes encloses the path; one alone names no file there is.
             Case{"an opening quote alone",
                  {boundary, '"' + program, true},
                  TScheduleCondition::ProgramMissing,
                  '"' + program},
         }) {
        SCOPED_TRACE(c.what);
        const TScheduleState state = DailyTaskState(c.task);
        EXPECT_EQ(state.Condition, c.condition);
        EXPECT_EQ(state.Program, c.shown);
        EXPECT_TRUE(state.Removable);
    }
    EXPECT_EQ(DailyTaskState({boundary, program, true}).At, QTime(23, 5));
    EXPECT_EQ(DailyTaskState({"2026-12-18T23:05:00+01:00", program, true}).At, QTime(23, 5));
}

// The uninstaller takes the daily run only when it starts its own copy: the program it was
// started as (Qt's "/" path) against the task's action as DailyTask wrote it, compared as
// Windows compares paths.
TEST(DailyTask, TheTaskStartsThisProgramOnlyWhenItIsTheSameFile) {
    const QString spaced =
        DailyTask("C:\\Program Files\\Tar velin\\tarvelin.exe", QTime(2, 30), QDate(2026, 12, 18))
            .Program;
    const QString plain =
        DailyTask("D:/QSL/tarvelin.exe", QTime(2, 30), QDate(2026, 12, 18)).Program;
    struct Case {
        QString action;
        QString program;
        bool same;
    };
    for (const Case& c : {
             Case{spaced, "C:\\Program Files\\Tar velin\\tarvelin.exe", true},
             Case{spaced, "C:/Program Files/Tar velin/tarvelin.exe", true},
             Case{spaced, "c:/program files/tar velin/TARVELIN.EXE", true},
             Case{spaced, "C:/Program Files/Tar velin/../Tar velin/tarvelin.exe", true},
             Case{spaced, "C:\\other\\tarvelin.exe", false},
             Case{spaced, "C:/Program Files/Tar velin/tarvelin2.exe", false},
             Case{spaced, "C:/Program Files/Tarvelin/tarvelin.exe", false},
             Case{plain, "D:/QSL/tarvelin.exe", true},
             Case{plain, "d:\\qsl\\Tarvelin.exe", true},
             Case{plain, "C:/QSL/tarvelin.exe", false},
             // A path a user typed without quotes into the Task Scheduler's window.
             Case{"C:\\Program Files\\Tar velin\\tarvelin.exe",
                  "C:/Program Files/Tar velin/tarvelin.exe", true},
             Case{"\"C:\\Program Files\\Tar velin\\tarvelin.exe",
                  "C:/Program Files/Tar velin/tarvelin.exe", false},
         }) {
        SCOPED_TRACE(c.action.toStdString() + " / " + c.program.toStdString());
        EXPECT_EQ(TaskStartsProgram(c.action, c.program), c.same);
    }
}
