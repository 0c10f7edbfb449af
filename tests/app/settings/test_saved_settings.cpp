// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/tarvelin_application.h"
#include "app/settings/saved_settings.h"
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "settings_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <filesystem>
#include <functional>
#ifdef _WIN32
// wincred.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on
#endif

using tarvelin::TSavedAccounts;
using tarvelin::testing::FakeJpeg;
using tarvelin::testing::TFakeEQSL;

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

#ifdef _WIN32
// The password as another program sees it in Credential Manager.
QString SecretToolLookup(const QString& settingsFile) {
    CREDENTIALW* credential = nullptr;
    if (!::CredReadW((QStringLiteral("Tarvelin/") + settingsFile).toStdWString().c_str(),
                     CRED_TYPE_GENERIC, 0, &credential)) {
        return {};
    }
    const QString password =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(credential->CredentialBlob),
                           credential->CredentialBlobSize / 2);
    ::CredFree(credential);
    return password;
}
#else
// The password as another program sees it in the Secret Service.
QString SecretToolLookup(const QString& settingsFile) {
    QProcess tool;
    tool.start("secret-tool", {"lookup", "server", "Tarvelin", "user", settingsFile});
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput());
}
#endif

} // namespace

TEST_F(SettingsTest, SavedAtCloseAndBackAtTheNextStart) {
    {
        auto form = Start();
        Fill(*form, "AG5R", "s3cr", "/home/ag5r/QSL");
        Widgets(*form).txtPassword->setText("s3cr\xc3\xa9t pass");
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_EQ(ConfText(),
              "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/home/ag5r/QSL\r\n");
    EXPECT_EQ(SecretToolLookup(ConfFile()), "s3cr\xc3\xa9t pass");

    auto form = Start();
    EXPECT_EQ(Widgets(*form).txtUser->text(), "AG5R");
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "s3cr\xc3\xa9t pass");
    EXPECT_EQ(Widgets(*form).txtPath->text(), "/home/ag5r/QSL");
    EXPECT_TRUE(Widgets(*form).SaveDataCheckBox->isChecked());
    EXPECT_TRUE(Widgets(*form).SaveDataCheckBox->isEnabled());
    EXPECT_FALSE(Widgets(*form).txtUser->isEnabled());

    // Unticked at closing: both the file and the password go.
    Widgets(*form).SaveDataCheckBox->click();
    form->close();
    EXPECT_FALSE(QFile::exists(ConfFile()));
    EXPECT_EQ(SecretToolLookup(ConfFile()), "");
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

// A value that would not come back as typed keeps its saved value, and the user is told why.
TEST_F(SettingsTest, ValuesThatWouldNotComeBackAreNotSavedAndTheRestIs) {
    const QString lineBreak = "\"Path to store your QSLs\" was not saved: it holds a line break or "
                              "another control character.";
    const auto edge = [](const QString& label) {
        return "\"" + label +
               "\" was not saved: it begins or ends with a blank or a quote, which would not "
               "come back.";
    };
    struct Case {
        QString user, path;
        std::string saved;
        QString shown;
    };
    // The saved account's own call sign keeps it that account; another call sign is a new
    // account, saved whole or not at all.
    for (const Case& c : {
             Case{"OLD", "/new\nServiceRoot=http://elsewhere",
                  "User=OLD\r\n\r\n[Preferences]\r\nPath=/qsl", lineBreak},
             Case{"OLD", "/new ", "User=OLD\r\n\r\n[Preferences]\r\nPath=/qsl",
                  edge("Path to store your QSLs")},
             Case{"OLD", "\t/new", "User=OLD\r\n\r\n[Preferences]\r\nPath=/qsl",
                  edge("Path to store your QSLs")},
             Case{" OLD", "/new", "User=OLD\r\n\r\n[Preferences]\r\nPath=/new", edge("eQSL User")},
             Case{"'AG5R'", "/new", "User=OLD\r\n\r\n[Preferences]\r\nPath=/qsl",
                  edge("eQSL User")},
             Case{"AG5R", "/new ", "User=OLD\r\n\r\n[Preferences]\r\nPath=/qsl",
                  edge("Path to store your QSLs")},
         }) {
        WriteConf("[eQSL_User]\r\nUser=OLD\r\n\r\n[Preferences]\r\nPath=/qsl\r\n");
        ASSERT_TRUE(TPasswordStore(ConfFile()).Write("pw").Succeeded());
        dialogs.Shown.clear();
        auto form = Start();
        Widgets(*form).SaveDataCheckBox->click(); // unlock, to type new values
        Widgets(*form).txtUser->setText(c.user);
        Widgets(*form).txtPath->setText(c.path);
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
        EXPECT_EQ(ConfText(), "[eQSL_User]\r\n" + c.saved + "\r\n") << c.path.toStdString();
        EXPECT_EQ(dialogs.Shown, QStringList{"test_saved_settings|" + c.shown});
    }
}

// Saved data whose password cannot be had opens the boxes instead of locking them: the user
// types the password, downloads, and may save again or forget. Closing with the box unticked keeps
// the saved account: the user did not untick it.
TEST_F(SettingsTest, SavedDataWithoutItsPasswordLeavesTheBoxesOpen) {
    TFakeEQSL service;
    Serve(service, {{"EA1XYZ", "20240105", "1730", "20M", "SSB"}});
    tarvelin::testing::TTempDir cards;
    const std::string root = "ServiceRoot=" + service.Root() + "\r\n";
    const QString folder = QString::fromStdString(cards.Path().string());
    const std::string saved =
        "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=" + folder.toStdString() + "\r\n" +
        root;
    struct Case {
        std::string conf;
        QString user, path, status;
        std::string left; // what closing unticked leaves of the file
    };
    for (const Case& c : {
             Case{.conf = saved,
            .user = "AG5R",
            .path = folder,
            .status = "No saved password in the system keyring: please, enter your eQSL "
                      "password.",
            .left = saved},
             Case{.conf = "[Preferences]\r\nCardPause=20\r\n" + root,
             .left = "[Preferences]\r\nCardPause=20\r\n" + root},
         }) {
        WriteConf(c.conf.c_str());
        auto form = Start();
        EXPECT_FALSE(Widgets(*form).SaveDataCheckBox->isChecked());
        EXPECT_TRUE(Widgets(*form).txtUser->isEnabled() &&
                    Widgets(*form).txtPassword->isEnabled() && Widgets(*form).txtPath->isEnabled());
        EXPECT_EQ(Widgets(*form).txtUser->text(), c.user);
        EXPECT_EQ(Widgets(*form).txtPassword->text(), "");
        EXPECT_EQ(Widgets(*form).txtPath->text(), c.path);
        EXPECT_EQ(Widgets(*form).StatusLine->text(), c.status);

        Widgets(*form).txtUser->setText("AG5R");
        Widgets(*form).txtPath->setText(folder);
        QTest::keyClicks(Widgets(*form).txtPassword, "secret");
        EXPECT_TRUE(Widgets(*form).SaveDataCheckBox->isEnabled());
        const std::filesystem::path card = cards.Path() / "EA1XYZ_20240105_1730_20M_SSB.jpg";
        std::filesystem::remove(card);
        Widgets(*form).DownloadButton->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->IsRunning(); }, 10000));
        EXPECT_EQ(tarvelin::testing::ReadWholeFile(card), FakeJpeg("EA1XYZ"));

        form->close();
        EXPECT_EQ(ConfText(), c.left);
        EXPECT_TRUE(dialogs.Shown.isEmpty()) << dialogs.Shown.join('\n').toStdString();
    }
}

