// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_controller.h"

#include "desktop/desktop.h"

#include <utility>

TRunController::TRunController(QObject* parent)
    : QObject(parent), run_(report_, session_, FileFolders().State.toStdString(), clock_, stop_) {}

TRunController::~TRunController() {
    if (worker_.joinable()) {
        report_.Close();
        stop_.Raise();
        worker_.join();
    }
}

std::optional<tarvelin::TInputFault> TRunController::Start(const TRunSetup& setup,
                                                           const tarvelin::TRunInputs& inputs) {
    // One run at a time: the run's thread and session are this object's.
    if (IsRunning()) {
        return tarvelin::TInputFault{tarvelin::TMsg::AnotherRun, tarvelin::TEditBox::txtUser};
    }
    // Only a run that can start gets a thread.
    if (std::optional<tarvelin::TInputFault> fault = tarvelin::CheckInputs(inputs)) {
        return fault;
    }
    tarvelin::TEQSLSession next = setup.Session;
    if (next.ServiceRoot == session_.ServiceRoot) {
        next.MyCookie = std::move(session_.MyCookie);
        next.UseJPG = session_.UseJPG;
    }
    session_ = std::move(next);
    MadeStateFolder();
    run_.Pace = setup.Pace;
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
            &controller_, [this] { ShowPending(); }, Qt::QueuedConnection);
    }
}

void TRunController::TReport::ShowPending() {
    std::unique_lock<std::mutex> guard(pendingLock_);
    showScheduled_ = false;
    const std::optional<std::string> status = std::exchange(status_, std::nullopt);
    const bool timeLeftChanged = std::exchange(timeLeftChanged_, false);
    const std::optional<std::chrono::seconds> timeLeft = timeLeft_;
    const std::optional<tarvelin::TProgressRange> progress =
        std::exchange(progressChanged_, false) ? std::optional(progress_) : std::nullopt;
    const std::vector<std::string> cards = std::exchange(cards_, {});
    const QStringList failures = std::exchange(failures_, {});
    guard.unlock();
    for (const std::string& card : cards) {
        emit controller_.NewCard(QString::fromStdString(card));
    }
    if (status) {
        emit controller_.StatusChanged(QString::fromStdString(*status));
    }
    if (progress) {
        emit controller_.ProgressChanged(progress->Min(), progress->Max(), progress->Position());
    }
    if (timeLeftChanged) {
        emit controller_.TimeLeftChanged(timeLeft);
    }
    // Last: the status a failed card belongs to is on the screen before its box.
    if (!failures.isEmpty()) {
        emit controller_.CardsFailed(failures);
    }
}

std::optional<tarvelin::TEditBox> TRunController::TReport::TakeFocus() {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    return std::exchange(focus_, std::nullopt);
}

void TRunController::TReport::Close() {
    {
        const std::lock_guard<std::mutex> guard(boxLock_);
        closing_ = true;
    }
    boxClosed_.notify_all();
}

void TRunController::TReport::Messages(const std::string& MyText, tarvelin::TStatusKind) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    status_ = MyText;
    SchedulePending();
}

// The box is given out on the controller's thread, and the run waits until it is closed.
void TRunController::TReport::ShowMessage(const std::string& text) {
    const QString message = QString::fromStdString(text);
    std::unique_lock<std::mutex> guard(boxLock_);
    const int before = boxesShown_;
    QMetaObject::invokeMethod(
        &controller_,
        [this, message] {
            ShowPending(); // the status the box belongs to
            emit controller_.BoxWanted(message);
            {
                const std::lock_guard<std::mutex> closed(boxLock_);
                ++boxesShown_;
            }
            boxClosed_.notify_all();
        },
        Qt::QueuedConnection);
    boxClosed_.wait(guard, [&] { return boxesShown_ != before || closing_; });
}

void TRunController::TReport::CardFailed(const std::string& text) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    failures_ << QString::fromStdString(text);
    SchedulePending();
}

void TRunController::TReport::SetFocus(tarvelin::TEditBox box) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    focus_ = box;
}

void TRunController::TReport::ProgressSetMin(int value) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    progress_.SetMin(value);
    progressChanged_ = true;
    SchedulePending();
}

void TRunController::TReport::ProgressSetMax(int value) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    progress_.SetMax(value);
    progressChanged_ = true;
    SchedulePending();
}

void TRunController::TReport::ProgressStepBy(int delta) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    progress_.StepBy(delta);
    progressChanged_ = true;
    SchedulePending();
}

void TRunController::TReport::TimeLeft(std::optional<std::chrono::seconds> left) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    timeLeft_ = left;
    timeLeftChanged_ = true;
    SchedulePending();
}

void TRunController::TReport::CardStored(const std::string& fileName, const std::string& /*call*/) {
    const std::lock_guard<std::mutex> guard(pendingLock_);
    cards_.push_back(fileName);
    SchedulePending();
}
