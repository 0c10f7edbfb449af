// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/settings/saved_settings.h"
#include "core/platform/stop_signal.h"
#include "core/run/download_run.h"
#include "core/run/progress_range.h"
#include "core/run/run_clock.h"
#include "core/run/run_report.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarvelin {

// How a run ended, as the window takes it in.
struct TRunFinish {
    // Where a failed stage sent the focus; the boxes are closed to input until the run ends.
    std::optional<TEditBox> Focus;
    // The error nobody expected that ended the run, for the one error report; null when none.
    std::exception_ptr Error;
};

// Runs the Download command for the window: each run on a thread of its own, so that the window
// stays alive through runs of hours, and a stop that reaches it within moments. What the run
// reports is handed to the thread this object lives on and given out there as signals. Updates
// come faster than a screen shows them, so only the latest of each is given; stored and failed
// cards are each given, none left out.
class TRunController : public QObject {
    Q_OBJECT

  public:
    explicit TRunController(QObject* parent = nullptr);
    // A run still on is stopped, and waited for.
    ~TRunController() override;

    bool IsRunning() const { return worker_.joinable(); }
    // Checks the texts and starts a run with them and the setup; what is wrong with the texts
    // when no run started, or that a run is on already. The session's cookies carry over to the
    // next run of the same service.
    std::optional<TInputFault> Start(const TRunSetup& setup, const TRunInputs& inputs);
    // Finished follows within moments.
    void Stop();

  signals:
    void StatusChanged(const QString& text);
    void ProgressChanged(int minimum, int maximum, int position);
    // Nothing: no estimate, or the run is over.
    void TimeLeftChanged(std::optional<std::chrono::seconds> left);
    // A box with one OK button; the run does not wait for it.
    void BoxWanted(const QString& text);
    void Finished(const TRunFinish& finish);
    // Each card the run stored, in order, none left out; before Finished.
    void NewCard(const QString& fileName);
    // The boxes of the cards that failed since the last time, in order, none left out; after the
    // status they came with, before Finished and before a box that came after them. The run does
    // not wait for them.
    void CardsFailed(const QStringList& texts);

  protected:
    // Where the run reports, for tests that report as a run does from a thread of their own.
    TRunReport& Report() { return report_; }

  private:
    // The run's side: called on the run's thread, it keeps what came and has it given out on the
    // controller's thread.
    class TReport : public TRunReport {
      public:
        explicit TReport(TRunController& controller) : controller_(controller) {}

        void Messages(const std::string& MyText, TStatusKind kind) override;
        void ShowMessage(const std::string& text) override;
        // Never waits: a run left for the night goes on past the cards it cannot fetch.
        void CardFailed(const std::string& text) override;
        // Waits for the run's end: until then the boxes are closed to input.
        void SetFocus(TEditBox box) override;
        void ProgressSetMin(int value) override;
        void ProgressSetMax(int value) override;
        void ProgressStepBy(int delta) override;
        void TimeLeft(std::optional<std::chrono::seconds> left) override;
        void CardStored(const std::string& fileName, const std::string& call) override;

        // Gives out what the run reported since the last time. On the controller's thread.
        void ShowPending();

        // The focus move the run asked for, once; on the controller's thread after the run.
        std::optional<TEditBox> TakeFocus();

      private:
        // What the run reported and was not given out yet, the latest of each; with pendingLock_.
        struct TPending {
            std::optional<std::string> Status;
            bool TimeLeftChanged = false;
            std::optional<std::chrono::seconds> TimeLeft;
            std::optional<TProgressRange> Progress;
            std::vector<std::string> Cards;
            QStringList Failures;
        };
        void Show(const TPending& pending);
        // A scheduled showing: only the latest batch's, since a box takes along what came before
        // it; nothing: whatever is pending.
        void ShowBatch(std::optional<int> batch);
        // Has ShowPending run soon on the controller's thread; with pendingLock_ held.
        void SchedulePending();

        TRunController& controller_;

        std::mutex pendingLock_;
        TPending pending_;
        TProgressRange progress_; // the whole range so far, given out or not
        std::optional<TEditBox> focus_;
        bool showScheduled_ = false;
        // Counts the boxes: a scheduled showing of an earlier batch finds its reports gone with
        // the box that came after them.
        int batch_ = 0;
    };

    void OnRunEnded(std::exception_ptr error);

    TSteadyClock clock_;
    TStopSignal stop_;
    TEQSLSession session_;
    TReport report_{*this};
    TDownloadRun run_;
    std::thread worker_;
};

} // namespace tarvelin
