// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/schedule_dialog.h"

#include "i18n/window_texts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Late in the night, when a run disturbs nobody and eQSL is quiet.
const QTime FirstOfferedTime(2, 30);

} // namespace

TScheduleDialog::TScheduleDialog(QWidget* parent, TDailySchedule schedule, bool savedData)
    : QDialog(parent), schedule_(std::move(schedule)), savedData_(savedData),
      reachable_(schedule_.Reachable()), note_(new QLabel(this)), on_(new QCheckBox(this)),
      time_(new QTimeEdit(this)), next_(new QLabel(this)), problem_(new QLabel(this)),
      units_(new QPlainTextEdit(this)), copy_(new QPushButton(this)),
      apply_(new QPushButton(this)) {
    setWindowTitle(Tr(TText::ScheduleCaption));
    note_->setObjectName("ScheduleNote");
    note_->setWordWrap(true);
    on_->setObjectName("ScheduleOn");
    on_->setText(Tr(TText::ScheduleOn));
    time_->setObjectName("ScheduleTime");
    time_->setDisplayFormat("HH:mm");
    time_->setAccessibleName(Tr(TText::ScheduleOn));
    next_->setObjectName("NextRun");
    problem_->setObjectName("ScheduleProblem");
    problem_->setWordWrap(true);
    units_->setObjectName("UnitTexts");
    units_->setReadOnly(true);
    units_->setLineWrapMode(QPlainTextEdit::NoWrap);
    copy_->setObjectName("CopyButton");
    copy_->setText(Tr(TText::ScheduleCopy));
    apply_->setObjectName("ApplyButton");
    apply_->setText(Tr(TText::ScheduleApply));
    auto* close = new QPushButton(Tr(TText::ScheduleClose), this);
    close->setObjectName("CloseButton");

    auto* when = new QHBoxLayout;
    when->addWidget(on_);
    when->addWidget(time_);
    when->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy_);
    buttons->addStretch();
    buttons->addWidget(apply_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note_);
    layout->addLayout(when);
    layout->addWidget(next_);
    layout->addWidget(problem_);
    layout->addWidget(units_);
    layout->addLayout(buttons);

    connect(apply_, &QPushButton::clicked, this, &TScheduleDialog::OnApplyClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(units_->toPlainText()); });
    connect(time_, &QTimeEdit::timeChanged, this, [this] {
        if (!reachable_) {
            ShowManualSetUp();
        }
    });
    problem_->hide();
    Refresh();
}

void TScheduleDialog::Refresh() {
    const TScheduleState state = reachable_ ? schedule_.State() : TScheduleState{};
    on_->setChecked(state.On);
    time_->setTime(state.On ? state.At : FirstOfferedTime);
    // Without saved data a daily run could only fail: it is not offered, but one that is on may
    // still be turned off.
    const bool offered = reachable_ && (savedData_ || state.On);
    on_->setVisible(reachable_);
    on_->setEnabled(offered);
    time_->setEnabled(offered || !reachable_);
    apply_->setVisible(reachable_);
    apply_->setEnabled(offered);
    units_->setVisible(!reachable_);
    copy_->setVisible(!reachable_);
    note_->setVisible(!savedData_ || !reachable_);
    note_->setText(!savedData_ ? Tr(TText::ScheduleNeedsSavedData)
                               : Tr(TText::ScheduleUnreachable));
    next_->setVisible(state.On);
    next_->setText(
        state.NextRun
            ? Tr(TText::ScheduleNext).arg(QLocale().toString(*state.NextRun, QLocale::ShortFormat))
            : Tr(TText::ScheduleNoNext));
    if (!reachable_) {
        ShowManualSetUp();
    }
}

void TScheduleDialog::ShowManualSetUp() {
    units_->setPlainText(schedule_.ManualSetUp(time_->time()));
}

void TScheduleDialog::OnApplyClicked() {
    if (on_->isChecked() && !savedData_) {
        return;
    }
    const QString problem =
        on_->isChecked() ? schedule_.TurnOn(time_->time()) : schedule_.TurnOff();
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    Refresh();
}
