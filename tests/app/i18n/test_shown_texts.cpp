// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_dialogs.h"
#include "shown_texts.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

TEST(ShownTexts, TheWalkGathersEveryKindOfTextButWhatTheUserTyped) {
    QWidget window;
    window.setWindowTitle("title");
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("label");
    label->setAccessibleDescription("description");
    auto* button = new QPushButton("button");
    button->setToolTip("tip");
    auto* edit = new QLineEdit("typed");
    edit->setPlaceholderText("placeholder");
    edit->setAccessibleName("name");
    auto* bar = new QProgressBar;
    bar->setFormat("bar %v");
    bar->setValue(7);
    auto* menu = new QMenu("menu", &window);
    menu->addAction("entry")->setStatusTip("status");
    for (QWidget* part : std::initializer_list<QWidget*>{label, button, edit, bar}) {
        layout->addWidget(part);
    }
    QStringList texts = ShownTexts(window);
    texts.sort();
    EXPECT_EQ(texts, QStringList({"bar 7", "button", "description", "entry", "label", "menu",
                                  "name", "placeholder", "status", "tip", "title"}));
}

TEST(ShownTexts, TemplateTextsFilledInAreTheTemplatesAndOtherWordsAreNot) {
    struct TCase {
        QString text;
        QStringList data;
        QStringList foreign;
    };
    const TCase cases[] = {
        {"Cards in /tmp/cards-1", {}, {}},
        {"Cards: 3 of 5", {}, {}},
        // Two catalogue texts around a number, and a window text inside a catalogue text.
        {"Starting download 12 QSLs...", {}, {}},
        {"Saved password not readable (keyring locked): please, enter your eQSL password.", {}, {}},
        {"Download QSL from EA1XYZ  (3/3)...", {}, {}},
        {"1 h 05 min left", {}, {}},
        // A box named by its label, without the label's colon.
        {"\"eQSL User\" was not saved: it holds a line break or another control character.",
         {},
         {}},
        {"Cards in My cards", {"My cards"}, {}},
        {"Cards in My cards", {}, {"My", "cards"}},
        {"Show the cards of today", {}, {"Show", "the", "cards", "today"}},
        {"Stop at once", {}, {"at", "once"}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TTemplateTexts::Program().ForeignWords(c.text, c.data), c.foreign)
            << c.text.toStdString();
    }
}
