// SPDX-License-Identifier: GPL-3.0-or-later
// The accounts of one settings file: which section an account is saved to, which folder is
// whose, and what a damaged file still gives.
#include "app/settings/saved_accounts.h"
#include "settings_fixture.h"

#include <optional>
#include <string>
#include <vector>

using tarvelin::TSavedAccounts;

using namespace tarvelin;
using namespace tarvelin::testing;

// What makes one account of another: the shown account stays itself while it keeps its call
// sign; a call sign typed again for its own folder is that account; the same call sign with
// another folder is a second account (eQSL tells them apart by the password); a folder that holds
// another account's cards is refused, since each account keeps its collection, nights and locks
// in its folder.
TEST_F(SettingsTest, AccountsAreToldApartByTheirSectionAndEachKeepsItsFolder) {
    const auto save = [&](std::optional<QString> shown, const QString& user,
                          const QString& password, const QString& path) {
        return TSavedAccounts(ConfFile()).Save(shown, user, password, path);
    };
    EXPECT_EQ(save(std::nullopt, "AG5R", "one", "/a").Section, "eQSL_User");
    EXPECT_EQ(save(std::nullopt, "ag5r", "two", "/b").Section, "eQSL_User2");
    EXPECT_EQ(save(std::nullopt, "AG5R", "one again", "/a").Section, "eQSL_User");
    EXPECT_EQ(save(QString("eQSL_User2"), "AG5R", "two", "/b2").Section, "eQSL_User2");
    const TSavedAccounts::TSaveResult taken = save(std::nullopt, "K1ABC", "three", "/a/");
    ASSERT_TRUE(taken.FolderTakenBy.has_value());
    EXPECT_EQ(taken.FolderTakenBy->Section, "eQSL_User");
    EXPECT_TRUE(taken.Section.isEmpty());
    // An empty folder (a cancelled folder dialog) does not take a further account's folder away.
    EXPECT_EQ(save(QString("eQSL_User2"), "AG5R", "two", "").Section, "eQSL_User2");
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/a\r\n\r\n"
                          "[eQSL_User2]\r\nUser=AG5R\r\nPath=/b2\r\n");
    const std::vector<TSavedAccount> accounts = TSavedAccounts(ConfFile()).Read();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(TSavedAccounts(ConfFile()).Password(accounts[0]).Password, "one again");
    EXPECT_EQ(TSavedAccounts(ConfFile()).Password(accounts[1]).Password, "two");

    // The window refuses the taken folder as "Save my data" is ticked, before anything is lost.
    auto form = Start();
    Widgets(*form).SaveDataCheckBox->click();
    Widgets(*form).txtUser->setText("K1ABC");
    Widgets(*form).txtPath->setText("/b2");
    Widgets(*form).SaveDataCheckBox->click();
    EXPECT_FALSE(Widgets(*form).SaveDataCheckBox->isChecked());
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].contains("holds the cards of AG5R"))
        << dialogs.Shown[0].toStdString();
    shownData << "K1ABC"
              << "/b2";
}

// A settings file from before there were several accounts reads as its one account, and a
// damaged further section costs only itself.
TEST_F(SettingsTest, ADamagedAccountSectionCostsOnlyThatAccount) {
    WriteConf("[eQSL_User]\r\nUser=AG5R\r\nPassword=legacy\r\n[Preferences]\r\nPath=/a\r\n"
              "CardPause=20\r\n"
              "[eQSL_User2]\r\nUser=EA1XYZ\r\n"       // no folder
              "[eQSL_User3]\r\nPath=/c\r\n"           // no call sign
              "[eQSL_Userx]\r\nUser=X\r\nPath=/x\r\n" // not an account's section
              "[eQSL_User1]\r\nUser=Y\r\nPath=/y\r\n" // the first account has no number
              "[eqsl_user4]\r\nstray line\r\nUser=K1ABC\r\nPath=/d\r\n"
              "[eQSL_User5]\r\nUser=AG5R\r\nPath=/e\r\n");
    const std::vector<TSavedAccount> accounts = TSavedAccounts(ConfFile()).Read();
    std::vector<std::string> read;
    for (const TSavedAccount& account : accounts) {
        read.push_back((account.Section + ' ' + account.User + ' ' + account.Path).toStdString());
    }
    EXPECT_EQ(read, (std::vector<std::string>{"eQSL_User AG5R /a", "eqsl_user4 K1ABC /d",
                                              "eQSL_User5 AG5R /e"}));
    EXPECT_EQ(TSavedAccounts(ConfFile()).Password(accounts[0]).Password, "legacy");
    // The window shows the first one as it always did.
    auto form = Start();
    EXPECT_EQ(Widgets(*form).txtUser->text(), "AG5R");
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "legacy");
    EXPECT_EQ(Widgets(*form).txtPath->text(), "/a");
    EXPECT_TRUE(Widgets(*form).SaveDataCheckBox->isChecked());
}
