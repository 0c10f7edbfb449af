// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs.h"

#include <QStringList>
#include <deque>
#include <optional>

// Answers the program's dialogs from a script written before the action, and records what was
// shown. Installed for its lifetime.
class TScriptedDialogs : public TDialogs {
  public:
    TScriptedDialogs() { SetDialogs(this); }
    ~TScriptedDialogs() override { SetDialogs(nullptr); }

    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    bool ErrorReport(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<QString> SelectDirectory(QWidget* parent, const QString& start) override;
    void ShowAbout(QWidget* parent, const QString& caption, const QString& text) override;
    bool OpenOnDesktop(const QString& path) override;

    std::deque<std::optional<QString>> FolderAnswers; // nothing: the user cancels
    std::deque<bool> ErrorAnswers;                    // true: OK
    QStringList Shown;                                // "caption|text" of every box
    QStringList FolderStarts;                         // where each folder dialog opened
    QStringList OpenedOnDesktop;                      // folders and files handed to the desktop
};
