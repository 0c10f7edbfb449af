// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/pot_template.h"

#include "app/i18n/translation_setup.h"
#include "app/i18n/window_texts.h"
#include "app/main_window/main_window.h"
#include "app/start/splash_window.h"
#include "core/i18n/message_catalogue.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <span>

namespace tarvelin {

namespace {

struct TOffered {
    QString Key;
    QString Text;
    // For the translator: where the text shows, when not everywhere.
    QString Note = {};
};

// Writes down every text offered while installed, translating none.
class TRecordingTranslator : public QTranslator {
  public:
    mutable QList<TOffered> Offered;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int) const override {
        if (sourceText != nullptr && *sourceText != '\0') {
            Offered.append(
                {QString::fromStdString(TranslationKeyOf(context, sourceText, disambiguation)),
                 QString::fromUtf8(sourceText)});
        }
        return {};
    }
    bool isEmpty() const override { return false; }
};

QList<TOffered> Offered(std::span<const TWindowText> texts) {
    QList<TOffered> offered;
    for (const TWindowText& text : texts) {
        offered.append({QString::fromStdString(text.Key()), QString::fromUtf8(text.English),
                        QString::fromUtf8(text.Note)});
    }
    return offered;
}

QString Quoted(const QString& text) {
    QString escaped = text;
    escaped.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return '"' + escaped + '"';
}

QString Header() {
    return QStringLiteral(
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n");
}

// Key names of shortcuts and the layout direction are Qt's business, not the user's reading.
bool IsReadable(const TOffered& entry) {
    static const QRegularExpression shortcut(QStringLiteral("^(Alt|Ctrl|Shift|Meta)\\+"));
    return !entry.Key.startsWith(QLatin1String("QShortcut.")) &&
           entry.Text != QLatin1String("QT_LAYOUT_DIRECTION") &&
           !shortcut.match(entry.Text).hasMatch();
}

// One entry per key. A text that stands twice gets its key as message context the second time,
// so that gettext's tools accept the file and compiled catalogues keep both.
QString Entries(const QList<TOffered>& offered) {
    QString pot;
    QSet<QString> keys;
    QSet<QString> texts;
    for (const TOffered& entry : offered) {
        if (keys.contains(entry.Key) || !IsReadable(entry)) {
            continue;
        }
        keys.insert(entry.Key);
        if (!entry.Note.isEmpty()) {
            pot += "#. " + entry.Note + '\n';
        }
        pot += "#: " + entry.Key + '\n';
        if (texts.contains(entry.Text)) {
            pot += "msgctxt " + Quoted(entry.Key) + '\n';
        }
        texts.insert(entry.Text);
        pot += "msgid " + Quoted(entry.Text) + "\nmsgstr \"\"\n\n";
    }
    return pot;
}

// What Qt's dialogs offer on Windows in place of a text they offer here. The templates are written
// on Linux; a Windows user reads these in his language all the same.
QList<TOffered> WindowsOnlyTexts() {
#ifdef _WIN32
    return {};
#else
    static constexpr TWindowText texts[] = {
        {"QFileSystemModel", "My Computer", nullptr, "Shown on Windows only."},
        {"QAbstractFileIconProvider", "File Folder", "Match Windows Explorer",
         "Shown on Windows only."},
    };
    return Offered(texts);
#endif
}

template <typename Build> QList<TOffered> Record(Build build) {
    TRecordingTranslator recorder;
    QCoreApplication::installTranslator(&recorder);
    build();
    QCoreApplication::removeTranslator(&recorder);
    return recorder.Offered;
}

} // namespace

QString ProgramPot() {
    QList<TOffered> offered;
    for (const TCatalogueEntry& entry : CatalogueEntries()) {
        offered.append({QString::fromStdString(entry.TranslationKey()),
                        QString::fromUtf8(entry.DefaultText.data(),
                                          static_cast<qsizetype>(entry.DefaultText.size()))});
    }
    // The window resources' texts, as the windows ask for them while they are built.
    offered += Record([] {
        TFormSplash splash;
        TFormMain main;
    });
    offered += Offered(WindowTexts());
    return Header() + Entries(offered);
}

QString ToolkitPot() {
    QList<TOffered> offered = Record([] {
        QMessageBox box(QMessageBox::NoIcon, QString(), QString(),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QFileDialog dialog(nullptr, QCoreApplication::translate("QFileDialog", "Select Directory"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    });
    return Header() + Entries(offered + WindowsOnlyTexts());
}

} // namespace tarvelin
