// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/desktop.h"
#include "app/desktop/dialogs.h"
#include "app/main_window/main_window.h"
#include "app/settings/password_store.h"
#include "app/settings/saved_settings.h"
#include "core/i18n/message_catalogue.h"
#include "main_window_widgets.h"
#include "program_files.h"
#include "scripted_dialogs.h"
#include "shown_texts.h"
#include "temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tarvelin;
using namespace tarvelin::testing;

// Drives one TFormMain per case through its own widgets and checks its texts, places, focus,
// locking and messages. SetUp runs FormCreate on the finished fixture, each case then types and
// clicks through ui, and the results are read back from the widgets or from dialogs, which records
// messages as "caption|text" and hands out prepared folder answers. TearDown checks the texts
// gathered during the case while the window still exists. The notice test at the end uses no
// fixture: it opens real message boxes and finds them among the top-level widgets.
class FormMain : public ::testing::Test {
  protected:
    void SetUp() override { form.FormCreate(); }
    void TearDown() override { shownTexts.ExpectAllInTemplate(dialogs); }

    // Clears first, so the text replaces what was there; an empty text leaves the box empty. The
    // rest arrives as single key presses, so the window reacts as it would to a user.
    void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Closing with the box ticked saves the settings; every case starts without them.
    TProgramFiles files;
    // Members are built in this order and destroyed in reverse: the dialogs are in place before
    // the form is built and outlive it, and ui can only be made from a form that already exists.
    TScriptedDialogs dialogs;
    TFormMain form;
    const TMainWindowWidgets ui{form};
    TShownTextsWatch shownTexts;
};

TEST_F(FormMain, StartStateTextsAndHints) {
    EXPECT_EQ(WithoutMarker(ui.UserLabel->text()), "eQSL User:");
    EXPECT_EQ(WithoutMarker(ui.PasswordLabel->text()), "eQSL Password:");
    EXPECT_EQ(WithoutMarker(ui.PathLabel->text()), "Path to store your QSLs:");
    EXPECT_EQ(WithoutMarker(ui.SaveDataCheckBox->text()), "Save my data");
    EXPECT_EQ(WithoutMarker(ui.ExitButton->text()), "Exit");
    EXPECT_EQ(WithoutMarker(ui.DownloadButton->text()), "Download");
    EXPECT_EQ(WithoutMarker(ui.FolderButton->text()), "");
    EXPECT_EQ(ui.ExitButton->toolTip(), "Exit from this program");
    EXPECT_EQ(ui.DownloadButton->toolTip(), "Start your download");
    EXPECT_EQ(ui.FolderButton->toolTip(), "Select the path where you whish save QSLs");
    for (QWidget* quiet : std::initializer_list<QWidget*>{ui.txtUser, ui.txtPassword, ui.txtPath,
                                                          ui.SaveDataCheckBox, ui.UserLabel,
                                                          ui.StatusLine, ui.ProgressBar}) {
        EXPECT_TRUE(quiet->toolTip().isEmpty()) << quiet->objectName().toStdString();
    }
    EXPECT_EQ(ui.StatusLine->text(), "");
    // All three boxes are still empty, and the check box opens only when each holds some text.
    EXPECT_FALSE(ui.SaveDataCheckBox->isEnabled());
    EXPECT_FALSE(ui.SaveDataCheckBox->isChecked());
    EXPECT_TRUE(ui.txtUser->isEnabled() && ui.txtPassword->isEnabled() && ui.txtPath->isEnabled());
    EXPECT_EQ(ui.txtPassword->echoMode(), QLineEdit::Password);
    // The edit only knows that it hides its text; the character drawn instead comes from the
    // style, so the box's own style is asked.
    EXPECT_EQ(ui.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), '*');
    EXPECT_EQ(ui.ProgressBar->minimum(), 0);
    EXPECT_EQ(ui.ProgressBar->maximum(), 100);
    EXPECT_EQ(ui.ProgressBar->value(), 0);
    // The call sign's label leads to the accounts' box, whose line takes the typing.
    EXPECT_EQ(ui.UserLabel->buddy(), ui.txtUser->parentWidget());
    // The expected path goes through the same separator conversion, so the comparison also holds
    // where folders are parted by backslashes.
    EXPECT_EQ(SettingsFileName(),
              QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/config.ini"));
}

