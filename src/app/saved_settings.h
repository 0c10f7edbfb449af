// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/card_pace.h"

#include <QString>
#include <optional>
#include <string>

// The saved settings: config.ini beside the program and the password in the system keyring, as
// the window and the run without a window read and write them.
struct TSavedSettings {
    QString User;
    QString Path;
    QString LegacyPassword; // from before the keyring; moved there when the window closes
    std::optional<std::string> ServiceRoot;
    std::optional<tarvelin::TDuration> CardPause;

    // Throws EFOpenError when the file exists but cannot be read.
    static TSavedSettings Read(const QString& fileName);

    // The saved password: the keyring's entry for this settings file, else the legacy value.
    static QString Password(const QString& fileName, const TSavedSettings& saved);

    // What "Save my data" keeps: user and folder in the file, the password in the keyring and
    // nowhere else. A value that cannot stand on one line keeps its earlier saved value.
    struct TSaveResult {
        bool userSaved = true;
        bool pathSaved = true;
        bool passwordSaved = true;
        QString keyringError; // why the keyring refused the password
    };
    static TSaveResult Save(const QString& fileName, const QString& user, const QString& password,
                            const QString& path);

    // Removes the file and the keyring entry; false when the file stays.
    static bool Remove(const QString& fileName);
};

// The settings file of this program start: config.ini beside the program.
QString SettingsFileName();
