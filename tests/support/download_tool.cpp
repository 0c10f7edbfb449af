// download_tool ROOT USER PASSWORD FOLDER PROGRAMFOLDER: one download run as the Download button
// does it, without a window; for tests that stop a run from outside.
#include "download_run.h"

#include <iostream>

namespace {

class TQuietWindow : public tarvelin::TRunWindow {
  public:
    explicit TQuietWindow(char** argv) : argv_(argv) {}
    std::string EditText(tarvelin::TEditBox box) const override {
        return argv_[box == tarvelin::TEditBox::txtUser       ? 2
                     : box == tarvelin::TEditBox::txtPassword ? 3
                                                              : 4];
    }
    void Messages(const std::string& text) override { std::cout << text << std::endl; }
    void ShowMessage(const std::string& text) override {
        std::cout << "box: " << text << std::endl;
    }
    void SetFocus(tarvelin::TEditBox) override {}
    void ProgressSetMin(int) override {}
    void ProgressSetMax(int) override {}
    void ProgressStepBy(int) override {}
    void ProgressRefresh() override {}

  private:
    char** argv_;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 6) {
        std::cerr << "usage: download_tool ROOT USER PASSWORD FOLDER PROGRAMFOLDER\n";
        return 2;
    }
    TQuietWindow window(argv);
    tarvelin::TEQSLSession session;
    session.ServiceRoot = argv[1];
    tarvelin::TDownloadRun run(window, session, argv[5]);
    run.Button2Click();
    return 0;
}
