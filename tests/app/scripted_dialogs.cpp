// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_dialogs.h"

#include <stdexcept>

void TScriptedDialogs::ShowMessage(QWidget*, const QString& caption, const QString& text) {
    Shown << caption + '|' + text;
}

bool TScriptedDialogs::ErrorReport(QWidget*, const QString& caption, const QString& text) {
    Shown << caption + '|' + text;
    if (ErrorAnswers.empty()) {
        throw std::logic_error("unexpected error report: " + text.toStdString());
    }
    const bool ok = ErrorAnswers.front();
    ErrorAnswers.pop_front();
    return ok;
}

std::optional<QString> TScriptedDialogs::SelectDirectory(QWidget*, const QString& start) {
    FolderStarts << start;
    if (FolderAnswers.empty()) {
        throw std::logic_error("unexpected folder dialog");
    }
    std::optional<QString> answer = FolderAnswers.front();
    FolderAnswers.pop_front();
    return answer;
}

void TScriptedDialogs::ShowAbout(QWidget*, const QString& caption, const QString& text) {
    Shown.append(caption + "|" + text);
}

bool TScriptedDialogs::OpenOnDesktop(const QString& path) {
    OpenedOnDesktop.append(path);
    return true;
}