// Unticked at closing: the call sign, the folder and the password go, from the file and the
// keyring; the program's other settings stay, and a file with nothing left goes.
TEST_F(SettingsTest, UntickedAtClosingForgetsOnlyTheSavedData) {
    struct Case {
        const char* conf;
        std::optional<std::string> left;
    };
    for (const Case& c : {
             Case{"[eQSL_User]\r\nUser=AG5R\r\nPassword=old\r\n\r\n[Preferences]\r\nPath=/q\r\n"
                  "CardPause=20\r\nServiceRoot=http://127.0.0.1:1\r\n",
                  "[Preferences]\r\nCardPause=20\r\nServiceRoot=http://127.0.0.1:1\r\n"},
             Case{"[eQSL_User]\r\nUser=AG5R\r\nPassword=old\r\n\r\n[Preferences]\r\nPath=/q\r\n",
                  std::nullopt},
         }) {
        WriteConf(c.conf);
        ASSERT_TRUE(TPasswordStore(ConfFile()).Write("pw").Succeeded());
        auto form = Start();
        ASSERT_TRUE(Widgets(*form).SaveDataCheckBox->isChecked());
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(QFile::exists(ConfFile()), c.left.has_value()) << c.conf;
        if (c.left) {
            EXPECT_EQ(ConfText(), *c.left);
        }
        EXPECT_EQ(SecretToolLookup(ConfFile()), "");
    }
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

// CardPause can only make the run gentler than the built-in pause, unless the service is on this
// computer, as a test's or a demo's is.
TEST_F(SettingsTest, CardPauseBelowTheBuiltInPauseTakesTheBuiltIn) {
    using std::chrono::milliseconds;
    struct Case {
        const char* lines;
        milliseconds pause;
    };
    const milliseconds builtIn(11000);
    for (const Case& c : {
             Case{"CardPause=20", milliseconds(20000)},
             Case{"CardPause=11.5", milliseconds(11500)},
             Case{"CardPause=5", builtIn},
             Case{"CardPause=0", builtIn},
             Case{"CardPause=soon", builtIn},
             Case{"", builtIn},
             Case{"CardPause=0\r\nServiceRoot=https://www.eqsl.cc", builtIn},
             Case{"CardPause=0\r\nServiceRoot=http://127.example.org:8080", builtIn},
             Case{"CardPause=0\r\nServiceRoot=http://127.0.0.1.example.org", builtIn},
             Case{"CardPause=0\r\nServiceRoot=ftp://127.0.0.1", builtIn},
             Case{"CardPause=0\r\nServiceRoot=http://127.0.0.1:8080", milliseconds(0)},
             Case{"CardPause=2\r\nServiceRoot=https://localhost:8443", milliseconds(2000)},
             Case{"ServiceRoot=http://127.0.0.1:8080", builtIn},
         }) {
        WriteConf((std::string("[Preferences]\r\n") + c.lines + "\r\n").c_str());
        EXPECT_EQ(TSavedSettings::Read(ConfFile()).Pause(builtIn), c.pause) << c.lines;
    }
}

// The shipped pause is what every build has: tests lower it by the settings file, never by
// building without it.
TEST_F(SettingsTest, TheBuiltInPauseIsElevenSecondsAtLeast) {
    EXPECT_GE(TSavedSettings::BuiltInPause(), std::chrono::seconds(11));
    WriteConf("[Preferences]\r\n");
    EXPECT_EQ(TSavedSettings::Read(ConfFile()).RunSetup().Pace.Pause,
              TSavedSettings::BuiltInPause());
}

TEST_F(SettingsTest, LegacyPasswordMovesIntoTheKeyring) {
    WriteConf("[eQSL_User]\r\nUser=AG5R\r\nPassword=legacy pw\r\n\r\n[Preferences]\r\nPath=\r\n");
    {
        auto form = Start();
        EXPECT_EQ(Widgets(*form).txtPassword->text(), "legacy pw");
        // One of the three is empty: ticked, but the box cannot be unticked.
        EXPECT_TRUE(Widgets(*form).SaveDataCheckBox->isChecked());
        EXPECT_FALSE(Widgets(*form).SaveDataCheckBox->isEnabled());
        EXPECT_FALSE(Widgets(*form).txtPath->isEnabled());
        form->close();
    }
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=\r\n");
    EXPECT_EQ(SecretToolLookup(ConfFile()), "legacy pw");
    auto form = Start();
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "legacy pw");
}

