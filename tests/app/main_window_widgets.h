// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/main_window/status_line.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace tarvelin::testing {

// The main window's controls, found by their object names as a user's assistive tools find them:
// the window keeps its generated form to itself.
struct TMainWindowWidgets {
    explicit TMainWindowWidgets(const QWidget& form)
        : txtUser(Find<QLineEdit>(form, "txtUser")),
          txtNickname(Find<QLineEdit>(form, "txtNickname")),
          txtPassword(Find<QLineEdit>(form, "txtPassword")),
          txtPath(Find<QLineEdit>(form, "txtPath")), UserLabel(Find<QLabel>(form, "UserLabel")),
          PasswordLabel(Find<QLabel>(form, "PasswordLabel")),
          PathLabel(Find<QLabel>(form, "PathLabel")),
          NicknameLabel(Find<QLabel>(form, "NicknameLabel")),
          SaveDataCheckBox(Find<QCheckBox>(form, "SaveDataCheckBox")),
          StatusLine(Find<TStatusLine>(form, "StatusLine")),
          ProgressBar(Find<QProgressBar>(form, "ProgressBar")),
          FolderButton(Find<QPushButton>(form, "FolderButton")),
          DownloadButton(Find<QPushButton>(form, "DownloadButton")),
          ExitButton(Find<QPushButton>(form, "ExitButton")),
          MenuBar(Find<QMenuBar>(form, "MenuBar")), ToolsMenu(Find<QMenu>(form, "ToolsMenu")),
          ShowCardsAction(Find<QAction>(form, "ShowCardsAction")),
          OpenCardFolderAction(Find<QAction>(form, "OpenCardFolderAction")),
          OpenProgramFolderAction(Find<QAction>(form, "OpenProgramFolderAction")),
          ScheduleAction(Find<QAction>(form, "ScheduleAction")),
          WholeInboxAction(Find<QAction>(form, "WholeInboxAction")),
          ForgetAccountAction(Find<QAction>(form, "ForgetAccountAction")),
          AboutAction(Find<QAction>(form, "AboutAction")) {}

    QLineEdit* txtUser;
    QLineEdit* txtNickname;
    QLineEdit* txtPassword;
    QLineEdit* txtPath;
    QLabel* UserLabel;
    QLabel* PasswordLabel;
    QLabel* PathLabel;
    QLabel* NicknameLabel;
    QCheckBox* SaveDataCheckBox;
    TStatusLine* StatusLine;
    QProgressBar* ProgressBar;
    QPushButton* FolderButton;
    QPushButton* DownloadButton;
    QPushButton* ExitButton;
    QMenuBar* MenuBar;
    QMenu* ToolsMenu;
    QAction* ShowCardsAction;
    QAction* OpenCardFolderAction;
    QAction* OpenProgramFolderAction;
    QAction* ScheduleAction;
    QAction* WholeInboxAction;
    QAction* ForgetAccountAction;
    QAction* AboutAction;

    // What keeps Alt+letter from reaching a command or a label's box, as Qt reads the texts: one
    // that names no letter, or the letter of one before it in the window or in the Tools menu,
    // whose entries take plain letters of their own. Empty when each has a letter of its own.
    std::string MnemonicFaults() const {
        QStringList faults;
        const auto check = [&faults](const QStringList& texts) {
            QList<QKeySequence> keys;
            for (const QString& text : texts) {
                const QKeySequence key = QKeySequence::mnemonic(text);
                if (key.isEmpty()) {
                    faults << "no letter: " + text;
                } else if (keys.contains(key)) {
                    faults << "a letter taken before: " + text;
                }
                keys << key;
            }
        };
        check({ToolsMenu->title(), AboutAction->text(), DownloadButton->text(), ExitButton->text(),
               UserLabel->text(), PasswordLabel->text(), PathLabel->text(),
               SaveDataCheckBox->text(), NicknameLabel->text()});
        check({ShowCardsAction->text(), OpenCardFolderAction->text(),
               OpenProgramFolderAction->text(), ScheduleAction->text(), WholeInboxAction->text(),
               ForgetAccountAction->text()});
        return faults.join("; ").toStdString();
    }

  private:
    template <class T> static T* Find(const QWidget& form, const char* name) {
        T* found = form.findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            throw std::logic_error(std::string("the main window has no ") + name);
        }
        return found;
    }
};

inline TMainWindowWidgets Widgets(const QWidget& form) {
    return TMainWindowWidgets(form);
}

} // namespace tarvelin::testing
