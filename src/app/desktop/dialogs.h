// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace tarvelin {

// Every modal box, the folder dialog and the desktop's file manager go through here, so that tests
// can answer them in advance instead of poking at modal windows or opening windows of the desktop.
class TDialogs {
  public:
    virtual ~TDialogs() = default;
    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A box with one OK button that holds nothing up: it returns at once, and the window under it
    // stays in use. closed runs on this thread once the user has closed the box, never before this
    // returns, and not when the box goes with its parent. The function returned closes the box
    // from the program's side, without closed; once the box is gone it does nothing.
    virtual std::function<void()> ShowNotice(QWidget* parent, const QString& caption,
                                             const QString& text, std::function<void()> closed) = 0;
    // True when the user chose OK, false for Cancel.
    virtual bool ErrorReport(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A question with two buttons; true when the user chose yes. The no button is the default,
    // and the answer when the box is closed otherwise.
    virtual bool Ask(QWidget* parent, const QString& caption, const QString& text,
                     const QString& yes, const QString& no) = 0;
    // The chosen folder's path, or nothing when the dialog was cancelled. start is the folder to
    // open on; empty lets the dialog choose.
    virtual std::optional<QString> SelectDirectory(QWidget* parent, const QString& start) = 0;
    // The name of a file to save, or nothing when the dialog was cancelled; start proposes the
    // folder and the name. A file already there is the user's to replace, after a question.
    virtual std::optional<QString> SaveFileName(QWidget* parent, const QString& caption,
                                                const QString& start, const QString& filter) = 0;
    // The system's print dialog for this printer; true when the user chose to print.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // The program's name, version and licence in a box of its own.
    virtual void ShowAbout(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Shows a folder in the desktop's file manager, or a file in the program the desktop opens it
    // with; false when the desktop could not.
    virtual bool OpenOnDesktop(const QString& path) = 0;
};

TDialogs& Dialogs();
// Installs another implementation (tests); null goes back to the real dialogs.
void SetDialogs(TDialogs* dialogs);

// The caption of every message box: the program file's name without its extension.
QString ApplicationTitle();

} // namespace tarvelin