TEST_F(SettingsTest, EachSettingsFileHasItsOwnPassword) {
    const QString other = QDir::tempPath() + "/another-copy/config.ini";
    ASSERT_TRUE(TPasswordStore(ConfFile()).Write("first").Succeeded());
    ASSERT_TRUE(TPasswordStore(other).Write("second").Succeeded());
    EXPECT_EQ(TPasswordStore(ConfFile()).Lookup().Password, "first");
    EXPECT_EQ(TPasswordStore(other).Lookup().Password, "second");
    EXPECT_TRUE(TPasswordStore(other).Remove().Succeeded());
    EXPECT_EQ(TPasswordStore(other).Lookup().Password, std::nullopt);
    EXPECT_EQ(TPasswordStore(ConfFile()).Lookup().Password, "first");
}

TEST_F(SettingsTest, NoFileAndUntickedCreatesNothing) {
    auto form = Start();
    Fill(*form, "AG5R", "pw", "/q");
    form->close();
    EXPECT_FALSE(QFile::exists(ConfFile()));
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

// The window's run and the run without a window take the service's address and the pause from
// the same reading of the file.
TEST_F(SettingsTest, ServiceAddressFromTheSettingsFile) {
    TFakeEQSL service;
    tarvelin::testing::TTempDir cards;
    WriteConf(("[Preferences]\r\nServiceRoot=" + service.Root() +
               "\r\nCardPause=20\r\nPath=" + cards.Path().string() + "\r\n")
                  .c_str());
    const TRunSetup setup = TSavedSettings::Read(ConfFile()).RunSetup();
    EXPECT_EQ(setup.Session.ServiceRoot, service.Root());
    EXPECT_EQ(setup.Pace.Pause, std::chrono::seconds(20));
    auto form = Start();
    Fill(*form, "AG5R", "wrong", "");
    Widgets(*form).DownloadButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->IsRunning(); }, 10000));
    EXPECT_EQ(dialogs.Shown,
              QStringList({"test_saved_settings|You entered an incorrect User or Password."}));
    EXPECT_TRUE(service.WaitForRequests("/qslcard/LoginFinish.cfm", 1, 0));
    form->close();
    EXPECT_TRUE(ConfText().find("ServiceRoot=" + service.Root()) != std::string::npos);
}

