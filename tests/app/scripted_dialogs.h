// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/desktop/dialogs.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tarvelin::testing {

// Answers the program's dialogs from a script written before the action, and records what was
// shown. Installed for its lifetime.
class TScriptedDialogs : public TDialogs {
  public:
    TScriptedDialogs() { SetDialogs(this); }
    ~TScriptedDialogs() override { SetDialogs(nullptr); }

    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    std::function<void()> ShowNotice(QWidget* parent, const QString& caption, const QString& text,
                                     std::function<void()> closed) override;
    bool ErrorReport(QWidget* parent, const QString& caption, const QString& text) override;
    bool Ask(QWidget* parent, const QString& caption, const QString& text, const QString& yes,
             const QString& no) override;
    std::optional<QString> SelectDirectory(QWidget* parent, const QString& start) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& caption,
                                        const QString& start, const QString& filter) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
    void ShowAbout(QWidget* parent, const QString& caption, const QString& text) override;
    bool OpenOnDesktop(const QString& path) override;

    // Boxes that hold nothing up and are still open.
    int OpenNotices() const;
    // The user presses OK in the box that has been open longest.
    void CloseNotice();

    std::deque<std::optional<QString>> FolderAnswers; // nothing: the user cancels
    std::deque<bool> ErrorAnswers;                    // true: OK
    std::deque<bool> QuestionAnswers;                 // true: yes
    QStringList Shown;                                // "caption|text" of every box
    QStringList FolderStarts;                         // where each folder dialog opened
    std::deque<std::optional<QString>> SaveAnswers;   // nothing: the user cancels
    QStringList SaveStarts;                           // what each save dialog proposed
    // The printer each print dialog chooses, a PDF file by its name; nothing: the user cancels.
    std::deque<std::optional<QString>> PrinterAnswers;
    QStringList OpenedOnDesktop; // folders and files handed to the desktop
    // Boxes that hold nothing up stay open until CloseNotice; otherwise the user closes each as
    // soon as the event loop comes to it.
    bool HoldNotices = false;

  private:
    struct TNotice {
        QPointer<QWidget> parent;
        std::function<void()> closed;
        bool open = true;
    };
    static void Close(TNotice& notice);

    std::vector<std::shared_ptr<TNotice>> notices_;
    // Closings still queued end with these dialogs.
    QObject queue_;
};

} // namespace tarvelin::testing