TEST_F(FormMain, FixedGeometryAndControlPlaces) {
    form.show();
    // Lets the pending layout work run, so that the sizes and the menu bar's height below are
    // final.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.centralWidget()->size(), QSize(633, 333));
    // Equal limits are what make the size fixed: no drag can change it.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.width(), 633);
    // The 333 belong to the central area alone. With a menu bar 22 high, the window is 355 high.
    EXPECT_EQ(form.height(), 333 + ui.MenuBar->height());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    form.close();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Centred over the whole virtual desktop, in whole pixels: on one 800 wide, (800 - 633) / 2
    // gives x = 83.
    EXPECT_EQ(form.pos(),
              QPoint((desktop.width() - form.width()) / 2, (desktop.height() - form.height()) / 2));
    // The call sign box is the saved accounts' box, which holds the line typed into.
    auto* accounts = form.findChild<QComboBox*>("AccountBox");
    ASSERT_NE(accounts, nullptr);
    EXPECT_EQ(ui.txtUser->parentWidget(), accounts);
    // Each rectangle is x, y, width, height within the central widget. The right-hand column ends
    // at one edge, 605: 515 + 90 for the nickname, 25 + 580 for the progress bar, 552 + 53 for the
    // folder button and 480 + 125 for Download. Moving one of them means moving the others too.
    const std::vector<std::pair<QWidget*, QRect>> places = {
        {accounts, {237, 34, 168, 27}},
        {ui.UserLabel, {53, 34, 172, 18}},
        // Beside the call sign, for one of several accounts of a call sign; most leave it empty.
        {ui.NicknameLabel, {409, 34, 100, 18}},
        {ui.txtNickname, {515, 34, 90, 27}},
        {ui.txtPassword, {237, 72, 168, 27}},
        {ui.PasswordLabel, {55, 72, 170, 18}},
        {ui.txtPath, {237, 112, 307, 27}},
        {ui.PathLabel, {10, 112, 215, 18}},
        {ui.SaveDataCheckBox, {237, 152, 115, 24}},
        {ui.ProgressBar, {25, 229, 580, 20}},
        {ui.FolderButton, {552, 104, 53, 48}},
        {ui.DownloadButton, {480, 264, 125, 46}},
        {ui.ExitButton, {25, 264, 125, 46}},
    };
    for (const auto& [widget, rect] : places) {
        EXPECT_EQ(widget->geometry(), rect) << widget->objectName().toStdString();
        // The places are relative to the parent, so they only mean what the table says if that
        // parent is the central widget.
        EXPECT_EQ(widget->parentWidget(), form.centralWidget());
    }
    // Only the position is fixed here, because the width follows the text.
    EXPECT_EQ(ui.StatusLine->pos(), QPoint(25, 192));
    EXPECT_EQ(ui.MenuBar->actions().size(), 2);
    EXPECT_EQ(WithoutMarker(ui.MenuBar->actions()[0]->text()), "Tools");
    EXPECT_EQ(WithoutMarker(ui.MenuBar->actions()[1]->text()), "About");
    // Compared as a list, so the order of the menu entries counts as well as their presence.
    EXPECT_EQ(ui.ToolsMenu->actions(),
              QList<QAction*>({ui.ShowCardsAction, ui.OpenCardFolderAction,
                               ui.OpenProgramFolderAction, ui.ScheduleAction, ui.WholeInboxAction,
                               form.findChild<QAction*>("ForgetAccountAction")}));
    EXPECT_EQ(WithoutMarker(ui.ShowCardsAction->text()), "Show cards");
    EXPECT_EQ(WithoutMarker(ui.ScheduleAction->text()), "Fetch new cards every day…");
}

