// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/run_report.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>

namespace tarvelin::testing {

// Stands in for the window where only a run's figures count: what it reports goes nowhere, so
// that the figures are the run's own, but a box, which says why a run went wrong, is counted and
// shown on standard error.
class TSilentReport : public TRunReport {
  public:
    int Boxes = 0;

    void Messages(const std::string&, TStatusKind) override {}
    void ShowMessage(const std::string& text) override {
        ++Boxes;
        std::cerr << "box: " << text << "\n";
    }
    void SetFocus(TEditBox) override {}
    void ProgressSetMin(int) override {}
    void ProgressSetMax(int) override {}
    void ProgressStepBy(int) override {}
    void TimeLeft(std::optional<std::chrono::seconds>) override {}
};

} // namespace tarvelin::testing
