// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/card_pace.h"

#include <QString>
#include <optional>
#include <string>

// What config.ini beside the program holds, as the window and the run without a window read it.
struct TSavedSettings {
    QString User;
    QString Path;
    QString LegacyPassword; // from before the keyring; moved there when the window closes
    std::optional<std::string> ServiceRoot;
    std::optional<tarvelin::TDuration> CardPause;

    // Throws EFOpenError when the file exists but cannot be read.
    static TSavedSettings Read(const QString& fileName);
};

// The settings file of this program start: config.ini beside the program.
QString SettingsFileName();
