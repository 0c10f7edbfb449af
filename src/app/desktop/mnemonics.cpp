// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

namespace tarvelin {

namespace {

// Qt matches Alt+letter against the letter's capital.
char16_t Key(QChar letter) {
    return letter.toUpper().unicode();
}

// The letter a text already names, if it names one.
std::optional<QChar> MarkedLetter(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            continue;
        }
        if (text[i + 1] == '&') {
            ++i; // an "&" to show
        } else if (text[i + 1].isLetterOrNumber()) {
            return text[i + 1];
        }
    }
    return std::nullopt;
}

// The text with every "&" to show escaped, and "&" before the first free letter that starts a
// word, else before the first free letter anywhere.
QString Marked(const QString& text, QSet<char16_t>& taken) {
    QString escaped;
    std::optional<qsizetype> wordStart;
    std::optional<qsizetype> inWord;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '&') {
            escaped += QStringLiteral("&&");
            if (i + 1 < text.size() && text[i + 1] == '&') {
                ++i;
            }
            continue;
        }
        if (c.isLetter() && !taken.contains(Key(c))) {
            const bool startsWord = i == 0 || !text[i - 1].isLetterOrNumber();
            std::optional<qsizetype>& slot = startsWord ? wordStart : inWord;
            if (!slot) {
                slot = escaped.size();
            }
        }
        escaped += c;
    }
    const std::optional<qsizetype> at = wordStart ? wordStart : inWord;
    if (!at) {
        return escaped;
    }
    taken.insert(Key(escaped[*at]));
    return escaped.insert(*at, QChar('&'));
}

// How the text of one kind of item is read and written.
struct TTextOf {
    std::function<QString()> Get;
    std::function<void(const QString&)> Set;
};

std::optional<TTextOf> TextOf(QObject* item) {
    if (auto* action = qobject_cast<QAction*>(item)) {
        return TTextOf{[action] { return action->text(); },
                       [action](const QString& text) { action->setText(text); }};
    }
    if (auto* menu = qobject_cast<QMenu*>(item)) {
        return TTextOf{[menu] { return menu->title(); },
                       [menu](const QString& text) { menu->setTitle(text); }};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(item)) {
        return TTextOf{[button] { return button->text(); },
                       [button](const QString& text) { button->setText(text); }};
    }
    // Without a buddy a label shows its "&" and takes no Alt+letter.
    if (auto* label = qobject_cast<QLabel*>(item); label && label->buddy()) {
        return TTextOf{[label] { return label->text(); },
                       [label](const QString& text) { label->setText(text); }};
    }
    return std::nullopt;
}

} // namespace

QStringList WithMnemonics(const QStringList& texts) {
    QSet<char16_t> taken;
    for (const QString& text : texts) {
        if (const std::optional<QChar> letter = MarkedLetter(text)) {
            taken.insert(Key(*letter));
        }
    }
    QStringList marked;
    for (const QString& text : texts) {
        marked << (MarkedLetter(text) ? text : Marked(text, taken));
    }
    return marked;
}

QString WithoutMnemonic(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

void SetMnemonics(const QList<QObject*>& items) {
    std::vector<TTextOf> kept;
    QStringList texts;
    for (QObject* item : items) {
        if (std::optional<TTextOf> text = item ? TextOf(item) : std::nullopt) {
            texts << text->Get();
            kept.push_back(std::move(*text));
        }
    }
    const QStringList marked = WithMnemonics(texts);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const QString& text = marked[static_cast<qsizetype>(i)];
        if (text != texts[static_cast<qsizetype>(i)]) {
            kept[i].Set(text);
        }
    }
}

} // namespace tarvelin
