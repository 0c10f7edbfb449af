// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/settings/password_store.h"
#include "app/settings/saved_accounts.h"
#include "core/eqsl/eqsl_session.h"
#include "core/run/card_pace.h"
#include "core/run/download_run.h"
#include "core/settings/ini_file.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarvelin {

// What a run goes by besides its three inputs: the session with the service (its address) and
// the pace of the card pages.
struct TRunSetup {
    TEQSLSession Session;
    TPaceRules Pace;
    // Whether a run without a window tells the desktop what it brought.
    bool Notify = true;
    // The whole inbox is asked for, and the cards set aside at once.
    bool WholeInbox = false;
};

// The saved settings: config.ini in the program's settings folder and the password in the system
// keyring, as the window and the run without a window read and write them.
struct TSavedSettings {
    QString User;
    QString Path;
    QString LegacyPassword; // from before the keyring; moved there when the window closes
    QString Nickname;       // the first account's QTH nickname, when it has one
    std::optional<std::string> ServiceRoot;
    std::optional<TDuration> CardPause;
    bool Notify = true; // Notify=0 under [Preferences] keeps runs without a window quiet

    // Throws EFOpenError when the file exists but cannot be read.
    static TSavedSettings Read(const QString& fileName);

    // The pause between two cards: CardPause can only make it longer than the built-in one,
    // unless the service is on this computer.
    TDuration Pause(TDuration builtIn) const;
    static TDuration BuiltInPause();
    // The session and pace of a run, for the window and the run without a window alike: the
    // built-in service address and pause unless this file sets others.
    TRunSetup RunSetup() const;

    // The account in the keys from before there were several.
    TSavedAccount FirstAccount() const;
    // The first account's saved password: its keyring entry, else the legacy value; when neither
    // is there, why.
    static TPasswordStore::TResult Password(const QString& fileName, const TSavedSettings& saved);

    // Saves user, folder and password as the first account of an empty file, or beside the
    // accounts saved before, as the window's "Save my data" does.
    static TSavedAccounts::TSaveResult Save(const QString& fileName, const QString& user,
                                            const QString& password, const QString& path);
};

// Who needs the saved password: the window, where the user may type it instead, or a run without
// a window, which can only tell how to save it.
enum class TPasswordUse { Typed, Saved };
// Why the saved password could not be had, as the one who needs it can act on it.
QString PasswordMissingText(const TPasswordStore::TResult& lookup, TPasswordUse use);

// What a run goes by when it starts from the saved data: the session and pace, and the saved
// call sign, password and folder, any of them empty when none is saved. The window and the run
// without a window start from here alike.
struct TSavedRun {
    TRunSetup Setup;
    TRunInputs Inputs;
    // Why the saved password could not be had, for who needs it; empty when it was had, or when
    // no call sign is saved, whose password is not looked for.
    QString PasswordMissing;
};
// Throws EFOpenError when the file exists but cannot be read.
TSavedRun SavedRun(const QString& fileName, TPasswordUse use);
// The run of one saved account, with the session and pace the file sets for every account.
TSavedRun SavedRun(const QString& fileName, const TSavedSettings& settings,
                   const TSavedAccount& account, TPasswordUse use);

// The settings file of this program start: config.ini in its settings folder.
QString SettingsFileName();

} // namespace tarvelin
