// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_fixture.h"
#include "tarvelin_application.h"

#include <QDir>
#include <QProcess>

namespace {

// The password as another program sees it in the Secret Service.
QString SecretToolLookup(const QString& settingsFile) {
    QProcess tool;
    tool.start("secret-tool", {"lookup", "server", "Tarvelin", "user", settingsFile});
    tool.waitForFinished();
    // A missing entry prints nothing, so an empty string stands for no password in the checks
    // below.
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST_F(SettingsTest, SavedAtCloseAndBackAtTheNextStart) {
    {
        // The block ends the first form before the next start reads what it saved.
        auto form = Start();
        Fill(*form, "AG5R", "s3cr", "/home/ag5r/QSL");
        // Replaces the plain password from Fill with one that has a blank and an accented letter,
        // two bytes in UTF-8, to test the trip through the keyring.
        form->ui->txtPassword->setText("s3cr\xc3\xa9t pass");
        form->ui->SaveDataCheckBox->click();
        form->close();
        EXPECT_FALSE(form->isVisible());
    }
    // The comparison is with the whole text, so a password written to the file would show.
    EXPECT_EQ(ConfText(),
              "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/home/ag5r/QSL\r\n");
    EXPECT_EQ(SecretToolLookup(ConfFile()), "s3cr\xc3\xa9t pass");

    auto form = Start();
    EXPECT_EQ(form->ui->txtUser->text(), "AG5R");
    EXPECT_EQ(form->ui->txtPassword->text(), "s3cr\xc3\xa9t pass");
    EXPECT_EQ(form->ui->txtPath->text(), "/home/ag5r/QSL");
    EXPECT_TRUE(form->ui->SaveDataCheckBox->isChecked());
    EXPECT_TRUE(form->ui->SaveDataCheckBox->isEnabled());
    EXPECT_FALSE(form->ui->txtUser->isEnabled());

    // Unticked at closing: both the file and the password go.
    form->ui->SaveDataCheckBox->click();
    form->close();
    EXPECT_FALSE(QFile::exists(ConfFile()));
    EXPECT_EQ(SecretToolLookup(ConfFile()), "");
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

TEST_F(SettingsTest, AFolderWithALineBreakIsNotSavedAndTheRestIs) {
    WriteConf("[eQSL_User]\r\nUser=OLD\r\n\r\n[Preferences]\r\nPath=/qsl\r\n");
    {
        auto form = Start();
        form->ui->SaveDataCheckBox->click(); // unlock, to type new values
        form->ui->txtUser->setText("AG5R");
        // Written as it stands, the second line would become a ServiceRoot key and send the next
        // session to another address.
        form->ui->txtPath->setText("/qsl\nServiceRoot=http://elsewhere");
        form->ui->SaveDataCheckBox->click();
        form->close();
    }
    // Each value is judged alone: the new user is in, while the path keeps its earlier value.
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/qsl\r\n");
    EXPECT_EQ(dialogs.Shown,
              QStringList{"test_settings|\"Path to store your QSLs\" was not saved: it holds a "
                          "line break or another control character."});
    auto form = Start();
    EXPECT_EQ(form->ui->txtPath->text(), "/qsl");
    EXPECT_EQ(form->Session.ServiceRoot.find("elsewhere"), std::string::npos);
    // Unticked at closing, so that the settings saved above do not stay behind.
    form->ui->SaveDataCheckBox->click();
    form->close();
}

TEST_F(SettingsTest, LegacyPasswordMovesIntoTheKeyring) {
    WriteConf("[eQSL_User]\r\nUser=AG5R\r\nPassword=legacy pw\r\n\r\n[Preferences]\r\nPath=\r\n");
    {
        auto form = Start();
        EXPECT_EQ(form->ui->txtPassword->text(), "legacy pw");
        // One of the three is empty: ticked, but the box cannot be unticked.
        EXPECT_TRUE(form->ui->SaveDataCheckBox->isChecked());
        EXPECT_FALSE(form->ui->SaveDataCheckBox->isEnabled());
        EXPECT_FALSE(form->ui->txtPath->isEnabled());
        form->close();
    }
    // The Password line is gone, while the empty Path line stays.
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=\r\n");
    EXPECT_EQ(SecretToolLookup(ConfFile()), "legacy pw");
    // With the line gone from the file, the password has to come from the keyring.
    auto form = Start();
    EXPECT_EQ(form->ui->txtPassword->text(), "legacy pw");
}

TEST_F(SettingsTest, EachSettingsFileHasItsOwnPassword) {
    // The path serves only as a key in the keyring; the test makes no file there.
    const QString other = QDir::tempPath() + "/another-copy/config.ini";
    ASSERT_TRUE(TPasswordStore(ConfFile()).Write("first").ok);
    ASSERT_TRUE(TPasswordStore(other).Write("second").ok);
    EXPECT_EQ(TPasswordStore(ConfFile()).Read(), "first");
    EXPECT_EQ(TPasswordStore(other).Read(), "second");
    // Taking out one entry must leave the other, and this one must not outlive the test.
    EXPECT_TRUE(TPasswordStore(other).Remove().ok);
    // A missing entry is nullopt, not an empty string.
    EXPECT_EQ(TPasswordStore(other).Read(), std::nullopt);
    EXPECT_EQ(TPasswordStore(ConfFile()).Read(), "first");
}

TEST_F(SettingsTest, NoFileAndUntickedCreatesNothing) {
    auto form = Start();
    Fill(*form, "AG5R", "pw", "/q");
    form->close();
    EXPECT_FALSE(QFile::exists(ConfFile()));
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

TEST_F(SettingsTest, ServiceAddressFromTheSettingsFile) {
    WriteConf("[Preferences]\r\nServiceRoot=http://127.0.0.1:8080\r\nPath=/q\r\n");
    auto form = Start();
    EXPECT_EQ(form->Session.ServiceRoot, "http://127.0.0.1:8080");
    form->close();
    // The address has to survive the closing of the window too, not just be read at the start.
    EXPECT_TRUE(ConfText().find("ServiceRoot=http://127.0.0.1:8080") != std::string::npos);
}

TEST_F(SettingsTest, UnreadableFileIsReportedAndTheWindowOpensEmpty) {
    ASSERT_TRUE(QDir().mkpath(ConfFile())); // a folder where the file should be
    // One answer for each error expected: at opening and at the first closing.
    dialogs.ErrorAnswers = {true, true};
    TFormMain form;
    // FormCreate runs inside Guarded so that its error ends as the dialog counted below, and not
    // in the test.
    TTarvelinApplication::Guarded([&] { form.FormCreate(); });
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].contains("Unable to open file \"" + ConfFile() + "\"."));
    EXPECT_FALSE(form.ui->SaveDataCheckBox->isChecked());
    EXPECT_EQ(form.ui->txtUser->text(), "");

    // Saving fails the same way at closing: reported, and the window stays open.
    form.show();
    Fill(form, "AG5R", "pw", "/q");
    form.ui->SaveDataCheckBox->click();
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.Shown.size(), 2);
    // With the folder out of the way the file can be written, so the same closing now succeeds.
    QDir(ConfFile()).removeRecursively();
    form.close();
    EXPECT_FALSE(form.isVisible());
}
