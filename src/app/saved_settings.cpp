// SPDX-License-Identifier: GPL-3.0-or-later
#include "saved_settings.h"

#include "desktop.h"
#include "settings/ini_file.h"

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
    if (isNumber && pause >= 0 && pause <= 24 * 3600) {
        settings.CardPause = tarvelin::TDuration(static_cast<long>(pause * 1000));
    }
    return settings;
}

QString SettingsFileName() {
    return ProgramFolder() + QStringLiteral("config.ini");
}