TEST_F(SettingsTest, UnreadableFileIsReportedAndTheWindowOpensEmpty) {
    ASSERT_TRUE(QDir().mkpath(ConfFile())); // a folder where the file should be
    dialogs.ErrorAnswers = {true, true};
    TFormMain form;
    TTarvelinApplication::Guarded([&] { form.FormCreate(); });
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].contains("Unable to open file \"" + ConfFile() + "\"."));
    EXPECT_FALSE(Widgets(form).SaveDataCheckBox->isChecked());
    EXPECT_EQ(Widgets(form).txtUser->text(), "");

    // Saving fails the same way at closing: reported, and the window stays open.
    form.show();
    Fill(form, "AG5R", "pw", "/q");
    Widgets(form).SaveDataCheckBox->click();
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.Shown.size(), 2);
    QDir(ConfFile()).removeRecursively();
    form.close();
    EXPECT_FALSE(form.isVisible());
}

// Two accounts saved from the window, one after the other, come back at the next start; the
// call sign box offers both with their folders, picking one fills its password and folder, and
// forgetting one leaves the other, its password included.
TEST_F(SettingsTest, TwoAccountsAreSavedOfferedAndForgottenOneByOne) {
    {
        auto form = Start();
        Fill(*form, "AG5R", "first", "/qsl/ag5r");
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
    }
    {
        // A second call sign typed over the first is a second account, not the first renamed.
        auto form = Start();
        Widgets(*form).SaveDataCheckBox->click();
        Widgets(*form).txtUser->setText("EA1XYZ");
        Widgets(*form).txtPassword->setText("second");
        Widgets(*form).txtPath->setText("/qsl/ea1xyz");
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
    }
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/qsl/ag5r\r\n\r\n"
                          "[eQSL_User2]\r\nUser=EA1XYZ\r\nPath=/qsl/ea1xyz\r\n");
    EXPECT_EQ(SecretToolLookup(ConfFile()), "first");
    EXPECT_EQ(SecretToolLookup(ConfFile() + "#eQSL_User2"), "second");

    auto form = Start();
    auto* box = form->findChild<QComboBox*>("AccountBox");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "AG5R");
    EXPECT_EQ(box->itemText(1), "EA1XYZ");
    EXPECT_EQ(box->itemData(1, Qt::ToolTipRole).toString(),
              QDir::toNativeSeparators("/qsl/ea1xyz"));
    EXPECT_EQ(Widgets(*form).txtUser->text(), "AG5R");
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "first");
    // Locked, yet another saved account is picked from the list, by keyboard too.
    EXPECT_TRUE(Widgets(*form).txtUser->isReadOnly());
    EXPECT_FALSE(Widgets(*form).txtPassword->isEnabled());
    // A folder chosen while locked is kept before another account takes the boxes.
    dialogs.FolderAnswers = {QString("/qsl/ag5r-new")};
    Widgets(*form).FolderButton->click();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(Widgets(*form).txtUser->text(), "EA1XYZ");
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "second");
    EXPECT_EQ(Widgets(*form).txtPath->text(), "/qsl/ea1xyz");
    EXPECT_TRUE(Widgets(*form).SaveDataCheckBox->isChecked());

    // Tools forgets the shown account once the user says so, and shows the one left.
    dialogs.QuestionAnswers = {false, true};
    Widgets(*form).ToolsMenu->popup({0, 0}); // the entries are looked at as the menu opens
    auto* forget = form->findChild<QAction*>("ForgetAccountAction");
    ASSERT_NE(forget, nullptr);
    ASSERT_TRUE(forget->isEnabled());
    forget->trigger();
    EXPECT_EQ(box->count(), 2); // kept
    forget->trigger();
    Widgets(*form).ToolsMenu->hide();
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(Widgets(*form).txtUser->text(), "AG5R");
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "first");
    EXPECT_EQ(SecretToolLookup(ConfFile() + "#eQSL_User2"), "");
    EXPECT_EQ(SecretToolLookup(ConfFile()), "first");
    EXPECT_EQ(Widgets(*form).txtPath->text(), "/qsl/ag5r-new");
    form->close();
    EXPECT_EQ(ConfText(),
              "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/qsl/ag5r-new\r\n");
    ASSERT_EQ(dialogs.Shown.size(), 2);
    EXPECT_TRUE(dialogs.Shown[0].contains("EA1XYZ"));
}

