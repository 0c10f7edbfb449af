// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run/run_controller.h"

#include "app/desktop/desktop.h"

#include <utility>

namespace tarvelin {

TRunController::TRunController(QObject* parent)
    : QObject(parent), run_(report_, session_, FileFolders().State.toStdString(), clock_, stop_) {}

TRunController::~TRunController() {
    if (worker_.joinable()) {
        stop_.Raise();
        worker_.join();
    }
}

std::optional<TInputFault> TRunController::Start(const TRunSetup& setup, const TRunInputs& inputs) {
    // One run at a time: the run's thread and session are this object's.
    if (IsRunning()) {
        return TInputFault{TMsg::AnotherRun, TEditBox::txtUser};
    }
    // Only a run that can start gets a thread.
    if (std::optional<TInputFault> fault = CheckInputs(inputs)) {
        return fault;
    }
    TEQSLSession next = setup.Session;
    if (next.ServiceRoot == session_.ServiceRoot) {
        next.MyCookie = std::move(session_.MyCookie);
        next.UseJPG = session_.UseJPG;
    }
    session_ = std::move(next);
    MadeStateFolder();
    run_.Pace = setup.Pace;
    run_.WholeInbox = setup.WholeInbox;
    stop_.Reset();
    worker_ = std::thread([this, inputs] {
        std::exception_ptr error;
        try {
            run_.Run(inputs);
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, error] { OnRunEnded(error); }, Qt::QueuedConnection);
    });
    return std::nullopt;
}

void TRunController::Stop() {
    stop_.Raise();
}

// The error reaches its report through the receiver, outside the run's thread.
void TRunController::OnRunEnded(std::exception_ptr error) {
    worker_.join();
    report_.ShowPending();
    emit Finished({report_.TakeFocus(), std::move(error)});
}

void TRunController::TReport::SchedulePending() {
    if (!showScheduled_) {
        showScheduled_ = true;
        QMetaObject::invokeMethod(
            &controller_, [this, batch = batch_] { ShowBatch(batch); }, Qt::QueuedConnection);
    }
}

void TRunController::TReport::Show(const TPending& pending) {
    for (const std::string& card : pending.Cards) {
        emit controller_.NewCard(QString::fromStdString(card));
    }
    if (pending.Status) {
        emit controller_.StatusChanged(QString::fromStdString(*pending.Status));
    }
    if (pending.Progress) {
        emit controller_.ProgressChanged(pending.Progress->Min(), pending.Progress->Max(),
                                         pending.Progress->Position());
    }
    if (pending.TimeLeftChanged) {
        emit controller_.TimeLeftChanged(pending.TimeLeft);
    }
    // Last: the status a failed card belongs to is on the screen before its box.
    if (!pending.Failures.isEmpty()) {
        emit controller_.CardsFailed(pending.Failures);
    }
}

void TRunController::TReport::ShowPending() {
    ShowBatch(std::nullopt);
}

// A batch that a box took along with it is shown with the box, in its place.
void TRunController::TReport::ShowBatch(std::optional<int> batch) {
    std::unique_lock<std::mutex> guard(pendingLock_);
    if (batch && *batch != batch_) {
        return;
    }
    showScheduled_ = false;
    const TPending pending = std::exchange(pending_, {});
    guard.unlock();
    Show(pending);
}

std::optional<TEditBox> TRunController::TReport::TakeFocus() {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    return std::exchange(focus_, std::nullopt);
}

void TRunController::TReport::Messages(const std::string& MyText, TStatusKind) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    pending_.Status = MyText;
    SchedulePending();
}

// The box is given out on the controller's thread, after what the run reported before it; the
// run does not wait for it: a run's last word is a box, and the run is over, its lock released,
// while the box is still open.
void TRunController::TReport::ShowMessage(const std::string& text) {
    const QString message = QString::fromStdString(text);
    std::unique_lock<std::mutex> guard(pendingLock_);
    // What came before the box is shown before it, the status it belongs to among it; what comes
    // after it, after it.
    TPending before = std::exchange(pending_, {});
    ++batch_;
    showScheduled_ = false;
    guard.unlock();
    QMetaObject::invokeMethod(
        &controller_,
        [this, before = std::move(before), message] {
            Show(before);
            emit controller_.BoxWanted(message);
        },
        Qt::QueuedConnection);
}

void TRunController::TReport::CardFailed(const std::string& text) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    pending_.Failures << QString::fromStdString(text);
    SchedulePending();
}

void TRunController::TReport::SetFocus(TEditBox box) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    focus_ = box;
}

void TRunController::TReport::ProgressSetMin(int value) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    progress_.SetMin(value);
    pending_.Progress = progress_;
    SchedulePending();
}

void TRunController::TReport::ProgressSetMax(int value) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    progress_.SetMax(value);
    pending_.Progress = progress_;
    SchedulePending();
}

void TRunController::TReport::ProgressStepBy(int delta) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    progress_.StepBy(delta);
    pending_.Progress = progress_;
    SchedulePending();
}

void TRunController::TReport::TimeLeft(std::optional<std::chrono::seconds> left) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    pending_.TimeLeft = left;
    pending_.TimeLeftChanged = true;
    SchedulePending();
}

void TRunController::TReport::CardStored(const std::string& fileName, const std::string& /*call*/) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    pending_.Cards.push_back(fileName);
    SchedulePending();
}

} // namespace tarvelin
