// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/schedule/schedule_dialog.h"

#include "app/desktop/mnemonics.h"
#include "app/i18n/window_texts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <thread>

namespace tarvelin {

namespace {

// Late in the night, when a run disturbs nobody and eQSL is quiet.
const QTime FirstOfferedTime(2, 30);

} // namespace

// Hands the scheduler's answer to the dialog, if it is still there.
class TScheduleDialog::TRelay : public QObject {
  public:
    explicit TRelay(TScheduleDialog* dialog) : Dialog(dialog) {}
    QPointer<TScheduleDialog> Dialog;
};

TScheduleDialog::TScheduleDialog(QWidget* parent, TDailySchedule schedule, bool savedData)
    : QDialog(parent), schedule_(std::move(schedule)), savedData_(savedData),
      note_(new QLabel(this)), on_(new QCheckBox(this)), time_(new QTimeEdit(this)),
      next_(new QLabel(this)), problem_(new QLabel(this)), units_(new QPlainTextEdit(this)),
      copy_(new QPushButton(this)), repair_(new QPushButton(this)), remove_(new QPushButton(this)),
      apply_(new QPushButton(this)) {
    setWindowTitle(Tr(TText::ScheduleCaption));
    note_->setObjectName("ScheduleNote");
    note_->setWordWrap(true);
    on_->setObjectName("ScheduleOn");
    on_->setText(Tr(TText::ScheduleOn));
    time_->setObjectName("ScheduleTime");
    time_->setDisplayFormat("HH:mm");
    time_->setAccessibleName(Tr(TText::ScheduleOn));
    time_->setTime(FirstOfferedTime);
    next_->setObjectName("NextRun");
    problem_->setObjectName("ScheduleProblem");
    problem_->setWordWrap(true);
    units_->setObjectName("UnitTexts");
    units_->setReadOnly(true);
    units_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Read by keyboard too: the arrows move through the lines, Shift selects what to copy.
    units_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    copy_->setObjectName("CopyButton");
    copy_->setText(Tr(TText::ScheduleCopy));
    repair_->setObjectName("RepairButton");
    repair_->setText(Tr(TText::ScheduleRepair));
    remove_->setObjectName("RemoveButton");
    remove_->setText(Tr(TText::ScheduleRemove));
    apply_->setObjectName("ApplyButton");
    apply_->setText(Tr(TText::ScheduleApply));
    auto* close = new QPushButton(Tr(TText::ScheduleClose), this);
    close->setObjectName("CloseButton");
    // Escape closes the dialog too, so Close takes a letter last.
    SetMnemonics({on_, apply_, repair_, remove_, copy_, close});

    auto* when = new QHBoxLayout;
    when->addWidget(on_);
    when->addWidget(time_);
    when->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy_);
    buttons->addStretch();
    buttons->addWidget(repair_);
    buttons->addWidget(remove_);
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
    connect(repair_, &QPushButton::clicked, this, [this] {
        const QTime at = time_->time();
        Ask([at](const TDailySchedule& asked) { return asked.TurnOn(at); });
    });
    connect(remove_, &QPushButton::clicked, this,
            [this] { Ask([](const TDailySchedule& asked) { return asked.TurnOff(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(units_->toPlainText()); });
    connect(time_, &QTimeEdit::timeChanged, this, [this] {
        if (!reachable_ && !asking_) {
            ShowManualSetUp();
        }
    });
    for (QWidget* shownOnAnswer : std::initializer_list<QWidget*>{note_, on_, next_, units_, copy_,
                                                                  repair_, remove_, apply_}) {
        shownOnAnswer->hide();
    }
    Ask(nullptr);
}

void TScheduleDialog::Ask(std::function<QString(const TDailySchedule&)> change) {
    if (asking_) {
        return;
    }
    asking_ = true;
    for (QWidget* control : std::initializer_list<QWidget*>{on_, time_, repair_, remove_, apply_}) {
        control->setEnabled(false);
    }
    problem_->setText(Tr(TText::ScheduleAsking));
    problem_->show();
    // The answer comes back through an object of the window's thread that lives until it has
    // handed the answer over, so that a dialog closed while the scheduler is slow leaves the
    // thread nothing of its own to touch.
    auto* relay = new TRelay(this);
    std::thread([schedule = schedule_, change = std::move(change), relay] {
        TAnswer answer;
        answer.Reachable = schedule.Reachable();
        if (answer.Reachable) {
            if (change) {
                answer.Problem = change(schedule);
            }
            answer.State = schedule.State();
        }
        QMetaObject::invokeMethod(
            relay,
            [relay, answer] {
                if (relay->Dialog) {
                    relay->Dialog->Show(answer);
                }
                relay->deleteLater();
            },
            Qt::QueuedConnection);
    }).detach();
}

void TScheduleDialog::Show(const TAnswer& answer) {
    asking_ = false;
    reachable_ = answer.Reachable;
    const TScheduleState& state = answer.State;
    const bool broken = state.Condition == TScheduleCondition::HalfMade ||
                        state.Condition == TScheduleCondition::ProgramMissing;
    const bool foreign = state.Condition == TScheduleCondition::Foreign;
    on_->setChecked(state.On());
    if (state.At.isValid()) {
        time_->setTime(state.At);
    }
    // Without saved data a daily run could only fail: it is not offered, but one that is on may
    // still be turned off.
    const bool offered = reachable_ && !foreign && !broken && (savedData_ || state.On());
    on_->setVisible(reachable_);
    on_->setEnabled(offered);
    time_->setEnabled(offered || !reachable_ || (broken && savedData_));
    apply_->setVisible(reachable_ && !broken);
    apply_->setEnabled(offered);
    repair_->setVisible(reachable_ && broken);
    repair_->setEnabled(savedData_);
    remove_->setVisible(reachable_ && (broken || foreign) && state.Removable);
    remove_->setEnabled(true);
    units_->setVisible(!reachable_);
    copy_->setVisible(!reachable_);
    note_->setVisible(!savedData_ || !reachable_);
    note_->setText(!savedData_ ? Tr(TText::ScheduleNeedsSavedData)
                               : Tr(TText::ScheduleUnreachable));
    next_->setVisible(state.On());
    next_->setText(
        state.NextRun
            ? Tr(TText::ScheduleNext).arg(QLocale().toString(*state.NextRun, QLocale::ShortFormat))
            : Tr(TText::ScheduleNoNext));
    QStringList problems;
    if (!answer.Problem.isEmpty()) {
        problems << answer.Problem;
    }
    switch (state.Condition) {
    case TScheduleCondition::HalfMade:
        problems << Tr(TText::ScheduleHalfMade);
        break;
    case TScheduleCondition::ProgramMissing:
        problems << Tr(TText::ScheduleProgramMissing).arg(state.Program);
        break;
    case TScheduleCondition::Foreign:
        problems << Tr(TText::ScheduleNotOurs).arg(state.Foreign);
        break;
    case TScheduleCondition::Off:
    case TScheduleCondition::On:
        break;
    }
    problem_->setText(problems.join('\n'));
    problem_->setVisible(!problems.isEmpty());
    if (!reachable_) {
        ShowManualSetUp();
        FitUnitTexts();
    }
    emit Answered();
}

void TScheduleDialog::ShowManualSetUp() {
    units_->setPlainText(schedule_.ManualSetUp(time_->time()));
}

// The unit texts are copied into files: a line cut off at the edge could be copied short, so the
// dialog widens until the longest shows whole, as far as the screen allows. It never narrows: the
// user may have widened it.
void TScheduleDialog::FitUnitTexts() {
    const QFontMetrics metrics(units_->font());
    int longest = 0;
    for (const QString& line : units_->toPlainText().split('\n')) {
        longest = std::max(longest, metrics.horizontalAdvance(line));
    }
    // Around the text: the document's margin on both sides and the cursor at the line's end, the
    // frame, a vertical scroll bar for the lines below, and the dialog's own margins. One more
    // pixel for the text's fractional width.
    const QMargins margins = layout()->contentsMargins();
    const int around = 2 * static_cast<int>(std::ceil(units_->document()->documentMargin())) +
                       units_->cursorWidth() + 2 * units_->frameWidth() +
                       units_->verticalScrollBar()->sizeHint().width() + margins.left() +
                       margins.right() + 1;
    const int decoration = frameGeometry().width() - width();
    const int screenWidth = screen()->availableGeometry().width() - decoration;
    const int wanted = std::min(longest + around, screenWidth);
    if (wanted > width()) {
        resize(wanted, height());
    }
}

void TScheduleDialog::OnApplyClicked() {
    if (!on_->isChecked()) {
        Ask([](const TDailySchedule& schedule) { return schedule.TurnOff(); });
    } else if (savedData_) {
        const QTime at = time_->time();
        Ask([at](const TDailySchedule& schedule) { return schedule.TurnOn(at); });
    }
}

} // namespace tarvelin
