// SPDX-License-Identifier: GPL-3.0-or-later
#include "shown_texts.h"

#include "app/cards/country_data.h"
#include "app/desktop/dialogs.h"
#include "app/i18n/window_texts.h"
#include "core/http/connection.h"
#include "scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tarvelin::testing {

namespace {

void AddActionTexts(const QAction& action, QStringList& texts) {
    texts << WithoutMarker(action.text()) << action.iconText() << action.toolTip()
          << action.statusTip() << action.whatsThis();
}

void AddWidgetTexts(const QWidget& widget, QStringList& texts) {
    if (widget.isWindow()) {
        texts << widget.windowTitle();
    }
    texts << widget.toolTip() << widget.statusTip() << widget.whatsThis() << widget.accessibleName()
          << widget.accessibleDescription();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // Only a label with a buddy takes its "&" for a marker.
        texts << (label->buddy() ? WithoutMarker(label->text()) : label->text());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        texts << WithoutMarker(button->text());
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        texts << edit->placeholderText();
    } else if (const auto* menu = qobject_cast<const QMenu*>(&widget)) {
        texts << WithoutMarker(menu->title());
    } else if (const auto* bar = qobject_cast<const QProgressBar*>(&widget)) {
        if (bar->isTextVisible()) {
            texts << bar->text();
        }
    }
    for (const QAction* action : widget.actions()) {
        AddActionTexts(*action, texts);
    }
}

QString Unescaped(const QString& quoted) {
    QString text;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size()) {
            const QChar next = quoted[++i];
            text += next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next;
        } else {
            text += quoted[i];
        }
    }
    return text;
}

// The msgid of every entry, its continued lines joined.
QStringList Msgids(const QString& pot) {
    QStringList ids;
    bool inId = false;
    for (const QString& line : pot.split('\n')) {
        if (line.startsWith(QLatin1String("msgid \""))) {
            ids << Unescaped(line.mid(7).chopped(1));
            inId = true;
        } else if (inId && line.startsWith('"')) {
            ids.last() += Unescaped(line.mid(1).chopped(1));
        } else {
            inId = false;
        }
    }
    ids.removeAll(QString());
    return ids;
}

bool IsData(const QString& word) {
    static const QRegularExpression data(QStringLiteral("[0-9/\\\\._]"));
    return word.contains(data) || word.toUpper() == word;
}

void ByLengthLongestFirst(QStringList& texts) {
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

} // namespace

QStringList ShownTexts(const QWidget& window) {
    QStringList texts;
    AddWidgetTexts(window, texts);
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        // A tab bar makes its scroll buttons even when told to use none; they are never shown.
        const auto* bar = qobject_cast<const QTabBar*>(child->parentWidget());
        if (bar != nullptr && !bar->usesScrollButtons() &&
            qobject_cast<const QToolButton*>(child)) {
            continue;
        }
        AddWidgetTexts(*child, texts);
    }
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

QString WithoutMarker(const QString& text) {
    static const QRegularExpression marked(QStringLiteral("&(.)"));
    return QString(text).replace(marked, QStringLiteral("\\1"));
}

TTemplateTexts::TTemplateTexts(const QString& potFile) {
    QFile pot(potFile);
    if (!pot.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no template " + potFile.toStdString());
    }
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    for (const QString& id : Msgids(QString::fromUtf8(pot.readAll()))) {
        pieces_ << id.split(placeholder, Qt::SkipEmptyParts);
        if (id.endsWith(':')) {
            pieces_ << id.chopped(1); // a label names its box without its colon
        }
    }
    pieces_.removeDuplicates();
    ByLengthLongestFirst(pieces_);
}

const TTemplateTexts& TTemplateTexts::Program() {
    static const TTemplateTexts program(QStringLiteral(TARVELIN_SOURCE_DIR) +
                                        QStringLiteral("/languages/tarvelin.pot"));
    return program;
}

QStringList TTemplateTexts::ForeignWords(const QString& text, const QStringList& data) const {
    // What is taken out leaves a line break behind, so that no two rests make a new word.
    QString rest = text;
    QStringList known = data;
    ByLengthLongestFirst(known);
    for (const QStringList* parts : {&std::as_const(known), &pieces_}) {
        for (const QString& part : *parts) {
            if (!part.isEmpty()) {
                rest.replace(part, QStringLiteral("\n"));
            }
        }
    }
    // Durations carry the symbols of their units, which read alike in every language.
    static const QRegularExpression duration(QStringLiteral("\\b\\d+ (h|min|s)\\b"));
    rest.remove(duration);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression edges(QStringLiteral("^\\W+|\\W+$"));
    QStringList foreign;
    for (QString word : rest.split(space, Qt::SkipEmptyParts)) {
        word.remove(edges);
        if (!word.isEmpty() && !IsData(word)) {
            foreign << word;
        }
    }
    return foreign;
}

TShownTextsWatch::TShownTextsWatch() {
    qApp->installEventFilter(this);
}

TShownTextsWatch::~TShownTextsWatch() {
    qApp->removeEventFilter(this);
}

bool TShownTextsWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::UpdateRequest:
    case QEvent::WindowTitleChange:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            Look(*static_cast<QWidget*>(watched));
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TShownTextsWatch::Look(const QWidget& window) {
    for (const QString& text : ShownTexts(window)) {
        seen_.insert(text);
    }
}

void TShownTextsWatch::ExpectAllInTemplate(const TScriptedDialogs& dialogs,
                                           const QStringList& data) {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        Look(*window);
    }
    QStringList texts(seen_.begin(), seen_.end());
    const QString errorReport = Tr(TText::ErrorReportOk);
    for (const QString& box : dialogs.Shown) {
        const QString text = box.section('|', 1);
        texts << (text.contains(errorReport) ? text.section(QStringLiteral("\n\n"), 1) : text);
    }
    texts.sort();
    // The program's own name, as the boxes' titles carry it, and the versions the About box names;
    // the country file's names of entities, which are its data in its language.
    QStringList known = data + QStringList{ApplicationTitle(),
                                           QString::fromStdString(tarvelin::TlsLibraryVersion())};
    if (const auto& countries = CountryData().File) {
        for (const std::string_view name : countries->Names()) {
            known << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        }
    }

    for (const QString& text : texts) {
        const QStringList foreign = TTemplateTexts::Program().ForeignWords(text, known);
        EXPECT_TRUE(foreign.isEmpty())
            << "shown, but not in languages/tarvelin.pot: \"" << text.toStdString() << "\" ("
            << foreign.join(' ').toStdString() << ")";
    }
}

} // namespace tarvelin::testing
