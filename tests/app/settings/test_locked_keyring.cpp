// SPDX-License-Identifier: GPL-3.0-or-later
// The keyring locked, as after a suspend or in a session nobody logged in to: the window and the
// run without a window tell it from a password that was never saved. The test session's keyring
// is locked for a moment, and unlocked again with the password the test session hands down.
#include "settings_fixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <filesystem>

namespace fs = std::filesystem;
using tarvelin::TSavedAccounts;
using tarvelin::testing::TTempDir;

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

// A secret as the Secret Service carries it: in a "plain" session, the value as it is.
struct TSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& out, const TSecret& secret) {
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TSecret& secret) {
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

} // namespace

Q_DECLARE_METATYPE(TSecret)

namespace {

const QString Secrets = QStringLiteral("org.freedesktop.secrets");
const QString ServicePath = QStringLiteral("/org/freedesktop/secrets");

QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(Secrets, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// Locks the default collection for its lifetime. Unlocking without a prompt goes through
// gnome-keyring's own interface, with the keyring's password.
class TLockedKeyring {
  public:
    explicit TLockedKeyring(QByteArray password) : password_(std::move(password)) {
        const QDBusMessage alias = Call(ServicePath, "org.freedesktop.Secret.Service", "ReadAlias",
                                        {QStringLiteral("default")});
        collection_ = alias.arguments().value(0).value<QDBusObjectPath>();
        Call(ServicePath, "org.freedesktop.Secret.Service", "Lock",
             {QVariant::fromValue(QList<QDBusObjectPath>{collection_})});
    }
    ~TLockedKeyring() {
        qDBusRegisterMetaType<TSecret>();
        const QDBusMessage opened =
            Call(ServicePath, "org.freedesktop.Secret.Service", "OpenSession",
                 {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        const TSecret secret{opened.arguments().value(1).value<QDBusObjectPath>(),
                             {},
                             password_,
                             QStringLiteral("text/plain")};
        Call(ServicePath, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
             "UnlockWithMasterPassword",
             {QVariant::fromValue(collection_), QVariant::fromValue(secret)});
        EXPECT_FALSE(IsLocked()) << "the keyring stayed locked";
    }
    TLockedKeyring(const TLockedKeyring&) = delete;
    TLockedKeyring& operator=(const TLockedKeyring&) = delete;

    bool IsLocked() const {
        const QDBusMessage locked =
            Call(collection_.path(), "org.freedesktop.DBus.Properties", "Get",
                 {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
        return locked.arguments().value(0).value<QDBusVariant>().variant().toBool();
    }

  private:
    QByteArray password_;
    QDBusObjectPath collection_;
};

class LockedKeyring : public SettingsTest {
  protected:
    void SetUp() override {
        password = qgetenv("TARVELIN_TEST_KEYRING_PASSWORD");
        if (password.isEmpty()) {
            GTEST_SKIP() << "the keyring's password comes from scripts/test-session";
        }
        SettingsTest::SetUp();
    }

    QByteArray password;
};

} // namespace

TEST_F(LockedKeyring, TheWindowOpensTheBoxesAndSaysWhy) {
    WriteConf("[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=/qsl\r\n");
    ASSERT_TRUE(TPasswordStore(ConfFile()).Write("pw").Succeeded());
    const TLockedKeyring locked(password);
    ASSERT_TRUE(locked.IsLocked());
    EXPECT_EQ(TPasswordStore(ConfFile()).Lookup().State, TPasswordStore::TResult::Locked);
    EXPECT_EQ(TPasswordStore(ConfFile() + ".other").Lookup().State,
              TPasswordStore::TResult::Missing);

    auto form = Start();
    EXPECT_FALSE(Widgets(*form).SaveDataCheckBox->isChecked());
    EXPECT_TRUE(Widgets(*form).txtUser->isEnabled() && Widgets(*form).txtPassword->isEnabled() &&
                Widgets(*form).txtPath->isEnabled());
    EXPECT_EQ(Widgets(*form).txtUser->text(), "AG5R");
    EXPECT_EQ(Widgets(*form).txtPassword->text(), "");
    EXPECT_EQ(Widgets(*form).StatusLine->text(),
              "Saved password not readable (keyring locked): please, enter your eQSL password.");
}

// After a suspend the keyring is often locked: a user who opens the window only to look, and
// closes it, keeps every saved account, in the file and in the keyring. The first account is shown
// without its password and "Save my data" unticked, but the user unticked nothing.
TEST_F(LockedKeyring, ClosingTheWindowKeepsTheAccountsItCouldNotUnlock) {
    TSavedAccounts(ConfFile()).Save(std::nullopt, "AG5R", "first", "/qsl/ag5r");
    TSavedAccounts(ConfFile()).Save(std::nullopt, "EA1XYZ", "second", "/qsl/ea1xyz");
    const std::string saved = ConfText();
    {
        const TLockedKeyring locked(password);
        ASSERT_TRUE(locked.IsLocked());
        auto form = Start();
        ASSERT_EQ(Widgets(*form).txtUser->text(), "AG5R");
        ASSERT_FALSE(Widgets(*form).SaveDataCheckBox->isChecked());
        form->close();
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_EQ(ConfText(), saved);
    const std::vector<TSavedAccount> accounts = TSavedAccounts(ConfFile()).Read();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(TSavedAccounts(ConfFile()).Password(accounts[0]).Password, "first");
    EXPECT_EQ(TSavedAccounts(ConfFile()).Password(accounts[1]).Password, "second");
    EXPECT_TRUE(dialogs.Shown.isEmpty()) << dialogs.Shown.join('\n').toStdString();
}

// Another QTH typed over an account shown without its password is asked for as a second account,
// as with the keyring open: the nickname alone tells, and the shown account keeps its section.
TEST_F(LockedKeyring, AnotherNicknameIsAskedForWithoutTheKeyring) {
    TSavedAccounts(ConfFile()).Save(std::nullopt, "K1QTH", "shared", "/qsl/home", "Home");
    {
        const TLockedKeyring locked(password);
        ASSERT_TRUE(locked.IsLocked());
        auto form = Start();
        ASSERT_EQ(Widgets(*form).txtNickname->text(), "Home");
        Widgets(*form).txtNickname->setText("Portable");
        Widgets(*form).txtPath->setText("/qsl/portable");
        Widgets(*form).txtPassword->setText("shared");
        dialogs.QuestionAnswers.push_back(false); // "A second account"
        Widgets(*form).SaveDataCheckBox->click();
        ASSERT_FALSE(dialogs.Shown.isEmpty());
        EXPECT_TRUE(dialogs.Shown[0].contains("Are the QTH nickname and folder you typed"))
            << dialogs.Shown[0].toStdString();
        form->close();
    }
    const std::vector<TSavedAccount> accounts = TSavedAccounts(ConfFile()).Read();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].Name(), "K1QTH (Home)");
    EXPECT_EQ(accounts[0].Path, "/qsl/home");
    EXPECT_EQ(accounts[1].Name(), "K1QTH (Portable)");
    shownData << "K1QTH"
              << "/qsl/home"
              << "/qsl/portable"
              << "Cannot create an item in a locked collection"; // the keyring's own words
}

TEST_F(LockedKeyring, DownloadWithoutAWindowSaysTheKeyringIsLocked) {
    TTempDir program;
    fs::copy_file(TARVELIN_PROGRAM, program.Path() / "tarvelin");
    const std::string conf = program.Write(
        "config.ini", "[eQSL_User]\r\nUser=AG5R\r\n\r\n[Preferences]\r\nPath=" +
                          program.Path().string() + "\r\nServiceRoot=http://127.0.0.1:1\r\n");
    ASSERT_TRUE(TPasswordStore(QString::fromStdString(conf)).Write("pw").Succeeded());
    QProcess run;
    {
        const TLockedKeyring locked(password);
        ASSERT_TRUE(locked.IsLocked());
        run.start(QString::fromStdString((program.Path() / "tarvelin").string()), {"--download"});
        ASSERT_TRUE(run.waitForFinished(30000));
    }
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_EQ(run.readAllStandardError().toStdString(),
              "The system keyring is locked: unlock it (log in to your desktop or open your "
              "keyring) and try again.\n");
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "");
    TPasswordStore(QString::fromStdString(conf)).Remove();
}