// Two QTHs of one call sign that share a password are two accounts by their nicknames: the
// nickname typed beside the call sign is saved with its account, shown again with it and named
// in the list; adding one to an account that had none keeps it that account.
TEST_F(SettingsTest, AQTHNicknameIsSavedWithItsAccount) {
    {
        auto form = Start();
        Fill(*form, "K1QTH", "shared", "/home/k1qth/home");
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
    }
    {
        // eQSL asked for the nickname: typed into the account shown, it stays that account.
        auto form = Start();
        Widgets(*form).SaveDataCheckBox->click();
        Widgets(*form).txtNickname->setText("Home");
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
    }
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=K1QTH\r\nQTHNickname=Home\r\n\r\n"
                          "[Preferences]\r\nPath=/home/k1qth/home\r\n");
    {
        // The second QTH, its own folder and nickname, the same password: asked, and kept apart.
        auto form = Start();
        Widgets(*form).SaveDataCheckBox->click();
        Widgets(*form).txtNickname->setText("Portable");
        Widgets(*form).txtPath->setText("/home/k1qth/portable");
        dialogs.QuestionAnswers.push_back(false); // "A second account"
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
    }
    const std::vector<TSavedAccount> accounts = TSavedAccounts(ConfFile()).Read();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].Name(), "K1QTH (Home)");
    EXPECT_EQ(accounts[1].Name(), "K1QTH (Portable)");
    EXPECT_EQ(accounts[1].Path, "/home/k1qth/portable");
    EXPECT_EQ(TSavedAccounts(ConfFile()).Password(accounts[1]).Password, "shared");

    auto form = Start();
    const auto* box = form->findChild<QComboBox*>("AccountBox");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), "K1QTH (Portable)");
    EXPECT_EQ(Widgets(*form).txtNickname->text(), "Home");
    EXPECT_FALSE(Widgets(*form).txtNickname->isEnabled());

    // A nickname put right in the same folder is the same account; one that would not come back
    // as typed keeps the saved one, and the user is told.
    Widgets(*form).SaveDataCheckBox->click();
    Widgets(*form).txtNickname->setText("Home 2");
    Widgets(*form).SaveDataCheckBox->click();
    form->close();
    {
        auto again = Start();
        Widgets(*again).SaveDataCheckBox->click();
        Widgets(*again).txtNickname->setText("\"Home\"");
        Widgets(*again).SaveDataCheckBox->click();
        again->close();
    }
    ASSERT_EQ(dialogs.Shown.size(), 2);
    EXPECT_TRUE(dialogs.Shown[0].contains("Are the QTH nickname and folder you typed"))
        << dialogs.Shown[0].toStdString();
    EXPECT_TRUE(dialogs.Shown[1].contains("\"QTH nickname\" was not saved"))
        << dialogs.Shown[1].toStdString();
    const std::vector<TSavedAccount> renamed = TSavedAccounts(ConfFile()).Read();
    ASSERT_EQ(renamed.size(), 2u);
    EXPECT_EQ(renamed[0].Name(), "K1QTH (Home 2)");
    // Another saved account's nickname is that account: given to the shown one, its folder is
    // refused as that account's, and no two accounts share a nickname.
    const TSavedAccounts::TSaveResult taken =
        TSavedAccounts(ConfFile())
            .Save(QString("eQSL_User"), "K1QTH", "shared", "/home/k1qth/home", "portable");
    ASSERT_TRUE(taken.FolderTakenBy.has_value());
    EXPECT_EQ(taken.FolderTakenBy->Name(), "K1QTH (Home 2)");

    // Forgotten, the account takes its nickname with it: a call sign typed next has none.
    auto last = Start();
    dialogs.QuestionAnswers.push_back(true);
    Widgets(*last).ForgetAccountAction->trigger();
    EXPECT_EQ(Widgets(*last).txtNickname->text(), "Portable"); // the other account, shown now
    Widgets(*last).SaveDataCheckBox->click();
    Widgets(*last).txtUser->setText("K2XYZ");
    EXPECT_EQ(Widgets(*last).txtNickname->text(), "");
    // A passing edit of the call sign gives the nickname back with it.
    Widgets(*last).txtUser->setText("K1QTH");
    EXPECT_EQ(Widgets(*last).txtNickname->text(), "Portable");
    shownData << "K1QTH"
              << "K2XYZ"
              << "Home"
              << "/home/k1qth/home"
              << "/home/k1qth/portable";
}

