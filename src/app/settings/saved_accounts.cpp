// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/saved_accounts.h"

#include "app/settings/settings_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace tarvelin {

namespace {

const QString FirstSection = QString::fromLatin1(FirstAccountSection);
// The first account's folder stands where it always did.
const char* const FirstPathSection = PreferencesSection;

QString Value(const TIniFile& ini, const QString& section, const char* key) {
    return QString::fromStdString(ini.ReadString(section.toStdString(), key));
}

// The number of a further account's section: eQSL_User2 is 2; nothing for any other name.
std::optional<int> FurtherNumber(const QString& section) {
    static const QRegularExpression further(QLatin1Char('^') +
                                                QRegularExpression::escape(FirstSection) +
                                                QStringLiteral("([1-9][0-9]{0,5})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = further.match(section);
    if (!match.hasMatch() || match.captured(1) == QStringLiteral("1")) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

std::string PathSectionOf(const QString& section) {
    return section.compare(FirstSection, Qt::CaseInsensitive) == 0 ? FirstPathSection
                                                                   : section.toStdString();
}

// A section for a new account: the first one while it is free, else the lowest free number.
QString FreeSection(const TIniFile& ini) {
    if (Value(ini, FirstSection, UserKey).isEmpty()) {
        return FirstSection;
    }
    // Every numbered section counts, a damaged one too: its number may hold a keyring entry.
    std::vector<int> taken;
    for (const std::string& name : ini.Sections()) {
        if (const std::optional<int> number = FurtherNumber(QString::fromStdString(name))) {
            taken.push_back(*number);
        }
    }
    int number = 2;
    while (std::find(taken.begin(), taken.end(), number) != taken.end()) {
        ++number;
    }
    return FirstSection + QString::number(number);
}

bool SameCall(const QString& one, const QString& other) {
    return one.trimmed().compare(other.trimmed(), Qt::CaseInsensitive) == 0;
}

std::vector<TSavedAccount> ReadAccounts(const TIniFile& ini) {
    std::vector<TSavedAccount> accounts;
    if (const QString user = Value(ini, FirstSection, UserKey); !user.isEmpty()) {
        accounts.push_back(
            {FirstSection, user, QString::fromStdString(ini.ReadString(FirstPathSection, PathKey)),
             Value(ini, FirstSection, LegacyPasswordKey), Value(ini, FirstSection, NicknameKey)});
    }
    for (const std::string& name : ini.Sections()) {
        const QString section = QString::fromStdString(name);
        if (!FurtherNumber(section)) {
            continue;
        }
        const QString user = Value(ini, section, UserKey);
        const QString path = Value(ini, section, PathKey);
        if (!user.isEmpty() && !path.isEmpty()) {
            accounts.push_back({section, user, path, QString(), Value(ini, section, NicknameKey)});
        }
    }
    return accounts;
}

} // namespace

QString TSavedAccount::Name() const {
    const QString nickname = Nickname.trimmed();
    return nickname.isEmpty() ? User : User + QStringLiteral(" (") + nickname + QLatin1Char(')');
}

bool SameAccountName(const TSavedAccount& account, const QString& user, const QString& nickname) {
    return SameCall(account.User, user) && SameCall(account.Nickname, nickname);
}

bool TSavedAccount::IsFirst() const {
    return Section.compare(FirstSection, Qt::CaseInsensitive) == 0;
}

QString TSavedAccount::PasswordKey(const QString& fileName) const {
    return IsFirst() ? fileName : fileName + QLatin1Char('#') + Section;
}

bool SameFolder(const QString& one, const QString& other) {
    const QFileInfo first(one);
    const QFileInfo second(other);
    if (first.exists() && second.exists()) {
        return first == second;
    }
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

std::vector<TSavedAccount> TSavedAccounts::Read() const {
    if (!QFileInfo::exists(fileName_)) {
        return {};
    }
    return ReadAccounts(TIniFile(fileName_.toStdString()));
}

TPasswordStore::TResult TSavedAccounts::Password(const TSavedAccount& account) const {
    TPasswordStore::TResult lookup = TPasswordStore(account.PasswordKey(fileName_)).Lookup();
    if (lookup.State != TPasswordStore::TResult::Done && !account.LegacyPassword.isEmpty()) {
        return {TPasswordStore::TResult::Done, account.LegacyPassword, QString()};
    }
    return lookup;
}

std::optional<TSavedAccount> FolderOwner(const std::vector<TSavedAccount>& accounts,
                                         const QString& section, const QString& path) {
    for (const TSavedAccount& account : accounts) {
        if (account.Section.compare(section, Qt::CaseInsensitive) != 0 && !path.isEmpty() &&
            !account.Path.isEmpty() && SameFolder(account.Path, path)) {
            return account;
        }
    }
    return std::nullopt;
}

std::optional<QString> SavedSection(const std::vector<TSavedAccount>& accounts,
                                    const std::optional<QString>& shown, const QString& user,
                                    const QString& path, const QString& nickname) {
    const auto found = [&](const auto& matches) {
        const auto at = std::find_if(accounts.begin(), accounts.end(), matches);
        return at != accounts.end() ? std::optional<QString>(at->Section) : std::nullopt;
    };
    // A call sign and nickname saved before are that account, whatever its folder: two accounts
    // never share a nickname.
    if (std::optional<QString> section = found([&](const TSavedAccount& account) {
            return !nickname.trimmed().isEmpty() && SameAccountName(account, user, nickname);
        })) {
        return section;
    }
    // The shown account stays itself while it keeps its call sign, whatever its folder or
    // nickname (one given once eQSL asks for it, or put right); the window asks whether another
    // folder with another password or nickname is a second account instead.
    if (std::optional<QString> section = found([&](const TSavedAccount& account) {
            return shown && account.Section.compare(*shown, Qt::CaseInsensitive) == 0 &&
                   SameCall(account.User, user);
        })) {
        return section;
    }
    // A call sign typed again for its own folder is that account, not a second one.
    return found([&](const TSavedAccount& account) {
        return SameAccountName(account, user, nickname) && SameFolder(account.Path, path);
    });
}

std::optional<TSavedAccount> FolderTakenBy(const std::vector<TSavedAccount>& accounts,
                                           const std::optional<QString>& shown, const QString& user,
                                           const QString& path, const QString& nickname) {
    return FolderOwner(
        accounts, SavedSection(accounts, shown, user, path, nickname).value_or(QString()), path);
}

TSavedAccounts::TSaveResult TSavedAccounts::Save(const std::optional<QString>& shown,
                                                 const QString& user, const QString& password,
                                                 const QString& path,
                                                 const QString& nickname) const {
    // An installed program's settings folder may not exist yet; a portable one's always does.
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    TIniFile ini(fileName_.toStdString());
    const std::vector<TSavedAccount> accounts = ReadAccounts(ini);
    const std::optional<QString> section = SavedSection(accounts, shown, user, path, nickname);
    const QString target = section.value_or(FreeSection(ini));
    TSaveResult result;
    if ((result.FolderTakenBy = FolderOwner(accounts, target, path))) {
        return result;
    }
    // A new account is saved whole or not at all: without its call sign or folder it would be
    // no account, only lines in the file.
    if (!section) {
        result.User = TIniFile::FaultOf(user.toStdString());
        result.Path = TIniFile::FaultOf(path.toStdString());
        if (result.User != TValueFault::None || result.Path != TValueFault::None) {
            return result;
        }
    }
    result.Section = target;
    const auto write = [&](const std::string& name, const char* key, const QString& value) {
        const std::string text = value.toStdString();
        ini.WriteString(name, key, text);
        return TIniFile::FaultOf(text);
    };
    result.User = write(target.toStdString(), UserKey, user);
    ini.DeleteKey(target.toStdString(), LegacyPasswordKey);
    // Only an account that has one carries the key, so that a file without nicknames reads and
    // writes as it always did.
    if (const QString trimmed = nickname.trimmed(); trimmed.isEmpty()) {
        ini.DeleteKey(target.toStdString(), NicknameKey);
    } else {
        result.Nickname = write(target.toStdString(), NicknameKey, trimmed);
    }
    // A further account without its folder would be no account at all: it keeps the folder it
    // had (a cancelled folder dialog empties the box).
    if (!path.isEmpty() || target.compare(FirstSection, Qt::CaseInsensitive) == 0) {
        result.Path = write(PathSectionOf(target), PathKey, path);
    }
    const TSavedAccount saved{target, user, path, QString(), nickname};
    const TPasswordStore::TResult kept =
        TPasswordStore(saved.PasswordKey(fileName_)).Write(password);
    result.PasswordSaved = kept.Succeeded();
    result.KeyringError = kept.Error;
    return result;
}

// The password goes last: a file that could not be written keeps the account whole.
void TSavedAccounts::Forget(const QString& section) const {
    const TSavedAccount account{section, QString(), QString(), QString(), QString()};
    if (QFileInfo::exists(fileName_)) {
        TIniFile ini(fileName_.toStdString());
        ini.DeleteKey(section.toStdString(), UserKey);
        ini.DeleteKey(section.toStdString(), LegacyPasswordKey);
        ini.DeleteKey(section.toStdString(), NicknameKey);
        ini.DeleteKey(PathSectionOf(section), PathKey);
        if (ini.IsEmpty() && !QFile::remove(fileName_)) {
            TPasswordStore(account.PasswordKey(fileName_)).Remove();
            throw ESettingsFileStays();
        }
    }
    TPasswordStore(account.PasswordKey(fileName_)).Remove();
}

std::vector<QString> TSavedAccounts::PasswordKeys() const {
    std::vector<QString> keys{fileName_};
    if (!QFileInfo::exists(fileName_)) {
        return keys;
    }
    for (const std::string& name : TIniFile(fileName_.toStdString()).Sections()) {
        const QString section = QString::fromStdString(name);
        if (FurtherNumber(section)) {
            keys.push_back(TSavedAccount{section, {}, {}, {}, {}}.PasswordKey(fileName_));
        }
    }
    return keys;
}

} // namespace tarvelin
