// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/saved_settings.h"

#include "app/desktop/desktop.h"
#include "app/i18n/window_texts.h"
#include "app/settings/settings_keys.h"
#include "core/http/http_send.h"
#include "core/i18n/message_catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tarvelin {

static_assert(TARVELIN_CARD_PAUSE >= 11,
              "eQSL asks programs for fewer than six card pages a minute");

namespace {

// The least pause spares eQSL. A service on this computer is a test's or a demo's, which may be
// asked as fast as its CardPause says.
bool IsOnThisComputer(const std::string& root) {
    const std::optional<TParsedAddress> address = ParseAddress(root);
    if (!address) {
        return false;
    }
    const std::string& host = address->Host;
    if (host == "localhost") {
        return true;
    }
    // 127.0.0.0/8 written as four numbers; "127.example.org" is a name like any other.
    int dots = 0;
    for (const char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3 && host.rfind("127.", 0) == 0;
}

} // namespace

TSavedSettings TSavedSettings::Read(const QString& fileName) {
    const TIniFile ini(fileName.toStdString());
    const auto text = [&](const char* section, const char* key) {
        return QString::fromStdString(ini.ReadString(section, key));
    };
    TSavedSettings settings;
    settings.User = text(FirstAccountSection, UserKey);
    settings.Path = text(PreferencesSection, PathKey);
    settings.LegacyPassword = text(FirstAccountSection, LegacyPasswordKey);
    settings.Nickname = text(FirstAccountSection, NicknameKey);
    if (const QString root = text(PreferencesSection, ServiceRootKey); !root.isEmpty()) {
        settings.ServiceRoot = root.toStdString();
    }
    settings.Notify = text(PreferencesSection, NotifyKey).trimmed() != "0";
    bool isNumber = false;
    const double pause = text(PreferencesSection, CardPauseKey).toDouble(&isNumber);
    if (isNumber && pause >= 0 && pause <= 24 * 3600) {
        settings.CardPause = TDuration(static_cast<long>(pause * 1000));
    }
    return settings;
}

TDuration TSavedSettings::Pause(TDuration builtIn) const {
    if (CardPause && ServiceRoot && IsOnThisComputer(*ServiceRoot)) {
        return *CardPause;
    }
    return std::max(CardPause.value_or(builtIn), builtIn);
}

TDuration TSavedSettings::BuiltInPause() {
    return TDuration(static_cast<long>(TARVELIN_CARD_PAUSE * 1000));
}

TRunSetup TSavedSettings::RunSetup() const {
    TRunSetup setup;
    setup.Session.ServiceRoot = ServiceRoot.value_or(TARVELIN_SERVICE_ROOT);
    setup.Pace.Pause = Pause(BuiltInPause());
    setup.Notify = Notify;
    return setup;
}

TSavedAccount TSavedSettings::FirstAccount() const {
    return {QString::fromLatin1(FirstAccountSection), User, Path, LegacyPassword, Nickname};
}

TPasswordStore::TResult TSavedSettings::Password(const QString& fileName,
                                                 const TSavedSettings& saved) {
    return TSavedAccounts(fileName).Password(saved.FirstAccount());
}

TSavedAccounts::TSaveResult TSavedSettings::Save(const QString& fileName, const QString& user,
                                                 const QString& password, const QString& path) {
    return TSavedAccounts(fileName).Save(std::nullopt, user, password, path);
}

TSavedRun SavedRun(const QString& fileName, const TSavedSettings& settings,
                   const TSavedAccount& account, TPasswordUse use) {
    TSavedRun start{settings.RunSetup(),
                    {account.User.toStdString(),
                     {},
                     account.Path.toStdString(),
                     account.Nickname.toStdString()},
                    {}};
    if (account.User.isEmpty()) {
        return start;
    }
    const TPasswordStore::TResult password = TSavedAccounts(fileName).Password(account);
    if (password.Password && !password.Password->isEmpty()) {
        start.Inputs.Password = password.Password->toStdString();
    } else {
        start.PasswordMissing = PasswordMissingText(password, use);
    }
    return start;
}

TSavedRun SavedRun(const QString& fileName, TPasswordUse use) {
    const TSavedSettings saved =
        QFileInfo::exists(fileName) ? TSavedSettings::Read(fileName) : TSavedSettings();
    return SavedRun(fileName, saved, saved.FirstAccount(), use);
}

QString PasswordMissingText(const TPasswordStore::TResult& lookup, TPasswordUse use) {
    const auto text = [](const std::string& message) { return QString::fromStdString(message); };
    switch (lookup.State) {
    case TPasswordStore::TResult::Locked:
        return use == TPasswordUse::Saved ? text(Msg(TMsg::KeyringLocked))
                                          : text(Fill(Msg(TMsg::PasswordNotReadable),
                                                      {Tr(TText::KeyringLocked).toStdString()}));
    case TPasswordStore::TResult::Unreachable:
        return text(use == TPasswordUse::Saved
                        ? Fill(Msg(TMsg::KeyringUnreachable), {lookup.Error.toStdString()})
                        : Fill(Msg(TMsg::PasswordNotReadable), {lookup.Error.toStdString()}));
    default:
        return text(
            Msg(use == TPasswordUse::Saved ? TMsg::NoSavedPassword : TMsg::PasswordNotSaved));
    }
}

QString SettingsFileName() {
    return FileFolders().Settings + QStringLiteral("config.ini");
}

} // namespace tarvelin
