// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "password_store.h"
#include "platform/stop_signal.h"
#include "run/download_run.h"
#include "run/progress_range.h"
#include "run/run_clock.h"
#include "run/run_window.h"
#include "settings/ini_file.h"

#include <QMainWindow>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Ui {
class TFormMain;
}
class QLineEdit;

// The main window: the three inputs, "Save my data", the commands and the run's status line and
// progress bar. A download runs on a thread of its own, so the window stays alive through runs of
// hours; its reports reach this thread through the TRunWindow calls.
class TFormMain : public QMainWindow, public tarvelin::TRunWindow {
    Q_OBJECT

  public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    bool IsRunning() const { return worker_.joinable(); }

    // Sets the texts, the lock's start state and the settings; runs once, before the first show.
    void FormCreate();

    void UpdateSaveDataEnabled();
    void OnSaveDataToggled();
    void OnUserEdited();
    void OnPasswordEdited();
    void OnPathEdited();
    void OnExitClicked();
    // Download when no run is on; Stop during a run.
    void OnDownloadClicked();
    void OnFolderClicked();
    // The menu: About, and the Tools entries that show a folder in the file manager.
    void OnAboutClicked();
    void OnOpenCardFolderClicked();
    void OnOpenProgramFolderClicked();
    static QString AboutText();

    // The saved settings: user and folder in the settings file, the password in the keyring.
    bool ReadConfFile(const QString& fileName);
    bool WriteConfFile(const QString& fileName);
    static QString KeyringErrorText(const QString& reason);
    static QString UnsavedValueText(const QString& label, tarvelin::TValueFault fault);
    // Why the boxes start open although data was saved: the password could not be had.
    static QString PasswordMissingText(const TPasswordStore::TLookup& lookup);

    // tarvelin::TRunWindow, called from the run's thread or this one.
    void Messages(const std::string& MyText) override;
    void ShowMessage(const std::string& text) override;
    void SetFocus(tarvelin::TEditBox box) override;
    void ProgressSetMin(int value) override;
    void ProgressSetMax(int value) override;
    void ProgressStepBy(int delta) override;
    void ProgressRefresh() override;
    void TimeLeft(std::optional<std::chrono::seconds> left) override;

    std::unique_ptr<Ui::TFormMain> ui;
    QString ConfFileName;
    // The service session of this program start: its address, cookies and card format.
    tarvelin::TEQSLSession Session;

  signals:
    // A run ended and the window takes input again.
    void RunFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormClose();
    QLineEdit* Edit(tarvelin::TEditBox box) const;
    void StartRun();
    void OnRunFinished(const QString& error);
    void ShowRunning(bool running);
    void UpdateToolsMenu();
    void OpenFolder(const QString& path);
    // Carries what the run reported over to the widgets. Runs on this thread.
    void ShowPending();
    // Has ShowPending run soon on this thread: at once when called on it.
    void SchedulePending(std::unique_lock<std::mutex>& guard);

    tarvelin::TSteadyClock steadyClock_;
    tarvelin::TStopSignal stop_;
    tarvelin::TDownloadRun run_;
    std::thread worker_;
    bool closeAfterRun_ = false;
    QString lastChosenFolder_;

    // What the run reported and the widgets do not show yet. Updates come faster than a screen
    // shows them, so only the latest of each is kept.
    std::mutex pendingLock_;
    tarvelin::TProgressRange progress_;
    std::optional<std::string> pendingStatus_;
    std::optional<std::optional<std::chrono::seconds>> pendingTimeLeft_;
    bool progressChanged_ = false;
    bool showScheduled_ = false;
    std::optional<tarvelin::TEditBox> pendingFocus_;

    // A failed card's box waits for OK; the run waits for the box.
    std::mutex boxLock_;
    std::condition_variable boxClosed_;
    int boxesShown_ = 0;
    bool closing_ = false;
};
