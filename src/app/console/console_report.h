// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/progress_range.h"
#include "core/run/run_report.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin {

// Where a run without a window reports: status lines on standard output (one updating line on a
// terminal), failed cards and errors on standard error, each on a line of its own. A log keeps
// one line per step: no line for cards already in the folder, and only the first count of a wait.
class TConsoleReport : public TRunReport {
  public:
    TConsoleReport(std::FILE* out, std::FILE* err, bool terminal, bool quiet)
        : out_(out), err_(err), terminal_(terminal), quiet_(quiet) {}

    void Messages(const std::string& MyText, TStatusKind kind) override;
    void ShowMessage(const std::string& text) override;
    void CardFailed(const std::string& text) override;
    void CardStored(const std::string&, const std::string& call) override {
        storedCalls_.push_back(call);
    }
    void SetFocus(TEditBox) override {}
    void ProgressSetMin(int value) override { progress_.SetMin(value); }
    void ProgressSetMax(int value) override { progress_.SetMax(value); }
    void ProgressStepBy(int delta) override { progress_.StepBy(delta); }
    void TimeLeft(std::optional<std::chrono::seconds> left) override;

    // Ends the updating line, so that what follows starts on a line of its own.
    void Finish();
    // A line that goes before the first line the run prints, wherever that goes: the account a
    // night of several is at, named also when only its errors are printed.
    void SetHeading(std::string heading) { heading_ = std::move(heading); }
    // A line of its own on standard output, unless quiet.
    void Line(const std::string& text);

    // The calls of the cards the run stored, in their order.
    const std::vector<std::string>& StoredCalls() const { return storedCalls_; }
    // Why the run ended early or could not start: its last message on standard error, a failed
    // card's aside; empty when there was none.
    const std::string& LastMessage() const { return lastMessage_; }

  private:
    void Draw(bool now);
    void PrintHeading(std::FILE* stream);

    std::FILE* out_;
    std::FILE* err_;
    bool terminal_;
    bool quiet_;
    TProgressRange progress_;
    std::string status_;
    std::optional<std::chrono::seconds> timeLeft_;
    std::chrono::steady_clock::time_point drawn_{};
    bool lineOpen_ = false;
    std::vector<std::string> storedCalls_;
    std::string lastMessage_;
    std::string heading_; // until it is printed
};

} // namespace tarvelin
