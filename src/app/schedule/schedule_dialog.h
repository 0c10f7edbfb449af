// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/schedule/daily_schedule.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace tarvelin {

// Turns the daily run on or off and sets its time; shows what the system's scheduler reports:
// on with its next run, off, or a half-made or broken schedule with a way to repair or remove
// it. Without saved data there is nothing a run could start from, and where no scheduler answers
// the dialog offers the set-up to copy instead. The scheduler is asked off the window's thread.
class TScheduleDialog : public QDialog {
    Q_OBJECT

  public:
    // savedData: the call sign, folder and password are saved and stay so.
    TScheduleDialog(QWidget* parent, TDailySchedule schedule, bool savedData);

  signals:
    // The scheduler answered and the dialog shows its answer.
    void Answered();

  private:
    class TRelay;
    struct TAnswer {
        bool Reachable = false;
        TScheduleState State;
        QString Problem;
    };
    // change runs before the state is read; both run on a thread of their own.
    void Ask(std::function<QString(const TDailySchedule&)> change);
    void Show(const TAnswer& answer);
    void OnApplyClicked();
    void ShowManualSetUp();
    void FitUnitTexts();

    TDailySchedule schedule_;
    bool savedData_;
    bool reachable_ = false;
    bool asking_ = false;
    QLabel* note_;
    QCheckBox* on_;
    QTimeEdit* time_;
    QLabel* next_;
    QLabel* problem_;
    QPlainTextEdit* units_;
    QPushButton* copy_;
    QPushButton* repair_;
    QPushButton* remove_;
    QPushButton* apply_;
};

} // namespace tarvelin
