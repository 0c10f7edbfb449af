// SPDX-License-Identifier: GPL-3.0-or-later
// The window's account rules, asked of the account book directly: real settings files beside the
// test program, real passwords in the test session's keyring.
#include "app/settings/account_book.h"
#include "app/settings/password_store.h"
#include "core/base/errors.h"
#include "program_files.h"
#include "shown_texts.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using tarvelin::TAccountBook;
using tarvelin::TAccountForm;
using tarvelin::TAccountQuestion;
using tarvelin::TClosing;
using tarvelin::TEditBox;
using tarvelin::TSavedAccounts;
using tarvelin::TSaveDataTick;
using tarvelin::TShownAccount;
using tarvelin::TValueFault;

using namespace tarvelin;
using namespace tarvelin::testing;

// Failures name the texts as they read.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString NoSavedPassword =
    "No saved password in the system keyring: please, enter your eQSL password.";

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The boxes as the user left them, "Save my data" ticked unless told.
TAccountForm Typed(const QString& user, const QString& password, const QString& path,
                   const QString& nickname = {}, bool saveData = true) {
    return {user, nickname, password, path, saveData};
}

std::vector<std::pair<TEditBox, TValueFault>> Faults(const TClosing& closing) {
    std::vector<std::pair<TEditBox, TValueFault>> faults;
    for (const tarvelin::TUnsavedValue& value : closing.Unsaved) {
        faults.emplace_back(value.Box, value.Fault);
    }
    return faults;
}

