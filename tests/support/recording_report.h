// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/download_run.h"
#include "core/run/progress_range.h"
#include "core/run/run_report.h"

#include <map>
#include <string>
#include <vector>

namespace tarvelin::testing {

// Stands in for the main window: holds the three texts, a lock, a progress range, and writes
// down every status text, box, focus move and progress call in order; the time left apart.
class TRecordingReport : public TRunReport {
  public:
    // A box without an entry reads as empty text, so a test fills in just the boxes it needs.
    std::map<TEditBox, std::string> Texts;
    bool Locked = false;
    TProgressRange Progress;
    std::vector<std::string> Events;
    std::vector<std::optional<std::chrono::seconds>> TimesLeft;

    // Leaves out txtNickname: a text set for that box does not reach the run through here.
    TRunInputs Inputs() const {
        return {Text(TEditBox::txtUser), Text(TEditBox::txtPassword), Text(TEditBox::txtPath)};
    }
    // Looks up with find because operator[] would insert a missing box and could not be called in
    // a const method.
    std::string Text(TEditBox box) const {
        const auto text = Texts.find(box);
        return text == Texts.end() ? "" : text->second;
    }
    // The kind is dropped, so two messages that differ in kind alone leave equal events.
    void Messages(const std::string& MyText, TStatusKind = TStatusKind::Stage) override {
        Events.push_back("status:" + MyText);
    }
    void ShowMessage(const std::string& text) override { Events.push_back("box:" + text); }
    // While Locked is set the call leaves no event, so a missing "focus:" entry can mean a locked
    // window.
    void SetFocus(TEditBox box) override {
        if (!Locked) {
            Events.push_back(std::string("focus:") + Name(box));
        }
    }
    void ProgressSetMin(int value) override {
        Progress.SetMin(value);
        Events.push_back("min:" + std::to_string(value));
    }
    void ProgressSetMax(int value) override {
        Progress.SetMax(value);
        Events.push_back("max:" + std::to_string(value));
    }
    // Writes the position after the step, not delta: a step of 2 that brings the range to 5 gives
    // "step:5".
    void ProgressStepBy(int delta) override {
        Progress.StepBy(delta);
        Events.push_back("step:" + std::to_string(Progress.Position()));
    }
    void TimeLeft(std::optional<std::chrono::seconds> left) override { TimesLeft.push_back(left); }

    static const char* Name(TEditBox box) {
        switch (box) {
        case TEditBox::txtUser:
            return "txtUser";
        case TEditBox::txtPassword:
            return "txtPassword";
        case TEditBox::txtNickname:
            return "txtNickname";
        case TEditBox::txtPath:
            break;
        }
        // Reached by txtPath through its break, and by a value outside the enumerators.
        return "txtPath";
    }
};

} // namespace tarvelin::testing
