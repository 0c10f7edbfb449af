// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>
#include <utility>

namespace tarvelin {

namespace {

class TSystemDialogs : public TDialogs {
  public:
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }

    std::function<void()> ShowNotice(QWidget* parent, const QString& caption, const QString& text,
                                     std::function<void()> closed) override {
        auto* box = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        // Tied to the parent too: a window that is going hears nothing more from its box.
        const QMetaObject::Connection heard =
            QObject::connect(box, &QDialog::finished, parent != nullptr ? parent : box,
                             [closed = std::move(closed)] { closed(); });
        box->show();
        return [box = QPointer<QMessageBox>(box), heard] {
            QObject::disconnect(heard);
            if (box) {
                box->close();
            }
        };
    }

    bool ErrorReport(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                        parent);
        box.setDefaultButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok;
    }

    bool Ask(QWidget* parent, const QString& caption, const QString& text, const QString& yes,
             const QString& no) override {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
        QPushButton* yesButton = box.addButton(yes, QMessageBox::YesRole);
        QPushButton* noButton = box.addButton(no, QMessageBox::NoRole);
        box.setDefaultButton(noButton);
        box.setEscapeButton(noButton);
        box.exec();
        return box.clickedButton() == yesButton;
    }

    std::optional<QString> SelectDirectory(QWidget* parent, const QString& start) override {
        QFileDialog dialog(parent, QCoreApplication::translate("QFileDialog", "Select Directory"),
                           start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setSizeGripEnabled(true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    }

    std::optional<QString> SaveFileName(QWidget* parent, const QString& caption,
                                        const QString& start, const QString& filter) override {
        const QPointer<QFileDialog> dialog = new QFileDialog(parent, caption, start, filter);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        const bool chosen =
            dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty();
        const QString name = chosen ? dialog->selectedFiles().constFirst() : QString();
        delete dialog;
        if (!chosen) {
            return std::nullopt;
        }
        return QDir::toNativeSeparators(name);
    }

    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override {
        // On the heap: a parent that goes while the dialog is open takes the dialog with it.
        const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
        // The album is printed whole: a range of its pages would be ignored.
        dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
        const bool chosen = dialog->exec() == QDialog::Accepted && dialog;
        delete dialog;
        return chosen;
    }

    void ShowAbout(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox::about(parent, caption, text);
    }

    bool OpenOnDesktop(const QString& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

TSystemDialogs systemDialogs;
TDialogs* current = &systemDialogs;

} // namespace

TDialogs& Dialogs() {
    return *current;
}

void SetDialogs(TDialogs* dialogs) {
    current = dialogs != nullptr ? dialogs : &systemDialogs;
}

QString ApplicationTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace tarvelin
