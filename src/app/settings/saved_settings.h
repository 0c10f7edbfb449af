// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/settings/password_store.h"
#include "core/eqsl/eqsl_session.h"
#include "core/run/card_pace.h"
#include "core/run/download_run.h"
#include "core/settings/ini_file.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

// What a run goes by besides its three inputs: the session with the service (its address) and
// the pace of the card pages.
struct TRunSetup {
    tarvelin::TEQSLSession Session;
    tarvelin::TPaceRules Pace;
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
    std::optional<std::string> ServiceRoot;
    std::optional<tarvelin::TDuration> CardPause;
    bool Notify = true; // Notify=0 under [Preferences] keeps runs without a window quiet

    // Throws EFOpenError when the file exists but cannot be read.
    static TSavedSettings Read(const QString& fileName);

    // The pause between two cards: CardPause can only make it longer than the built-in one,
    // unless the service is on this computer.
    tarvelin::TDuration Pause(tarvelin::TDuration builtIn) const;
    static tarvelin::TDuration BuiltInPause();
    // The session and pace of a run, for the window and the run without a window alike: the
    // built-in service address and pause unless this file sets others.
    TRunSetup RunSetup() const;

    // The saved password: the keyring's entry for this settings file, else the legacy value; when
    // neither is there, why.
    static TPasswordStore::TResult Password(const QString& fileName, const TSavedSettings& saved);

    // What "Save my data" keeps: user and folder in the file, the password in the keyring and
    // nowhere else. A value that would not come back as it is keeps its earlier saved value.
    struct TSaveResult {
        tarvelin::TValueFault user = tarvelin::TValueFault::None;
        tarvelin::TValueFault path = tarvelin::TValueFault::None;
        bool passwordSaved = true;
        QString keyringError; // why the keyring refused the password
    };
    static TSaveResult Save(const QString& fileName, const QString& user, const QString& password,
                            const QString& path);

    // Forgets what "Save my data" kept: user, folder and password, in the file and the keyring.
    // The file's other settings stay; the file goes when nothing is left in it. Throws
    // EFOpenError or EFCreateError when it cannot be read or written, ESettingsFileStays when it
    // stays although it should go.
    static void Remove(const QString& fileName);
};

// The settings file was emptied but could not be deleted.
struct ESettingsFileStays : std::runtime_error {
    ESettingsFileStays() : std::runtime_error("the emptied settings file could not be deleted") {}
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
    tarvelin::TRunInputs Inputs;
    // Why the saved password could not be had, for who needs it; empty when it was had, or when
    // no call sign is saved, whose password is not looked for.
    QString PasswordMissing;
};
// Throws EFOpenError when the file exists but cannot be read.
TSavedRun SavedRun(const QString& fileName, TPasswordUse use);

// The settings file of this program start: config.ini in its settings folder.
QString SettingsFileName();
