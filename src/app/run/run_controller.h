// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/stop_signal.h"
#include "run/download_run.h"
#include "run/progress_range.h"
#include "run/run_clock.h"
#include "run/run_window.h"
#include "settings/saved_settings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// How a run ended, as the window takes it in.
struct TRunFinish {
    // Where a failed stage sent the focus; the boxes are closed to input until the run ends.
    std::optional<tarvelin::TEditBox> Focus;
    // The error nobody expected that ended the run, for the one error report; empty when none.
    QString Error;
};

// Runs the Download command for the window: each run on a thread of its own, so that the window
// stays alive through runs of hours, and a stop that reaches it within moments. What the run
// reports through TRunWindow is queued to the thread this object lives on and given out there as
// signals. Updates come faster than a screen shows them, so only the latest of each is given;
// stored and failed cards are each given, none left out.
class TRunController : public QObject, public tarvelin::TRunWindow {
    Q_OBJECT

  public:
    explicit TRunController(QObject* parent = nullptr);
    // A run still on is stopped, and waited for.
    ~TRunController() override;

    // Between runs only. The session lives as long as this object: a later run keeps its cookies.
    void Configure(const TRunSetup& setup);
    bool IsRunning() const { return worker_.joinable(); }
    // Checks the inputs at once, on this thread (a failed check shows its box and moves the focus
    // before returning), then starts the run; false when a check failed.
    bool Start(const tarvelin::TRunInputs& inputs);
    // Finished follows within moments.
    void Stop();

    // tarvelin::TRunWindow: the run's side, called from its thread or this one.
    void Messages(const std::string& MyText) override;
    void ShowMessage(const std::string& text) override;
    // Never waits: a run left for the night goes on past the cards it cannot fetch.
    void CardFailed(const std::string& text) override;
    void SetFocus(tarvelin::TEditBox box) override;
    void ProgressSetMin(int value) override;
    void ProgressSetMax(int value) override;
    void ProgressStepBy(int delta) override;
    // The bar shows each new position when the event loop comes to it.
    void ProgressRefresh() override {}
    void TimeLeft(std::optional<std::chrono::seconds> left) override;
    void CardStored(const std::string& fileName) override;

  signals:
    void StatusChanged(const QString& text);
    void ProgressChanged(int minimum, int maximum, int position);
    // Nothing: no estimate, or the run is over.
    void TimeLeftChanged(std::optional<std::chrono::seconds> left);
    // A box with one OK button: the run waits until the receiver returns.
    void BoxWanted(const QString& text);
    // From a check before the run starts; a run's own focus move comes with Finished.
    void FocusWanted(tarvelin::TEditBox box);
    void Finished(const TRunFinish& finish);
    // Each card the run stored, in order, none left out; before Finished.
    void NewCard(const QString& fileName);
    // The boxes of the cards that failed since the last time, in order, none left out; after the
    // status they came with, before Finished and before a box the run waits for. The run does not
    // wait for them.
    void CardsFailed(const QStringList& texts);

  private:
    bool OnOwnThread() const;
    // Gives out what the run reported since the last time. Runs on this object's thread.
    void ShowPending();
    // Has ShowPending run soon on this object's thread: at once when called on it.
    void SchedulePending(std::unique_lock<std::mutex>& guard);
    void OnRunEnded(const QString& error);

    tarvelin::TSteadyClock clock_;
    tarvelin::TStopSignal stop_;
    tarvelin::TEQSLSession session_;
    tarvelin::TDownloadRun run_;
    std::thread worker_;

    // What the run reported and was not given out yet, the latest of each.
    std::mutex pendingLock_;
    tarvelin::TProgressRange progress_;
    bool progressChanged_ = false;
    std::optional<std::string> pendingStatus_;
    std::optional<std::optional<std::chrono::seconds>> pendingTimeLeft_;
    std::optional<tarvelin::TEditBox> pendingFocus_;
    std::vector<std::string> pendingCards_;
    QStringList pendingFailures_;
    bool showScheduled_ = false;

    // A failed card's box waits for OK; the run waits for the box.
    std::mutex boxLock_;
    std::condition_variable boxClosed_;
    int boxesShown_ = 0;
    bool closing_ = false;
};