// The shown account's call sign with another password and folder asks whether they are a second
// eQSL account of that call sign; another folder alone is the account's own new folder.
TEST_F(SettingsTest, ASecondAccountWithTheSameCallSignIsAskedFor) {
    TSavedAccounts(ConfFile()).Save(std::nullopt, "AG5R", "first", "/qsl/home");
    {
        auto form = Start();
        Widgets(*form).SaveDataCheckBox->click();
        Widgets(*form).txtPassword->setText("second");
        Widgets(*form).txtPath->setText("/qsl/portable");
        dialogs.QuestionAnswers = {false}; // closed without a choice: nothing is lost
        Widgets(*form).SaveDataCheckBox->click();
        ASSERT_EQ(dialogs.Shown.size(), 1);
        EXPECT_TRUE(dialogs.Shown[0].contains("a second eQSL account with the call sign AG5R"))
            << dialogs.Shown[0].toStdString();
        form->close();
    }
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/qsl/home\r\n\r\n"
                          "[eQSL_User2]\r\nUser=AG5R\r\nPath=/qsl/portable\r\n");
    EXPECT_EQ(SecretToolLookup(ConfFile()), "first");
    EXPECT_EQ(SecretToolLookup(ConfFile() + "#eQSL_User2"), "second");
    {
        // Another folder with the same password: the account moved its cards, no question.
        auto form = Start();
        Widgets(*form).SaveDataCheckBox->click();
        Widgets(*form).txtPath->setText("/qsl/moved");
        Widgets(*form).SaveDataCheckBox->click();
        form->close();
    }
    EXPECT_EQ(dialogs.Shown.size(), 1);
    EXPECT_EQ(TSavedAccounts(ConfFile()).Read().front().Path, "/qsl/moved");
    shownData << "/qsl/home";
}

