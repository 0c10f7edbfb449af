// SPDX-License-Identifier: GPL-3.0-or-later
#include "saved_settings.h"

#include "desktop.h"
#include "password_store.h"
#include "settings/ini_file.h"

#include <QFile>
#include <QFileInfo>

// Keeps the settings in an ini file and the password in TPasswordStore, both reached through the
// same file name. Read leaves an optional value unset when its text is missing or unusable, and
// hands on a password still held in the file as LegacyPassword. Password prefers the store to that
// value, and Save deletes it from the file.
TSavedSettings TSavedSettings::Read(const QString& fileName) {
    const tarvelin::TIniFile ini(fileName.toStdString());
    const auto text = [&](const char* section, const char* key) {
        return QString::fromStdString(ini.ReadString(section, key));
    };
    TSavedSettings settings;
    settings.User = text("eQSL_User", "User");
    settings.Path = text("Preferences", "Path");
    settings.LegacyPassword = text("eQSL_User", "Password");
    if (const QString root = text("Preferences", "ServiceRoot"); !root.isEmpty()) {
        settings.ServiceRoot = root.toStdString();
    }
    bool isNumber = false;
    const double pause = text("Preferences", "CardPause").toDouble(&isNumber);
    // Text that is not a number from 0 to 86400 leaves CardPause unset, and the bound keeps the
    // product within a 32-bit long. "1.5" becomes 1500.
    if (isNumber && pause >= 0 && pause <= 24 * 3600) {
        settings.CardPause = tarvelin::TDuration(static_cast<long>(pause * 1000));
    }
    return settings;
}

QString TSavedSettings::Password(const QString& fileName, const TSavedSettings& saved) {
    return TPasswordStore(fileName).Read().value_or(saved.LegacyPassword);
}

TSavedSettings::TSaveResult TSavedSettings::Save(const QString& fileName, const QString& user,
                                                 const QString& password, const QString& path) {
    tarvelin::TIniFile ini(fileName.toStdString());
    TSaveResult result;
    result.userSaved = ini.WriteString("eQSL_User", "User", user.toStdString());
    // The old entry goes even when the store then refuses the password; keyringError tells the
    // caller.
    ini.DeleteKey("eQSL_User", "Password");
    result.pathSaved = ini.WriteString("Preferences", "Path", path.toStdString());
    const TPasswordStore::TResult kept = TPasswordStore(fileName).Write(password);
    result.passwordSaved = kept.ok;
    result.keyringError = kept.error;
    return result;
}

bool TSavedSettings::Remove(const QString& fileName) {
    TPasswordStore(fileName).Remove();
    return !QFileInfo::exists(fileName) || QFile::remove(fileName);
}

// ProgramFolder must end with a separator, since the name is appended as it is.
QString SettingsFileName() {
    return ProgramFolder() + QStringLiteral("config.ini");
}