TEST_F(FormMain, TabOrderSkipsDisabledControls) {
    form.show();
    QApplication::setActiveWindow(&form);
    // Without an active window there is no focus widget, and the key clicks below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Only the first box is given the focus directly. Each Tab goes to whichever widget has the
    // focus by then, so after one wrong stop the later ones are likely to fail too; the first
    // index reported is the one to look at.
    const auto walk = [&](const std::vector<QWidget*>& order) {
        order.front()->setFocus();
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
        }
    };
    // With the texts empty the check box is disabled, and Tab passes from the path straight to the
    // folder button.
    walk({ui.txtUser, ui.txtNickname, ui.txtPassword, ui.txtPath, ui.FolderButton,
          ui.DownloadButton, ui.ExitButton});
    Type(ui.txtUser, "A");
    Type(ui.txtPassword, "B");
    Type(ui.txtPath, "C");
    // Three texts enable the check box, which now takes its stop between the path and the folder
    // button.
    walk({ui.txtUser, ui.txtNickname, ui.txtPassword, ui.txtPath, ui.SaveDataCheckBox,
          ui.FolderButton, ui.DownloadButton, ui.ExitButton});
    form.close();
}

// Alt+letter, whatever box has the focus: a label's letter puts the focus into its box, the
// check box's ticks it, About's shows the About box, and the Tools menu opens instead of a letter
// going into the box.
TEST_F(FormMain, AltAndALetterReachTheBoxesTheCheckBoxAndTheMenus) {
    EXPECT_EQ(ui.MnemonicFaults(), "");
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Takes the key from the text itself, so "&Path" gives Alt+P and a changed letter needs no
    // change here. A text without a marked letter gives an empty sequence; the assertion then
    // leaves only this lambda, and the case goes on.
    const auto press = [](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        ASSERT_FALSE(key.isEmpty()) << text.toStdString();
        QTest::keyClick(QApplication::focusWidget(), key[0].key(), key[0].keyboardModifiers());
    };
    ui.txtUser->setFocus();
    // The focus starts in the call sign box, so that label comes last: each press has to move the
    // focus, and none can pass because it was already there.
    for (QLabel* label : {ui.PathLabel, ui.PasswordLabel, ui.UserLabel}) {
        press(label->text());
        EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << label->objectName().toStdString();
    }
    // The letters moved the focus and were not typed.
    EXPECT_EQ(ui.txtUser->text(), "");
    // The check box answers its letter only while enabled, which takes all three texts.
    Type(ui.txtUser, "AG5R");
    Type(ui.txtPassword, "pw");
    Type(ui.txtPath, "/tmp");
    press(ui.SaveDataCheckBox->text());
    // A button pressed by its letter is shown pressed for a moment first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.SaveDataCheckBox->isChecked(); }, 5000));
    // Opens the boxes again, since a disabled call sign box could not take the focus below, and
    // keeps the closing window from saving the settings.
    ui.SaveDataCheckBox->setChecked(false);
    press(ui.AboutAction->text());
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].startsWith("About Tarvelin|")) << dialogs.Shown[0].toStdString();

    // Last: once a popup has gone, the offscreen platform leaves it the active window, where a
    // desktop gives the activation back to the window.
    ui.txtUser->setFocus();
    QTest::keyClick(ui.txtUser, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.ToolsMenu->isVisible(); }, 5000));
    // Had Alt+T gone into the box, its letter would stand after the call sign.
    EXPECT_EQ(ui.txtUser->text(), "AG5R");
    ui.ToolsMenu->close();
    form.close();
}

