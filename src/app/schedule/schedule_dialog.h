// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "schedule/daily_schedule.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

// Turns the daily run on or off and sets its time; shows the next run as the system plans it.
// Without saved data there is nothing a run could start from, and where no scheduler answers the
// dialog offers the set-up to copy instead.
class TScheduleDialog : public QDialog {
    Q_OBJECT

  public:
    // savedData: the call sign, folder and password are saved and stay so.
    TScheduleDialog(QWidget* parent, TDailySchedule schedule, bool savedData);

  private:
    void Refresh();
    void OnApplyClicked();
    void ShowManualSetUp();

    TDailySchedule schedule_;
    bool savedData_;
    bool reachable_;
    QLabel* note_;
    QCheckBox* on_;
    QTimeEdit* time_;
    QLabel* next_;
    QLabel* problem_;
    QPlainTextEdit* units_;
    QPushButton* copy_;
    QPushButton* apply_;
};
