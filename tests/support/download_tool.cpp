// SPDX-License-Identifier: GPL-3.0-or-later
// download_tool ROOT USER PASSWORD FOLDER PROGRAMFOLDER: one download run as the Download button
// does it, without a window; for tests that stop a run from outside.
#include "core/run/download_run.h"

#include <iostream>

namespace {

class TQuietReport : public tarvelin::TRunReport {
  public:
    void Messages(const std::string& text, tarvelin::TStatusKind) override {
        std::cout << text << std::endl;
    }
    void ShowMessage(const std::string& text) override {
        std::cout << "box: " << text << std::endl;
    }
    void SetFocus(tarvelin::TEditBox) override {}
    void ProgressSetMin(int) override {}
    void ProgressSetMax(int) override {}
    void ProgressStepBy(int) override {}
    void TimeLeft(std::optional<std::chrono::seconds>) override {}
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 6) {
        std::cerr << "usage: download_tool ROOT USER PASSWORD FOLDER PROGRAMFOLDER\n";
        return 2;
    }
    TQuietReport window;
    tarvelin::TEQSLSession session;
    session.ServiceRoot = argv[1];
    tarvelin::TSteadyClock clock;
    tarvelin::TStopSignal stop;
    tarvelin::TDownloadRun run(window, session, argv[5], clock, stop);
    run.Pace.Pause = tarvelin::TDuration(0);
    run.Run({argv[2], argv[3], argv[4]});
    return 0;
}