TEST_F(FormMain, LockFollowsTheThreeTexts) {
    struct Case {
        QString user, password, path;
        bool enabled;
    };
    // A single space counts as text, since nothing is trimmed, while one empty box is enough to
    // keep the check box disabled.
    for (const Case& c : {Case{.user = "A", .password = "p", .path = "/", .enabled = true},
                          Case{.user = " ", .password = " ", .path = " ", .enabled = true},
                          Case{.user = "", .password = "p", .path = "/", .enabled = false},
                          Case{.user = "A", .password = "", .path = "/", .enabled = false},
                          Case{.user = "A", .password = "p", .path = "", .enabled = false}}) {
        Type(ui.txtUser, c.user);
        Type(ui.txtPassword, c.password);
        Type(ui.txtPath, c.path);
        EXPECT_EQ(ui.SaveDataCheckBox->isEnabled(), c.enabled)
            << c.user.toStdString() << "|" << c.path.toStdString();
    }
    // The last case left only the path empty, with "A" and "p" still in the other boxes, so this
    // one text enables the check box again.
    Type(ui.txtPath, "/tmp");
    ui.SaveDataCheckBox->click();
    EXPECT_TRUE(ui.SaveDataCheckBox->isChecked());
    EXPECT_FALSE(ui.txtUser->isEnabled() || ui.txtPassword->isEnabled() || ui.txtPath->isEnabled());
    // The lock covers the typed boxes only; a run and a new folder choice stay possible.
    EXPECT_TRUE(ui.DownloadButton->isEnabled() && ui.FolderButton->isEnabled());
    ui.SaveDataCheckBox->click();
    EXPECT_TRUE(ui.txtUser->isEnabled() && ui.txtPassword->isEnabled() && ui.txtPath->isEnabled());
}

TEST_F(FormMain, FolderDialogSequences) {
    Type(ui.txtUser, "AG5R");
    Type(ui.txtPassword, "pw");
    Type(ui.txtPath, "/typed/by/hand");
    ui.SaveDataCheckBox->click(); // locked
    // One answer for each click on the folder button, in order; nullopt stands for a cancel.
    dialogs.FolderAnswers = {std::nullopt, QString("/tmp/cards"), std::nullopt,
                             QString("/srv/qsl")};

    // A cancel before any choice empties the box: ticked, but the box can no longer be unticked.
    ui.FolderButton->click();
    EXPECT_EQ(ui.txtPath->text(), "");
    EXPECT_TRUE(ui.SaveDataCheckBox->isChecked());
    EXPECT_FALSE(ui.SaveDataCheckBox->isEnabled());
    EXPECT_FALSE(ui.txtPath->isEnabled());

    ui.FolderButton->click();
    EXPECT_EQ(ui.txtPath->text(), "/tmp/cards");
    EXPECT_TRUE(ui.SaveDataCheckBox->isEnabled());
    // Unticking unlocks the path box, so that it can hold something other than the last choice.
    ui.SaveDataCheckBox->click();
    Type(ui.txtPath, "/edited");

    // A cancel after a choice brings that choice back, whatever the box held meanwhile.
    ui.FolderButton->click();
    EXPECT_EQ(ui.txtPath->text(), "/tmp/cards");
    ui.FolderButton->click();
    EXPECT_EQ(ui.txtPath->text(), "/srv/qsl");
    // The dialog starts in the last folder chosen through it, not in what the box holds: the first
    // two starts are empty despite "/typed/by/hand", and the last two ignore "/edited". "/srv/qsl"
    // was chosen only in the fourth dialog, too late to be a start.
    EXPECT_EQ(dialogs.FolderStarts, QStringList({"", "", "/tmp/cards", "/tmp/cards"}));
}

