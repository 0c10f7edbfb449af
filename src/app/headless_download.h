// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/progress_range.h"
#include "run/run_window.h"

#include <QStringList>
#include <chrono>
#include <cstdio>

// What the command line asks for. Options the window reads (the language) pass unnoticed.
struct TCommandLine {
    bool Download = false;
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
    QString Unknown; // an option nobody reads, when download was asked for

    static TCommandLine Parse(const QStringList& arguments);
};

QString HelpText();

// Where a run without a window reports: status lines on standard output (one updating line on a
// terminal), failed cards and errors on standard error, each on a line of its own. A log keeps
// one line per step: no line for cards already in the folder, and only the first count of a wait.
class TConsoleReport : public tarvelin::TRunWindow {
  public:
    TConsoleReport(std::FILE* out, std::FILE* err, bool terminal, bool quiet)
        : out_(out), err_(err), terminal_(terminal), quiet_(quiet) {}

    void Messages(const std::string& MyText) override;
    void Status(const std::string& MyText, tarvelin::TStatusKind kind) override;
    void ShowMessage(const std::string& text) override;
    void SetFocus(tarvelin::TEditBox) override {}
    void ProgressSetMin(int value) override { progress_.SetMin(value); }
    void ProgressSetMax(int value) override { progress_.SetMax(value); }
    void ProgressStepBy(int delta) override { progress_.StepBy(delta); }
    void ProgressRefresh() override {}
    void TimeLeft(std::optional<std::chrono::seconds> left) override;

    // Ends the updating line, so that what follows starts on a line of its own.
    void Finish();
    // A line of its own on standard output, unless quiet.
    void Line(const std::string& text);

  private:
    void Draw(bool now);

    std::FILE* out_;
    std::FILE* err_;
    bool terminal_;
    bool quiet_;
    tarvelin::TProgressRange progress_;
    std::string status_;
    std::optional<std::chrono::seconds> timeLeft_;
    std::chrono::steady_clock::time_point drawn_{};
    bool lineOpen_ = false;
};

// One Download with the saved call sign, folder and password, without a window. The exit status:
// 0 every card is in the folder, 1 some could not be fetched, 2 the run could not start or was
// cut short. Ctrl-C and SIGTERM stop it as the Stop button does.
int RunHeadlessDownload(bool quiet);
