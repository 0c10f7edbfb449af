// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/account_book.h"
#include "settings_fixture.h"

#include <QRegularExpression>

using namespace tarvelin;
using namespace tarvelin::testing;

// This program talks to a session bus address where nothing listens, set before anything in it
// looks for the keyring.
static const bool noSessionBus =
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvelin-bus");

TEST_F(SettingsTest, UnreachableKeyringSavesNothingInTheClear) {
    {
        auto form = Start();
        Fill(*form, "AG5R", "never on disk", "/q");
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
        EXPECT_FALSE(form->isVisible());
    }
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].startsWith(
        "test_settings_no_keyring|The password could not be saved to the system "
        "keyring: "));
    shownData << dialogs.Shown[0].section("keyring: ", 1); // the keyring's reason, in its words
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/q\r\n");
    // The next start cannot have the password either: the boxes stay open, and the status line
    // says why.
    auto form = Start();
    EXPECT_EQ(Widgets(*form).txtUser->text(), "AG5R");
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "");
    EXPECT_FALSE(Widgets(*form).SaveDataCheckBox->isChecked());
    EXPECT_TRUE(Widgets(*form).txtUser->isEnabled() && Widgets(*form).txtPassword->isEnabled() &&
                Widgets(*form).txtPath->isEnabled());
    const QRegularExpression why(
        "^Saved password not readable \\((.+)\\): please, enter your eQSL password\\.$");
    const QRegularExpressionMatch match = why.match(Widgets(*form).StatusLine->text());
    EXPECT_TRUE(match.hasMatch()) << Widgets(*form).StatusLine->text().toStdString();
    shownData << match.captured(1);
}

TEST_F(SettingsTest, UnreachableKeyringFallsBackToTheLegacyKey) {
    WriteConf("[eQSL_User]\r\nUser=AG5R\r\nPassword=old\r\n");
    auto form = Start();
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "old");
    EXPECT_TRUE(Widgets(*form).SaveDataCheckBox->isChecked());
}

// Without a keyring the saved accounts are shown without their passwords, "Save my data"
// unticked: closing the window is no asking to forget them.
TEST_F(SettingsTest, UnreachableKeyringForgetsNoAccountAtClosing) {
    const char* const saved = "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/qsl/ag5r\r\n"
                              "\r\n[eQSL_User2]\r\nUser=EA1XYZ\r\nPath=/qsl/ea1xyz\r\n";
    WriteConf(saved);
    auto form = Start();
    ASSERT_EQ(Widgets(*form).txtUser->text(), "AG5R");
    ASSERT_FALSE(Widgets(*form).SaveDataCheckBox->isChecked());
    // The keyring's reason, in its words.
    shownData
        << QRegularExpression("\\((.+)\\)").match(Widgets(*form).StatusLine->text()).captured(1);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ConfText(), saved);
    EXPECT_TRUE(dialogs.Shown.isEmpty()) << dialogs.Shown.join('\n').toStdString();
}

// The account book tells the same to whoever asks it: the keyring's refusal when the data is
// saved, and why the password cannot be had when the account is shown.
TEST_F(SettingsTest, UnreachableKeyringTheAccountBookTellsWhy) {
    tarvelin::TAccountBook book(ConfFile());
    const tarvelin::TClosing closing =
        book.Close({.User = "AG5R", .Password = "never on disk", .Path = "/q", .SaveData = true});
    EXPECT_TRUE(
        closing.KeyringError.startsWith("The password could not be saved to the system keyring: "))
        << closing.KeyringError.toStdString();
    EXPECT_TRUE(closing.FolderTaken.isEmpty() && closing.Unsaved.empty());
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/q\r\n");

    book.Read();
    ASSERT_EQ(book.Accounts().size(), 1u);
    const tarvelin::TShownAccount shown = book.Show(book.Accounts().front());
    EXPECT_EQ(shown.Password, std::nullopt);
    EXPECT_TRUE(QRegularExpression("^Saved password not readable \\((.+)\\): please, enter your "
                                   "eQSL password\\.$")
                    .match(shown.PasswordMissing)
                    .hasMatch())
        << shown.PasswordMissing.toStdString();
}
