// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/schedule/daily_schedule.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace tarvelin {

// The Task Scheduler task of the daily run, as Tarvelin defines it: plain values, so that what
// the task holds is checked on every system, and under Wine too, where the scheduler keeps only
// part of it.
struct TDailyTask {
    QString Author;        // tells our task from a user's own under the same name
    QString StartBoundary; // the first start: today at the time, in the computer's own time
    int DaysInterval = 1;
    QString Program;                       // the program's Windows path, quoted
    QString Arguments;                     // what the program is started with
    QString WorkingDirectory;              // the program's folder, as a Windows path
    bool StartWhenAvailable = true;        // a start missed (the computer was off) comes later
    bool RunOnlyIfNetworkAvailable = true; // a night without network is no night's run
    bool DisallowStartIfOnBatteries = false;
    bool StopIfGoingOnBatteries = false;
    bool OnlyWhileLoggedOn = true; // the interactive logon type: no password is stored
};

// The task that starts program (an absolute path, with "/" or "\") every day at at.
TDailyTask DailyTask(const QString& program, QTime at, QDate today);

// The task's name in the Task Scheduler's root folder, and the author that tells our task from a
// user's own under the same name.
QString DailyTaskName();
QString DailyTaskAuthor();

// What the Task Scheduler hands back of a task of ours; a part it does not hold is nothing.
struct TDailyTaskReadBack {
    std::optional<QString> StartBoundary; // the first trigger's
    std::optional<QString> Program;       // the first action's path, quoted or not
    bool Enabled = false;
};

// The daily run's state from our task as the scheduler keeps it: the time and the program it
// starts, and whether it would start. The next start is left to the scheduler to say.
TScheduleState DailyTaskState(const TDailyTaskReadBack& task);

// Whether a task's action path (quoted or not) starts program, compared as Windows compares
// paths: in any case, with either separator.
bool TaskStartsProgram(const QString& actionPath, const QString& program);

} // namespace tarvelin
