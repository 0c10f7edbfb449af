// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace tarvelin {

// What the system's scheduler does with the daily run, as the scheduler itself reports it.
enum class TScheduleCondition {
    Off,            // nothing of Tarvelin's is there
    On,             // the scheduler starts the run every day, and the program it starts is there
    HalfMade,       // some of it is there, but the scheduler would not start it
    ProgramMissing, // the scheduler would start a program that is no longer there
    Foreign,        // a timer or task under Tarvelin's name that the user made
};

struct TScheduleState {
    TScheduleCondition Condition = TScheduleCondition::Off;
    // The time it starts at, when Tarvelin's own files or task say one.
    QTime At;
    // As the system's scheduler reports it; nothing when it reports none.
    std::optional<QDateTime> NextRun;
    // The program it starts, as the scheduler was told.
    QString Program;
    // The file or task under Tarvelin's name that is the user's, for Foreign.
    QString Foreign;
    // Whether some part is Tarvelin's and can be removed.
    bool Removable = false;

    bool On() const { return Condition == TScheduleCondition::On; }
};

// The daily run in the system's own scheduler: a systemd user timer on Linux, a Task Scheduler
// task on Windows. Only what Tarvelin made itself is changed or removed. Every call may wait for
// the scheduler (up to seconds when it is stuck); the window calls them off its own thread.
class TDailySchedule {
  public:
    // program: the absolute path of the program the schedule starts.
    explicit TDailySchedule(QString program) : program_(std::move(program)) {}

    // Whether the scheduler answers; where it does not, the set-up can only be done by hand.
    bool Reachable() const;
    TScheduleState State() const;
    // Empty when done, else why not, as the user reads it. Turning on over a half-made or broken
    // schedule of Tarvelin's repairs it.
    QString TurnOn(QTime at) const;
    QString TurnOff() const;
    // Removes the daily run only when it starts this program: for the uninstaller, which must
    // not take away the run of another copy.
    QString TurnOffIfItStartsThisProgram() const;
    // The set-up by hand, where the scheduler does not answer: texts to copy and where they go;
    // empty where the system offers none.
    QString ManualSetUp(QTime at) const;

  private:
    QString program_;
};

} // namespace tarvelin