class AccountBook : public ::testing::Test {
  protected:
    QString ConfFile() const { return files.ConfFile(); }
    void WriteConf(const char* text) const {
        QFile file(ConfFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    std::string ConfText() const {
        return tarvelin::testing::ReadWholeFile(ConfFile().toStdString());
    }
    std::optional<QString> KeyringHolds(const QString& entry) const {
        return TPasswordStore(ConfFile() + entry).Lookup().Password;
    }
    void Save(const QString& user, const QString& password, const QString& path,
              const QString& nickname = {}) const {
        TSavedAccounts(ConfFile()).Save(std::nullopt, user, password, path, nickname);
    }
    // The call signs of the accounts the file holds, in their order.
    std::string SavedCalls() const {
        QStringList calls;
        for (const TSavedAccount& account : TSavedAccounts(ConfFile()).Read()) {
            calls << account.Name();
        }
        return calls.join(' ').toStdString();
    }
    // The book as the window's start makes it: the file read, its first account shown.
    TAccountBook Opened() const {
        TAccountBook book(ConfFile());
        book.Read();
        if (!book.Accounts().empty()) {
            book.Show(book.Accounts().front());
        }
        return book;
    }
    // A text the window shows is the translators': every word of it is in the template, but for
    // the data it names.
    static void ExpectTranslatable(const QString& text, const QStringList& data = {}) {
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(TTemplateTexts::Program().ForeignWords(text, data), QStringList())
            << text.toStdString();
    }

    TProgramFiles files;
};

} // namespace

// An account is shown with its password, which ticks "Save my data"; without one (none in the
// keyring, and none from before the keyring) it comes with why, and is only looked at.
TEST_F(AccountBook, AnAccountIsShownWithItsPasswordOrWithWhyItHasNone) {
    struct Case {
        const char* name;
        const char* conf;
        std::optional<QString> keyring; // the entry the keyring holds for it
        std::optional<QString> password;
        QString missing;
    };
    const char* const plain = "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/qsl/ag5r\r\n";
    for (const Case& c : {
             Case{"in the keyring", plain, QString("s3cret"), QString("s3cret"), QString()},
             Case{"nowhere", plain, std::nullopt, std::nullopt, NoSavedPassword},
             Case{"from before the keyring",
                  "[eQSL_User]\r\nUser=AG5R\r\nPassword=legacy\r\n\r\n[Preferences]\r\nPath=/q\r\n",
                  std::nullopt, QString("legacy"), QString()},
         }) {
        files.Remove();
        WriteConf(c.conf);
        if (c.keyring) {
            ASSERT_TRUE(TPasswordStore(ConfFile()).Write(*c.keyring).Succeeded());
        }
        TAccountBook book(ConfFile());
        EXPECT_EQ(book.FileName(), ConfFile());
        book.Read();
        ASSERT_EQ(book.Accounts().size(), 1u) << c.name;
        const TShownAccount shown = book.Show(book.Accounts().front());
        EXPECT_EQ(shown.Account.User, "AG5R") << c.name;
        EXPECT_EQ(shown.Password, c.password) << c.name;
        EXPECT_EQ(shown.PasswordMissing, c.missing) << c.name;
        if (!c.missing.isEmpty()) {
            ExpectTranslatable(shown.PasswordMissing);
        }
    }
}

// The shown account is the one picked or read at start while the call sign box holds its call
// sign, however it is written; another call sign typed over it, or the answer that the typed data
// is a second account, shows none.
TEST_F(AccountBook, TheShownAccountIsTheOneWhoseCallSignTheBoxHolds) {
    Save("AG5R", "first", "/qsl/ag5r");
    Save("EA1XYZ", "second", "/qsl/ea1xyz");
    TAccountBook book(ConfFile());
    book.Read();
    EXPECT_EQ(book.Shown(Typed("AG5R", "first", "/qsl/ag5r")), std::nullopt); // none shown yet
    ASSERT_EQ(book.Saved("eQSL_User2").value_or(TSavedAccount{}).User, "EA1XYZ");
    EXPECT_EQ(book.Saved("eQSL_User9"), std::nullopt);
    book.Show(*book.Saved("eQSL_User2"));
    for (const QString& typed : {QString("EA1XYZ"), QString(" ea1xyz ")}) {
        const std::optional<TSavedAccount> shown = book.Shown(Typed(typed, "", ""));
        ASSERT_TRUE(shown.has_value()) << typed.toStdString();
        EXPECT_EQ(shown->Section, "eQSL_User2");
    }
    EXPECT_EQ(book.Shown(Typed("AG5R", "first", "/qsl/ag5r")), std::nullopt);
    EXPECT_EQ(book.Shown(Typed("EA1XY", "", "")), std::nullopt);
    book.TakeAsSecondAccount();
    EXPECT_EQ(book.Shown(Typed("EA1XYZ", "", "")), std::nullopt);
    EXPECT_EQ(book.Folders(), QStringList({"/qsl/ag5r", "/qsl/ea1xyz"}));
}

// A first account without its folder is an account all the same, but no folder of the card
// window's.
TEST_F(AccountBook, TheCardWindowIsOfferedTheFoldersTheAccountsHave) {
    WriteConf("[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=\r\n\r\n"
              "[eQSL_User2]\r\nUser=EA1XYZ\r\nPath=/qsl/ea1xyz\r\n");
    const TAccountBook book = Opened();
    EXPECT_EQ(book.Accounts().size(), 2u);
    EXPECT_EQ(book.Folders(), QStringList({"/qsl/ea1xyz"}));
}

// What a tick of "Save my data" saves at closing: the shown account while it keeps its call
// sign, another call sign as an account beside it, and the same call sign as a second account
// once the user said so.
TEST_F(AccountBook, ATickedCloseSavesTheTypedDataBesideTheOtherAccounts) {
    struct Case {
        const char* name;
        std::function<void(TAccountBook&)> before; // what the user did before closing
        TAccountForm typed;
        std::string conf;
        std::vector<std::pair<QString, QString>> keyring; // entry and password
    };
    const std::string first = "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=";
    const auto nothing = [](TAccountBook&) {};
    for (const Case& c : {
             Case{"the shown account, a new folder and password",
                  nothing,
                  Typed("AG5R", "new", "/qsl/moved"),
                  first + "/qsl/moved\r\n",
                  {{"", "new"}}},
             Case{"another call sign typed over it",
                  nothing,
                  Typed("EA1XYZ", "second", "/qsl/ea1xyz"),
                  first + "/qsl/ag5r\r\n\r\n[eQSL_User2]\r\nUser=EA1XYZ\r\nPath=/qsl/ea1xyz\r\n",
                  {{"", "first"}, {"#eQSL_User2", "second"}}},
             Case{"a second account of its call sign",
                  [](TAccountBook& book) { book.TakeAsSecondAccount(); },
                  Typed("AG5R", "portable", "/qsl/portable"),
                  first + "/qsl/ag5r\r\n\r\n[eQSL_User2]\r\nUser=AG5R\r\nPath=/qsl/portable\r\n",
                  {{"", "first"}, {"#eQSL_User2", "portable"}}},
             Case{"a nickname eQSL asked for",
                  nothing,
                  Typed("AG5R", "first", "/qsl/ag5r", "Home"),
                  "[eQSL_User]\r\nUser=AG5R\r\nQTHNickname=Home\r\n\r\n[Preferences]\r\nPath="
                  "/qsl/ag5r\r\n",
                  {{"", "first"}}},
         }) {
        files.Remove();
        Save("AG5R", "first", "/qsl/ag5r");
        TAccountBook book = Opened();
        c.before(book);
        const TClosing closing = book.Close(c.typed);
        EXPECT_TRUE(closing.FolderTaken.isEmpty() && closing.Unsaved.empty() &&
                    closing.KeyringError.isEmpty() && closing.FileStays.isEmpty())
            << c.name;
        EXPECT_EQ(ConfText(), c.conf) << c.name;
        for (const auto& [entry, password] : c.keyring) {
            EXPECT_EQ(KeyringHolds(entry), password) << c.name;
        }
    }

    // Into an empty file the typed data goes as the first account.
    files.Remove();
    TAccountBook book(ConfFile());
    EXPECT_TRUE(Faults(book.Close(Typed("AG5R", "pw", "/q"))).empty());
    EXPECT_EQ(ConfText(), "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/q\r\n");
    EXPECT_EQ(KeyringHolds(""), "pw");
}

// A value that would not come back as typed keeps its saved value and is told, box by box; a
// folder that holds another account's cards saves nothing.
TEST_F(AccountBook, ATickedCloseTellsWhatItCouldNotSave) {
    using Faulted = std::vector<std::pair<TEditBox, TValueFault>>;
    struct Case {
        TAccountForm typed;
        Faulted faults;
    };
    for (const Case& c : {
             Case{Typed(" AG5R", "pw", "/new"),
                  Faulted{{TEditBox::txtUser, TValueFault::ChangedOnReading}}},
             Case{Typed("AG5R", "pw", "/new\nServiceRoot=http://elsewhere"),
                  Faulted{{TEditBox::txtPath, TValueFault::ControlCharacter}}},
             Case{Typed("AG5R", "pw", "/qsl/ag5r", "\"Home\""),
                  Faulted{{TEditBox::txtNickname, TValueFault::ChangedOnReading}}},
             Case{Typed("AG5R", "pw", "/new ", "Home\t"),
                  Faulted{{TEditBox::txtPath, TValueFault::ChangedOnReading}}},
         }) {
        files.Remove();
        Save("AG5R", "first", "/qsl/ag5r");
        TAccountBook book = Opened();
        const TClosing closing = book.Close(c.typed);
        EXPECT_EQ(Faults(closing), c.faults) << c.typed.Path.toStdString();
        EXPECT_TRUE(closing.FolderTaken.isEmpty() && closing.KeyringError.isEmpty());
    }

    files.Remove();
    Save("AG5R", "first", "/qsl/ag5r");
    Save("EA1XYZ", "second", "/qsl/ea1xyz");
    const std::string saved = ConfText();
    TAccountBook book = Opened();
    const TClosing closing = book.Close(Typed("K1ABC", "third", "/qsl/ea1xyz/"));
    EXPECT_EQ(closing.FolderTaken, "The folder " + Native("/qsl/ea1xyz") +
                                       " holds the cards of EA1XYZ already. Each account keeps its "
                                       "cards in a folder of its own: choose another folder for "
                                       "K1ABC.");
    ExpectTranslatable(closing.FolderTaken);
    EXPECT_TRUE(closing.Unsaved.empty());
    EXPECT_EQ(ConfText(), saved);
    EXPECT_EQ(KeyringHolds("#eQSL_User3"), std::nullopt);
}

// Closing with "Save my data" unticked forgets the shown account only when the user unticked it:
// one shown without its password was only looked at. The other accounts were not in the boxes,
// and stay.
TEST_F(AccountBook, AnUntickedCloseForgetsOnlyTheAccountTheUserUnticked) {
    struct Case {
        const char* name;
        const char* withoutPassword; // the keyring entry taken away before the start
        std::function<void(TAccountBook&)> steps;
        QString typedUser;
        std::string left;
    };
    const auto untick = [](TAccountBook& book) { book.SaveDataUnticked(); };
    const auto nothing = [](TAccountBook&) {};
    for (const Case& c : {
             Case{"shown with its password", "#eQSL_User2", nothing, "AG5R", "EA1XYZ"},
             Case{"only looked at", "", nothing, "AG5R", "AG5R EA1XYZ"},
             Case{"only looked at, then unticked", "", untick, "AG5R", "EA1XYZ"},
             Case{"another call sign typed over it", "#eQSL_User2", nothing, "K1ABC",
                  "AG5R EA1XYZ"},
         }) {
        files.Remove();
        Save("AG5R", "first", "/qsl/ag5r");
        Save("EA1XYZ", "second", "/qsl/ea1xyz");
        TPasswordStore(ConfFile() + c.withoutPassword).Remove();
        TAccountBook book = Opened();
        c.steps(book);
        const TClosing closing = book.Close(Typed(c.typedUser, "", "/qsl/ag5r", {}, false));
        EXPECT_TRUE(closing.FileStays.isEmpty()) << c.name;
        EXPECT_EQ(SavedCalls(), c.left) << c.name;
    }
    // The last account forgotten takes the file with it, and its password.
    files.Remove();
    Save("AG5R", "first", "/qsl/ag5r");
    TAccountBook book = Opened();
    book.Close(Typed("AG5R", "first", "/qsl/ag5r", {}, false));
    EXPECT_FALSE(QFile::exists(ConfFile()));
    EXPECT_EQ(KeyringHolds(""), std::nullopt);
}

// Ticking "Save my data" refuses a folder that holds another account's cards at once; the shown
// call sign with another folder and another password or nickname asks whether that is a second
// account, which the nickname tells without the keyring.
TEST_F(AccountBook, TickingSaveDataRefusesATakenFolderAndAsksAboutASecondAccount) {
    const QString password =
        "AG5R is saved with its cards in " + Native("/qsl/home") +
        ". Are the password and folder you typed those of a second eQSL account with the call "
        "sign AG5R, or the new ones of the account saved?";
    const QString nickname =
        "AG5R is saved with its cards in " + Native("/qsl/home") +
        ". Are the QTH nickname and folder you typed those of a second eQSL account with the call "
        "sign AG5R, or the new ones of the account saved?";
    struct Case {
        const char* name;
        bool keyring; // whether the keyring gives the shown account's password
        TAccountForm typed;
        QString refused;
        std::optional<QString> question;
    };
    for (const Case& c : {
             Case{"another account's folder", true, Typed("AG5R", "first", "/qsl/ea1xyz/"),
                  "The folder " + Native("/qsl/ea1xyz") +
                      " holds the cards of EA1XYZ already. Each account keeps its cards in a "
                      "folder of its own: choose another folder for AG5R.",
                  std::nullopt},
             Case{"another folder and password", true, Typed("AG5R", "other", "/qsl/portable"), "",
                  password},
             Case{"another folder, the same password", true, Typed("AG5R", "first", "/qsl/moved"),
                  "", std::nullopt},
             Case{"the same folder, another password", true, Typed("AG5R", "other", "/qsl/home/"),
                  "", std::nullopt},
             Case{"another folder and nickname", true, Typed("AG5R", "first", "/qsl/p", "Portable"),
                  "", nickname},
             Case{"another nickname without the keyring", false,
                  Typed("AG5R", "first", "/qsl/p", "Portable"), "", nickname},
             Case{"another password without the keyring", false, Typed("AG5R", "other", "/qsl/p"),
                  "", std::nullopt},
             Case{"another call sign", true, Typed("K1ABC", "third", "/qsl/k1abc"), "",
                  std::nullopt},
         }) {
        files.Remove();
        Save("AG5R", "first", "/qsl/home");
        Save("EA1XYZ", "second", "/qsl/ea1xyz");
        if (!c.keyring) {
            TPasswordStore(ConfFile()).Remove();
        }
        const TAccountBook book = Opened();
        const TSaveDataTick tick = book.SaveDataTicked(c.typed);
        EXPECT_EQ(tick.Refused, c.refused) << c.name;
        ASSERT_EQ(tick.SecondAccount.has_value(), c.question.has_value()) << c.name;
        if (!c.refused.isEmpty()) {
            ExpectTranslatable(tick.Refused);
        }
        if (c.question) {
            EXPECT_EQ(tick.SecondAccount->Text, *c.question) << c.name;
            EXPECT_EQ(tick.SecondAccount->Yes, "The account saved");
            EXPECT_EQ(tick.SecondAccount->No, "A second account");
            for (const QString& text :
                 {tick.SecondAccount->Text, tick.SecondAccount->Yes, tick.SecondAccount->No}) {
                ExpectTranslatable(text);
            }
        }
    }
}

// A new call sign typed over the shown account takes the nickname along, which would otherwise be
// sent for it unseen; a passing edit gives it back, once. A nickname the user typed stays.
TEST_F(AccountBook, ACallSignTypedOverTheShownAccountTakesItsNicknameAlong) {
    Save("K1QTH", "shared", "/qsl/home", "Home");
    Save("EA1XYZ", "second", "/qsl/ea1xyz");
    TAccountBook book = Opened();
    EXPECT_EQ(book.UserEdited(Typed("K1QTH", "shared", "/qsl/home", "Home")), std::nullopt);
    EXPECT_EQ(book.UserEdited(Typed("K2XYZ", "shared", "/qsl/home", "Home")), QString());
    EXPECT_EQ(book.UserEdited(Typed("K2XY", "shared", "/qsl/home", "")), std::nullopt);
    EXPECT_EQ(book.UserEdited(Typed("K1QTH", "shared", "/qsl/home", "")), "Home");
    EXPECT_EQ(book.UserEdited(Typed("K1QTH", "shared", "/qsl/home", "")), std::nullopt);
    // Typed by the user, the nickname is the new call sign's.
    EXPECT_EQ(book.UserEdited(Typed("K2XYZ", "shared", "/qsl/home", "Mine")), std::nullopt);
    EXPECT_EQ(book.UserEdited(Typed("K1QTH", "shared", "/qsl/home", "Mine")), std::nullopt);
    // Shown anew, the account starts over.
    EXPECT_EQ(book.UserEdited(Typed("K2XYZ", "shared", "/qsl/home", "Home")), QString());
    book.Show(book.Accounts().front());
    EXPECT_EQ(book.UserEdited(Typed("K1QTH", "shared", "/qsl/home", "")), std::nullopt);
    // An account without a nickname has none to take along.
    book.Show(book.Accounts().back());
    EXPECT_EQ(book.UserEdited(Typed("K2XYZ", "second", "/qsl/ea1xyz", "")), std::nullopt);
}

// Forgetting is asked about with the account's name and folder; it takes the shown account, its
// password included, and leaves the others; none is shown afterwards.
TEST_F(AccountBook, ForgettingTheShownAccountLeavesTheOthers) {
    Save("K1QTH", "shared", "/qsl/home", "Home");
    Save("EA1XYZ", "second", "/qsl/ea1xyz");
    TAccountBook book = Opened();
    EXPECT_EQ(book.ForgetQuestion(Typed("K2XYZ", "", "")), std::nullopt);
    const std::optional<TAccountQuestion> question = book.ForgetQuestion(Typed("K1QTH", "", ""));
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->Text, "Forget the account K1QTH (Home)? Its call sign and folder leave the "
                              "saved data and its password leaves the keyring; the cards stay in " +
                                  Native("/qsl/home") + ".");
    EXPECT_EQ(question->Yes, "Forget");
    EXPECT_EQ(question->No, "Keep");
    for (const QString& text : {question->Text, question->Yes, question->No}) {
        ExpectTranslatable(text, {"Home"});
    }

