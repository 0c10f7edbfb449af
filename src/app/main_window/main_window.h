// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/desktop/desktop.h"
#include "app/settings/account_book.h"
#include "app/settings/saved_settings.h"
#include "core/run/run_report.h"
#include "core/settings/ini_file.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TFormMain;
}
class QLabel;
class QLineEdit;

namespace tarvelin {
class TCardWindow;
class TRunController;
struct TRunFinish;

// The main window: the three inputs, "Save my data", the commands and the run's status line and
// progress bar. It shows what its run controller reports; the run itself lives there.
class TFormMain : public QMainWindow {
    Q_OBJECT

  public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    bool IsRunning() const;

    // Sets the texts, the lock's start state and the settings; runs once, before the first show.
    void FormCreate();

    // Names the folders where the program keeps its files.
    static QString AboutText(const TFileFolders& folders = FileFolders());
    static QString UnsavedValueText(const QString& label, TValueFault fault);

  signals:
    // A run ended and the window takes input again.
    void RunFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The saved settings: user and folder in the settings file, the password in the keyring.
    void ReadConfFile();
    // Saves or forgets as the account book says, and tells what it could not.
    void FormClose();

    // The saved accounts in the call sign box; which one is shown, and what the boxes and "Save my
    // data" do with it, the account book decides.
    TAccountForm Form() const;
    void FillAccountBox();
    void ShowAccount(const TSavedAccount& account);
    void OnAccountPicked(int index);
    void OnSaveDataClicked(bool ticked);
    void OnForgetAccountClicked();

    // Alt+letter for the menus, the commands and the boxes' labels; again when a text changes.
    void SetWindowMnemonics();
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
    // The card window: one, beside this one, on the folder in the path box.
    void OnShowCardsClicked();
    // The daily run without a window, which starts from the saved data.
    void OnScheduleClicked();
    void UpdateToolsMenu();
    void OpenFolder(const QString& path);

    // wholeInbox: every record of eQSL's inbox, and the cards set aside, not only what is new.
    void StartRun(bool wholeInbox = false);
    // While eQSL's kept wait holds, tells until when and asks whether to ask eQSL anyway; false
    // when the user keeps to the wait. A kept wait that cannot be right goes, and a box says so.
    bool AskedWaitAllowsRun(const TRunInputs& inputs);
    void ShowRunning(bool running);
    void OnRunFinished(const TRunFinish& finish);
    // What the run reports.
    void ShowStatus(const QString& text);
    void ShowProgress(int minimum, int maximum, int position);
    void ShowTimeLeft(std::optional<std::chrono::seconds> left);
    void ShowBox(const QString& text);
    // A failed card's box leaves the run going; cards that fail while it is open wait behind it
    // and then come in one box together, a line each.
    void ShowFailedCards(const QStringList& texts);
    void ShowWaitingFailedCards();
    void DropFailedCards();
    void MoveFocus(TEditBox box);
    QLineEdit* Edit(TEditBox box) const;
    QLabel* Label(TEditBox box) const;

    std::unique_ptr<Ui::TFormMain> ui_;
    // The call sign box's own line: a saved account is picked from its list.
    QLineEdit* txtUser_;
    TAccountBook book_;
    TRunController* run_;
    // The session and pace of the runs: the built-in ones, or those the settings file sets.
    TRunSetup runSetup_;
    bool closeAfterRun_ = false;
    QString lastChosenFolder_;
    QStringList failedCardsWaiting_;
    // Set while a failed card's box is open: closes it.
    std::function<void()> closeFailedCardsBox_;
    QPointer<TCardWindow> cards_;
    // Where the card window stood when it was closed, for the next time in this run.
    QByteArray cardsGeometry_;
};

} // namespace tarvelin
