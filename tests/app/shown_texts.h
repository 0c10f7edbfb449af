// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace tarvelin::testing {

class TScriptedDialogs;

// What a window and its parts show a user as text: titles, labels, buttons, menus and their
// entries, tool tips, placeholder texts, and the names and descriptions a screen reader tells.
// What the user typed into a box and the items of a view (the cards' names) are the user's data
// and are left out.
QStringList ShownTexts(const QWidget& window);

// A command's or a label's text as its user reads it: without the "&" that marks its Alt+letter,
// and "&&" as the one "&" it shows.
QString WithoutMarker(const QString& text);

// The texts of a translation template, and whether a text shown is made of them.
class TTemplateTexts {
  public:
    explicit TTemplateTexts(const QString& potFile);
    // languages/tarvelin.pot: the texts the program offers its translators.
    static const TTemplateTexts& Program();

    // The words of the text that come neither from the template (its texts with their %1, %2
    // filled in, or several of them in a row) nor from data; none when the text is the
    // template's. Data is what is given, durations, and words with a digit, a path or file name,
    // or in capitals only (call signs, bands, modes).
    QStringList ForeignWords(const QString& text, const QStringList& data = {}) const;

  private:
    // The parts of the template's texts between their %1, %2, longest first.
    QStringList pieces_;
};

// Gathers, while it lives, the texts of every window each time it is shown or repainted, so that
// the states a test passes through are seen and not only the last one.
class TShownTextsWatch : public QObject {
  public:
    TShownTextsWatch();
    ~TShownTextsWatch() override;

    // Every text seen so far, those of the windows that are open now, and those of the boxes the
    // dialogs showed are in the translation template: otherwise a user of another language
    // reads them in English. The error report's own message is the error's, not the program's.
    void ExpectAllInTemplate(const TScriptedDialogs& dialogs, const QStringList& data = {});

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Look(const QWidget& window);

    QSet<QString> seen_;
};

} // namespace tarvelin::testing