    EXPECT_EQ(book.ForgetShown(Typed("K1QTH", "", "")), QString());
    EXPECT_EQ(book.Shown(Typed("K1QTH", "", "")), std::nullopt);
    EXPECT_EQ(KeyringHolds(""), std::nullopt);
    EXPECT_EQ(KeyringHolds("#eQSL_User2"), "second");
    EXPECT_EQ(SavedCalls(), "EA1XYZ");
    book.Read();
    ASSERT_EQ(book.Accounts().size(), 1u);
    EXPECT_EQ(book.Accounts().front().User, "EA1XYZ");
}

// Another account picked while the data is saved keeps the shown account's new folder, the only
// change the locked boxes allow; nothing else is written.
TEST_F(AccountBook, PickingAnotherAccountKeepsTheShownAccountsNewFolder) {
    struct Case {
        const char* name;
        QString picked;
        TAccountForm typed;
        QString folder; // the first account's, after the pick
    };
    for (const Case& c : {
             Case{"a new folder", "eQSL_User2", Typed("AG5R", "first", "/qsl/ag5r-new"),
                  "/qsl/ag5r-new"},
             Case{"unticked", "eQSL_User2", Typed("AG5R", "first", "/qsl/ag5r-new", {}, false),
                  "/qsl/ag5r"},
             Case{"the shown account picked again", "eQSL_User",
                  Typed("AG5R", "first", "/qsl/ag5r-new"), "/qsl/ag5r"},
             Case{"the same folder", "eQSL_User2", Typed("AG5R", "first", "/qsl/ag5r"),
                  "/qsl/ag5r"},
         }) {
        files.Remove();
        Save("AG5R", "first", "/qsl/ag5r");
        Save("EA1XYZ", "second", "/qsl/ea1xyz");
        const std::string saved = ConfText();
        const TAccountBook book = Opened();
        book.KeepShownFolder(c.picked, c.typed);
        EXPECT_EQ(TSavedAccounts(ConfFile()).Read().front().Path, c.folder) << c.name;
        if (c.folder == "/qsl/ag5r") {
            EXPECT_EQ(ConfText(), saved) << c.name;
        }
        EXPECT_EQ(KeyringHolds(""), "first") << c.name;
    }
}

