// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_dialogs.h"

#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tarvelin::testing {

void TScriptedDialogs::ShowMessage(QWidget*, const QString& caption, const QString& text) {
    Shown << caption + '|' + text;
}

std::function<void()> TScriptedDialogs::ShowNotice(QWidget* parent, const QString& caption,
                                                   const QString& text,
                                                   std::function<void()> closed) {
    Shown << caption + '|' + text;
    auto notice = std::make_shared<TNotice>(TNotice{parent, std::move(closed)});
    notices_.push_back(notice);
    if (!HoldNotices) {
        QMetaObject::invokeMethod(
            &queue_, [notice] { Close(*notice); }, Qt::QueuedConnection);
    }
    return [shown = std::weak_ptr<TNotice>(notice)] {
        if (const auto open = shown.lock()) {
            open->open = false;
        }
    };
}

// As the real box, one whose parent went says nothing when it closes.
void TScriptedDialogs::Close(TNotice& notice) {
    if (!std::exchange(notice.open, false)) {
        return;
    }
    if (notice.parent) {
        notice.closed();
    }
}

int TScriptedDialogs::OpenNotices() const {
    return static_cast<int>(std::count_if(notices_.begin(), notices_.end(),
                                          [](const auto& notice) { return notice->open; }));
}

void TScriptedDialogs::CloseNotice() {
    const auto oldest = std::find_if(notices_.begin(), notices_.end(),
                                     [](const auto& notice) { return notice->open; });
    if (oldest == notices_.end()) {
        throw std::logic_error("no box open to close");
    }
    const std::shared_ptr<TNotice> notice = *oldest; // closing may show the next box
    Close(*notice);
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

bool TScriptedDialogs::Ask(QWidget*, const QString& caption, const QString& text,
                           const QString& yes, const QString& no) {
    Shown << caption + '|' + text + '|' + yes + '|' + no;
    if (QuestionAnswers.empty()) {
        throw std::logic_error("unexpected question: " + text.toStdString());
    }
    const bool answer = QuestionAnswers.front();
    QuestionAnswers.pop_front();
    return answer;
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

std::optional<QString> TScriptedDialogs::SaveFileName(QWidget*, const QString&,
                                                      const QString& start, const QString&) {
    SaveStarts << start;
    if (SaveAnswers.empty()) {
        throw std::logic_error("unexpected save dialog");
    }
    std::optional<QString> answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    return answer;
}

bool TScriptedDialogs::ChoosePrinter(QWidget*, QPrinter& printer) {
    if (PrinterAnswers.empty()) {
        throw std::logic_error("unexpected print dialog");
    }
    const std::optional<QString> answer = PrinterAnswers.front();
    PrinterAnswers.pop_front();
    if (answer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*answer);
    }
    return answer.has_value();
}

void TScriptedDialogs::ShowAbout(QWidget*, const QString& caption, const QString& text) {
    Shown.append(caption + "|" + text);
}

bool TScriptedDialogs::OpenOnDesktop(const QString& path) {
    OpenedOnDesktop.append(path);
    return true;
}

} // namespace tarvelin::testing