// The status line is as wide as its text: a long one reaches past the window's edge, and a shorter
// one after it gives the room back.
TEST_F(FormMain, TheStatusLineIsAsWideAsItsText) {
    form.show();
    QCoreApplication::processEvents();
    ui.StatusLine->ShowText("Login to eQSL site...");
    EXPECT_EQ(ui.StatusLine->text(), "Login to eQSL site...");
    const int shortWidth = ui.StatusLine->width();
    ui.StatusLine->ShowText(QString(300, 'W'));
    // The line starts at x = 25 and right() is x + width - 1, so the text has to be at least 610
    // wide to pass 633.
    EXPECT_GT(ui.StatusLine->geometry().right(), form.centralWidget()->width());
    EXPECT_GT(ui.StatusLine->width(), shortWidth);
    ui.StatusLine->ShowText("Login to eQSL site...");
    // Exactly the earlier width, not merely a smaller one, so nothing of the long text's width
    // remains.
    EXPECT_EQ(ui.StatusLine->width(), shortWidth);
    form.close();
}

// A failed check before a run moves the focus to the box at fault, unless "Save my data" keeps
// that box closed; no run starts.
TEST_F(FormMain, FocusMovesOnlyToEnabledBoxes) {
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Type(ui.txtUser, "A");
    // A click from code does not move the focus, so it is put on the button first; wherever it is
    // afterwards, the failed check decided.
    ui.DownloadButton->setFocus();
    ui.DownloadButton->click();
    // The password and the path are both missing, and the password is the one reported: the checks
    // stop at the first fault.
    EXPECT_TRUE(ui.txtPassword->hasFocus());
    Type(ui.txtPassword, "B");
    Type(ui.txtPath, "/no/such/folder");
    ui.DownloadButton->setFocus();
    // Ticking disables the path box, the one at fault in the next check.
    ui.SaveDataCheckBox->click();
    ui.DownloadButton->click();
    EXPECT_TRUE(ui.DownloadButton->hasFocus());
    EXPECT_FALSE(form.IsRunning());
    EXPECT_EQ(dialogs.Shown, QStringList({"test_main_window|Please, enter your eQSL password.",
                                          "test_main_window|The path does not exist. Please, "
                                          "check it"}));
    form.close();
}

// The part before the bar is the caption, here the name of the test program. All three boxes are
// empty, yet only the call sign is asked for.
TEST_F(FormMain, MessageBoxesCarryTheProgramName) {
    ui.DownloadButton->click();
    EXPECT_EQ(dialogs.Shown, QStringList({"test_main_window|Please, enter your eQSL user."}));
}

TEST_F(FormMain, ExitButtonAndTitleBarCloseTheWindow) {
    // The second round shows the same form again, so closing must hide the window and leave it
    // usable.
    for (const bool byButton : {true, false}) {
        form.show();
        ASSERT_TRUE(form.isVisible());
        if (byButton) {
            ui.ExitButton->click();
        } else {
            form.close();
        }
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(FormMain, AboutShowsTheVersionTheLicenceAndWhereFilesAreKept) {
    ui.AboutAction->trigger();
    ASSERT_EQ(dialogs.Shown.size(), 1);
    const QString shown = dialogs.Shown[0];
    // The line break right after the version makes the match exact: a longer version with the same
    // beginning would fail.
    EXPECT_TRUE(shown.startsWith("About Tarvelin|Tarvelin " TARVELIN_TEST_VERSION "\n"))
        << shown.toStdString();
    for (const QString& part : {QStringLiteral("GNU General Public License, version 3 or later"),
                                QStringLiteral("Qt ") + qVersion(), QStringLiteral("OpenSSL"),
                                QStringLiteral("config.ini"), QStringLiteral("inbox.tmp"),
                                ProgramFolder(), QStringLiteral("system keyring")}) {
        EXPECT_TRUE(shown.contains(part)) << part.toStdString();
    }
}

// Installed, the files are kept in the user's folders: About names them, not the program's.
TEST_F(FormMain, AboutNamesTheFoldersInUse) {
    struct Case {
        TFileFolders folders;
        QString says;
    };
    // The wording follows the folders: two different ones are each named, two equal ones are named
    // once, and the flag set to true adds that they are beside the program.
    for (const Case& c :
         {Case{{"/home/ag5r/.config/tarvelin/", "/home/ag5r/.local/state/tarvelin/", false},
               "Your settings (config.ini) are kept in /home/ag5r/.config/tarvelin/, the last "
               "inbox export (inbox.tmp) in /home/ag5r/.local/state/tarvelin/."},
          Case{{"/roaming/Tarvelin/", "/roaming/Tarvelin/", false},
               "Your settings (config.ini) and the last inbox export (inbox.tmp) are kept in "
               "/roaming/Tarvelin/."},
          Case{{"/opt/hamradio/", "/opt/hamradio/", true},
               "Your settings (config.ini) and the last inbox export (inbox.tmp) are kept beside "
               "the program, in /opt/hamradio/."}}) {
        const QString shown = TFormMain::AboutText(c.folders);
        EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(c.says))) << shown.toStdString();
    }
}

