// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_controller.h"

#include "desktop/desktop.h"

#include <QThread>
#include <exception>
#include <utility>

TRunController::TRunController(QObject* parent)
    : QObject(parent), run_(*this, session_, ProgramFolder().toStdString(), clock_, stop_) {
    Configure(TSavedSettings().RunSetup());
}

TRunController::~TRunController() {
    if (worker_.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(boxLock_);
            closing_ = true;
        }
        boxClosed_.notify_all();
        stop_.Raise();
        worker_.join();
    }
}

void TRunController::Configure(const TRunSetup& setup) {
    session_ = setup.Session;
    run_.Pace = setup.Pace;
}

bool TRunController::Start(const tarvelin::TRunInputs& inputs) {
    // Only a run that can start gets a thread.
    if (!run_.InputsAccepted(inputs)) {
        return false;
    }
    stop_.Reset();
    worker_ = std::thread([this, inputs] {
        QString error;
        try {
            run_.Run(inputs);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        QMetaObject::invokeMethod(
            this, [this, error] { OnRunEnded(error); }, Qt::QueuedConnection);
    });
    return true;
}

void TRunController::Stop() {
    stop_.Raise();
}

// The error reaches its report through the receiver, outside the run's thread.
void TRunController::OnRunEnded(const QString& error) {
    worker_.join();
    ShowPending();
    std::optional<tarvelin::TEditBox> focus;
    {
        const std::lock_guard<std::mutex> guard(pendingLock_);
        focus = std::exchange(pendingFocus_, std::nullopt);
    }
    emit Finished({focus, error});
}

bool TRunController::OnOwnThread() const {
    return QThread::currentThread() == thread();
}

void TRunController::SchedulePending(std::unique_lock<std::mutex>& guard) {
    if (OnOwnThread()) {
        guard.unlock();
        ShowPending();
    } else if (!showScheduled_) {
        showScheduled_ = true;
        QMetaObject::invokeMethod(this, &TRunController::ShowPending, Qt::QueuedConnection);
    }
}

void TRunController::ShowPending() {
    std::unique_lock<std::mutex> guard(pendingLock_);
    showScheduled_ = false;
    const std::optional<std::string> status = std::exchange(pendingStatus_, std::nullopt);
    const auto timeLeft = std::exchange(pendingTimeLeft_, std::nullopt);
    const std::optional<tarvelin::TProgressRange> progress =
        std::exchange(progressChanged_, false) ? std::optional(progress_) : std::nullopt;
    const std::vector<std::string> cards = std::exchange(pendingCards_, {});
    const QStringList failures = std::exchange(pendingFailures_, {});
    guard.unlock();
    for (const std::string& card : cards) {
        emit NewCard(QString::fromStdString(card));
    }
    if (status) {
        emit StatusChanged(QString::fromStdString(*status));
    }
    if (progress) {
        emit ProgressChanged(progress->Min(), progress->Max(), progress->Position());
    }
    if (timeLeft) {
        emit TimeLeftChanged(*timeLeft);
    }
    // Last: the status a failed card belongs to is on the screen before its box.
    if (!failures.isEmpty()) {
        emit CardsFailed(failures);
    }
}

void TRunController::Messages(const std::string& MyText) {
    std::unique_lock<std::mutex> guard(pendingLock_);
    pendingStatus_ = MyText;
    SchedulePending(guard);
}

// From the run's thread the box is given out on this one, and the run waits until it is closed.
void TRunController::ShowMessage(const std::string& text) {
    const QString message = QString::fromStdString(text);
    if (OnOwnThread()) {
        emit BoxWanted(message);
        return;
    }
    std::unique_lock<std::mutex> guard(boxLock_);
    const int before = boxesShown_;
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            ShowPending(); // the status the box belongs to
            emit BoxWanted(message);
            {
                const std::lock_guard<std::mutex> closed(boxLock_);
                ++boxesShown_;
            }
            boxClosed_.notify_all();
        },
        Qt::QueuedConnection);
    boxClosed_.wait(guard, [&] { return boxesShown_ != before || closing_; });
}

void TRunController::CardFailed(const std::string& text) {
    std::unique_lock<std::mutex> guard(pendingLock_);
    pendingFailures_ << QString::fromStdString(text);
    SchedulePending(guard);
}

// A run's focus move waits for the run's end: until then the boxes are closed to input.
void TRunController::SetFocus(tarvelin::TEditBox box) {
    if (OnOwnThread()) {
        emit FocusWanted(box);
        return;
    }
    const std::lock_guard<std::mutex> guard(pendingLock_);
    pendingFocus_ = box;
}

void TRunController::ProgressSetMin(int value) {
    std::unique_lock<std::mutex> guard(pendingLock_);
    progress_.SetMin(value);
    progressChanged_ = true;
    SchedulePending(guard);
}

void TRunController::ProgressSetMax(int value) {
    std::unique_lock<std::mutex> guard(pendingLock_);
    progress_.SetMax(value);
    progressChanged_ = true;
    SchedulePending(guard);
}

void TRunController::ProgressStepBy(int delta) {
    std::unique_lock<std::mutex> guard(pendingLock_);
    progress_.StepBy(delta);
    progressChanged_ = true;
    SchedulePending(guard);
}

void TRunController::TimeLeft(std::optional<std::chrono::seconds> left) {
    std::unique_lock<std::mutex> guard(pendingLock_);
    pendingTimeLeft_ = left;
    SchedulePending(guard);
}

void TRunController::CardStored(const std::string& fileName) {
    std::unique_lock<std::mutex> guard(pendingLock_);
    pendingCards_.push_back(fileName);
    SchedulePending(guard);
}
