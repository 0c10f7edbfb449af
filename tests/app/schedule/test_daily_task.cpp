// SPDX-License-Identifier: GPL-3.0-or-later
// The daily run's Task Scheduler task, as Tarvelin defines it before registering it: checked on
// every system, since Wine's scheduler keeps only part of what Windows' does.
#include "app/schedule/daily_task.h"

#include <gtest/gtest.h>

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
