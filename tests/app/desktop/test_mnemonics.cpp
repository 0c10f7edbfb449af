// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/mnemonics.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tarvelin;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '"' << texts.join("\", \"").toStdString() << '"';
}
QT_END_NAMESPACE

TEST(Mnemonics, EachTextOfAWindowGetsALetterOfItsOwn) {
    struct TCase {
        const char* name;
        QStringList texts;
        QStringList marked;
    };
    const TCase cases[] = {
        {"a letter no text before holds", {"Save", "Stop", "Show"}, {"&Save", "S&top", "S&how"}},
        {"the start of a word before a letter inside one",
         {"Open", "Open program", "Open card folder"},
         {"&Open", "Open &program", "Open &card folder"}},
        {"letters told apart by their capitals", {"tools", "Tabs"}, {"&tools", "T&abs"}},
        {"a text that names its letter keeps it, also against those before it",
         {"Tools", "&Tabs", "S&tay"},
         {"T&ools", "&Tabs", "S&tay"}},
        {"an \"&\" to show is escaped", {"Q & A", "Cut &"}, {"&Q && A", "&Cut &&"}},
        {"an escaped \"&\" stays escaped", {"Rock && roll"}, {"&Rock && roll"}},
        {"a named letter beside an escaped \"&\"",
         {"&Tom && Jerry", "Tea"},
         {"&Tom && Jerry", "T&ea"}},
        {"letters beyond ASCII, by their capitals too",
         {"Übersicht", "über alles", "Файл", "файлы"},
         {"&Übersicht", "über &alles", "&Файл", "ф&айлы"}},
        {"a text without a free letter stays as it is", {"Ab", "Ba", "ab"}, {"&Ab", "&Ba", "ab"}},
        {"texts without letters", {"", "…", "42 %"}, {"", "…", "42 %"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList marked = WithMnemonics(c.texts);
        EXPECT_EQ(marked, c.marked);
        // Marking again, as after a caption changed, changes nothing.
        EXPECT_EQ(WithMnemonics(marked), marked);
        for (qsizetype i = 0; i < c.texts.size(); ++i) {
            // Read without its marker, the text is the one given.
            if (!c.texts[i].contains('&')) {
                EXPECT_EQ(WithoutMnemonic(marked[i]), c.texts[i]);
            }
        }
    }
}

// On a window's widgets: the one text that changed takes a letter the others left free, and a
// label without a buddy, which would show its "&", is left alone.
TEST(Mnemonics, OnTheWidgetsOfAWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* download = new QPushButton("Download");
    auto* save = new QCheckBox("Save my data");
    auto* label = new QLabel("Data & user:");
    auto* box = new QLineEdit;
    label->setBuddy(box);
    auto* note = new QLabel("Do not forget");
    for (QWidget* widget : std::initializer_list<QWidget*>{download, save, label, box, note}) {
        layout->addWidget(widget);
    }
    QMenu menu("Tools");
    QAction about("About");
    const QList<QObject*> items = {&menu, &about, download, save, label, note};
    SetMnemonics(items);
    EXPECT_EQ(menu.title(), "&Tools");
    EXPECT_EQ(about.text(), "&About");
    EXPECT_EQ(download->text(), "&Download");
    EXPECT_EQ(save->text(), "&Save my data");
    EXPECT_EQ(label->text(), "Data && &user:");
    EXPECT_EQ(note->text(), "Do not forget");
    EXPECT_EQ(QKeySequence::mnemonic(label->text()), QKeySequence(Qt::ALT | Qt::Key_U));

    download->setText("Stop");
    SetMnemonics(items);
    EXPECT_EQ(download->text(), "St&op");
    EXPECT_EQ(save->text(), "&Save my data");
    EXPECT_EQ(WithoutMnemonic(label->text()), "Data & user:");
}