TEST_F(FormMain, ToolsOpenTheCardFolderAndTheProgramFolder) {
    tarvelin::testing::TTempDir cards;
    ui.ToolsMenu->popup({0, 0}); // opening the menu looks at the path box
    ui.ToolsMenu->hide();
    EXPECT_FALSE(ui.OpenCardFolderAction->isEnabled());
    Type(ui.txtPath, "/no/such/folder");
    EXPECT_FALSE(ui.OpenCardFolderAction->isEnabled());
    // The menu is not opened again after this change, so the action has to follow the text of the
    // path box by itself, even when no key was pressed.
    ui.txtPath->setText(QString::fromStdString(cards.Path().string()));
    ASSERT_TRUE(ui.OpenCardFolderAction->isEnabled());
    ui.OpenCardFolderAction->trigger();
    ui.OpenProgramFolderAction->trigger();
    EXPECT_EQ(dialogs.OpenedOnDesktop,
              QStringList({QString::fromStdString(cards.Path().string()), ProgramFolder()}));
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

namespace {

// Finds the first message box on screen, or null if there is none. Visibility is checked because a
// closed box can stay among the top-level widgets until it is deleted. With several open at once,
// which one comes back is not defined, so the caller keeps to one.
QMessageBox* OpenBox() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

// The box the run does not wait for, as the user gets it: the window under it stays in use; OK
// tells the window, a close from the program does not, and a box whose window went tells nothing.
TEST(SystemDialogs, ANoticeLeavesItsWindowInUseAndTellsOnlyTheUsersClose) {
    int closed = 0;
    // Held by a pointer so that the window can be destroyed in the middle of the test.
    auto parent = std::make_unique<QWidget>();
    parent->show();
    // The call returns while the box is still open, handing back a function that closes it from
    // the program.
    const std::function<void()> close =
        Dialogs().ShowNotice(parent.get(), "caption", "first\nsecond", [&] { ++closed; });
    // The guarded pointer turns null when the box is deleted, which is how the test tells deleted
    // from merely hidden.
    QPointer<QMessageBox> box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "first\nsecond");
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(closed, 0);
    box->button(QMessageBox::Ok)->click();
    // The deletion may come only after control returns to the event loop, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000));
    EXPECT_EQ(closed, 1);
    close(); // the box is gone: nothing happens

    const std::function<void()> closeSecond =
        Dialogs().ShowNotice(parent.get(), "caption", "third", [&] { ++closed; });
    box = OpenBox();
    ASSERT_NE(box, nullptr);
    closeSecond();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000));
    // Still 1 from the click on OK: the close from the program was not counted.
    EXPECT_EQ(closed, 1);

    Dialogs().ShowNotice(parent.get(), "caption", "fourth", [&] { ++closed; });
    box = OpenBox();
    ASSERT_NE(box, nullptr);
    parent.reset();
    // No waiting here: a parent deletes its children at once, in its own destructor.
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(closed, 1);
}