// A run started by the schedule finds saved data only while "Save my data" stays ticked, and only
// in an account with a folder.
TEST_F(AccountBook, TheScheduleFindsSavedDataOnlyWhileTheBoxIsTicked) {
    struct Case {
        const char* name;
        const char* conf; // nothing: no file
        bool ticked;
        bool finds;
    };
    for (const Case& c : {
             Case{"an account with its folder",
                  "[eQSL_User]\r\nUser=AG5R\r\n[Preferences]\r\n"
                  "Path=/qsl/ag5r\r\n",
                  true, true},
             Case{"unticked", "[eQSL_User]\r\nUser=AG5R\r\n[Preferences]\r\nPath=/qsl/ag5r\r\n",
                  false, false},
             Case{"an account without a folder", "[eQSL_User]\r\nUser=AG5R\r\n", true, false},
             Case{"no file", nullptr, true, false},
         }) {
        files.Remove();
        if (c.conf != nullptr) {
            WriteConf(c.conf);
        }
        const TAccountBook book(ConfFile());
        EXPECT_EQ(book.ScheduleFindsData(Typed("AG5R", "pw", "/qsl/ag5r", {}, c.ticked)), c.finds)
            << c.name;
    }
    // An unreadable file holds nothing a run could use.
    files.Remove();
    ASSERT_TRUE(QDir().mkpath(ConfFile()));
    EXPECT_FALSE(TAccountBook(ConfFile()).ScheduleFindsData(Typed("AG5R", "pw", "/qsl/ag5r")));
    TAccountBook unreadable(ConfFile());
    EXPECT_THROW(unreadable.Read(), tarvelin::EFOpenError);
    QDir(ConfFile()).removeRecursively();
}
