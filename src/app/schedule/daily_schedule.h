// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

// Whether the system starts `tarvelin --download` every day, and when.
struct TScheduleState {
    bool On = false;
    QTime At;
    // As the system's scheduler reports it; nothing when it reports none.
    std::optional<QDateTime> NextRun;
};

// The daily run in the system's own scheduler: a systemd user timer on Linux, a Task Scheduler
// task on Windows. Only what Tarvelin made itself is changed or removed.
class TDailySchedule {
  public:
    // program: the absolute path of the program the schedule starts.
    explicit TDailySchedule(QString program) : program_(std::move(program)) {}

    // Whether the scheduler answers; where it does not, the set-up can only be done by hand.
    bool Reachable() const;
    TScheduleState State() const;
    // Empty when done, else why not, as the user reads it.
    QString TurnOn(QTime at) const;
    QString TurnOff() const;
    // The set-up by hand, where the scheduler does not answer: texts to copy and where they go;
    // empty where the system offers none.
    QString ManualSetUp(QTime at) const;

  private:
    QString program_;
};