// An account only looked at, whose password the keyring does not give, stays saved when the
// window closes; it is no account the user unticked.
TEST_F(SettingsTest, AnAccountOnlyLookedAtIsKeptAtClosing) {
    TSavedAccounts(ConfFile()).Save(std::nullopt, "AG5R", "first", "/qsl/home");
    TSavedAccounts(ConfFile()).Save(std::nullopt, "EA1XYZ", "second", "/qsl/ea1xyz");
    TPasswordStore(ConfFile() + "#eQSL_User2").Remove();
    const std::string saved = ConfText();
    auto form = Start();
    QTest::keyClick(form->findChild<QComboBox*>("AccountBox"), Qt::Key_Down);
    EXPECT_EQ(Widgets(*form).txtUser->text(), "EA1XYZ");
    EXPECT_FALSE(Widgets(*form).SaveDataCheckBox->isChecked());
    EXPECT_EQ(Widgets(*form).StatusLine->text(),
              "No saved password in the system keyring: please, enter your eQSL password.");
    form->close();
    EXPECT_EQ(ConfText(), saved);
    EXPECT_EQ(SecretToolLookup(ConfFile()), "first");
}

// An account the window shows without its password, at start or once the account before it was
// forgotten, is only looked at: closing keeps it, also after its password was typed. Unticking
// "Save my data" for it is asking to forget it.
TEST_F(SettingsTest, AnAccountShownWithoutItsPasswordGoesOnlyWhenTheUserUnticksIt) {
    struct Case {
        const char* name;
        const char* withoutPassword; // the keyring entry taken away
        std::function<void(TFormMain&)> steps;
        const char* left; // the call signs of the accounts closing leaves
    };
    const auto typePassword = [](TFormMain& form) {
        QTest::keyClicks(Widgets(form).txtPassword, "typed");
    };
    const auto forgetShown = [this](TFormMain& form) {
        dialogs.QuestionAnswers = {true};
        Widgets(form).ToolsMenu->aboutToShow();
        ASSERT_TRUE(Widgets(form).ForgetAccountAction->isEnabled());
        Widgets(form).ForgetAccountAction->trigger();
        ASSERT_EQ(Widgets(form).txtUser->text(), "EA1XYZ");
        ASSERT_FALSE(Widgets(form).SaveDataCheckBox->isChecked());
    };
    for (const Case& c : {
             Case{"only looked at", "", [](TFormMain&) {}, "AG5R EA1XYZ"},
             Case{"password typed", "", typePassword, "AG5R EA1XYZ"},
             Case{"ticked and unticked", "",
                  [&](TFormMain& form) {
                      typePassword(form);
                      Widgets(form).SaveDataCheckBox->click();
                      Widgets(form).SaveDataCheckBox->click();
                  },
                  "EA1XYZ"},
             Case{"shown after the one before was forgotten", "#eQSL_User2", forgetShown, "EA1XYZ"},
         }) {
        files.Remove();
        TSavedAccounts(ConfFile()).Save(std::nullopt, "AG5R", "first", "/qsl/ag5r");
        TSavedAccounts(ConfFile()).Save(std::nullopt, "EA1XYZ", "second", "/qsl/ea1xyz");
        TPasswordStore(ConfFile() + c.withoutPassword).Remove();
        auto form = Start();
        c.steps(*form);
        form->close();
        ASSERT_FALSE(form->isVisible()) << c.name;
        QStringList left;
        for (const TSavedAccount& account : TSavedAccounts(ConfFile()).Read()) {
            left << account.User;
        }
        EXPECT_EQ(left.join(' ').toStdString(), c.left) << c.name;
    }
}
