// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/settings/password_store.h"
#include "core/settings/ini_file.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvelin {

// One eQSL account that "Save my data" kept: a call sign, its QTH nickname and its card folder in
// the settings file, its password in the keyring. Accounts are told apart by the section that
// holds them, not by their call sign: eQSL lets two accounts share one, told apart by their
// passwords or, where those are the same, by their QTH nicknames.
struct TSavedAccount {
    // "eQSL_User" for the first account, whose folder stands under [Preferences] as it always
    // did; "eQSL_User2", "eQSL_User3", ... for the others, each with User and Path.
    QString Section;
    QString User;
    QString Path;
    QString LegacyPassword; // the first account's, from before the keyring
    QString Nickname;       // eQSL's QTH nickname; empty for a call sign's only account

    bool IsFirst() const;
    // "CALL", or "CALL (nickname)": how lists and messages name the account.
    QString Name() const;
    // The keyring's entry for its password: the settings file's own for the first account, so
    // that a password saved before there were several accounts is found.
    QString PasswordKey(const QString& fileName) const;
};

// The accounts of one settings file: their call signs, nicknames and folders in the file, their
// passwords in the keyring under the entries the file name gives them.
class TSavedAccounts {
  public:
    explicit TSavedAccounts(QString fileName) : fileName_(std::move(fileName)) {}

    const QString& FileName() const { return fileName_; }

    // The saved accounts in their order: the first account when it has a call sign (its folder may
    // be empty, which the window and the run tell), then every further section that names both a
    // call sign and a folder; a section short of either is no account and costs only itself.
    // Throws EFOpenError when the file exists but cannot be read.
    std::vector<TSavedAccount> Read() const;

    // The account's password: its keyring entry, else the first account's legacy value; when
    // neither is there, why.
    TPasswordStore::TResult Password(const TSavedAccount& account) const;

    struct TSaveResult {
        TValueFault User = TValueFault::None;
        TValueFault Path = TValueFault::None;
        TValueFault Nickname = TValueFault::None;
        bool PasswordSaved = true;
        QString KeyringError; // why the keyring refused the password
        // The account saved to; empty when nothing was saved.
        QString Section;
        // Another account whose cards the folder holds already: nothing was saved. Each account
        // keeps its own collection, nights and locks in its folder.
        std::optional<TSavedAccount> FolderTakenBy;
    };
    // Saves the shown account beside the others: into the section it was read from (shown) while
    // it keeps that account's call sign, into the account with the same call sign and folder,
    // else as a new account. A value that would not come back as it is keeps its earlier value.
    TSaveResult Save(const std::optional<QString>& shown, const QString& user,
                     const QString& password, const QString& path,
                     const QString& nickname = {}) const;

    // Forgets one account, its password included, and leaves the others. The file's other
    // settings stay; the file goes when nothing is left in it. Throws EFOpenError or EFCreateError
    // when it cannot be read or written, ESettingsFileStays when it stays although it should go.
    void Forget(const QString& section) const;

    // Every keyring entry the file's accounts may have, those of damaged sections included.
    std::vector<QString> PasswordKeys() const;

  private:
    QString fileName_;
};

// The account of accounts, other than the one in section, whose folder is path.
std::optional<TSavedAccount> FolderOwner(const std::vector<TSavedAccount>& accounts,
                                         const QString& section, const QString& path);
// The saved account TSavedAccounts::Save would save to; nothing for a new one.
std::optional<QString> SavedSection(const std::vector<TSavedAccount>& accounts,
                                    const std::optional<QString>& shown, const QString& user,
                                    const QString& path, const QString& nickname = {});
// The account that TSavedAccounts::Save would find the folder taken by, and save nothing.
std::optional<TSavedAccount> FolderTakenBy(const std::vector<TSavedAccount>& accounts,
                                           const std::optional<QString>& shown, const QString& user,
                                           const QString& path, const QString& nickname = {});

// Whether two typed folders are one: the same folder by whatever way they are written, once
// they exist; otherwise the same text once cleaned.
bool SameFolder(const QString& one, const QString& other);
// Whether a call sign and a nickname are the account's own: eQSL takes both in any case.
bool SameAccountName(const TSavedAccount& account, const QString& user, const QString& nickname);

// The settings file was emptied but could not be deleted.
struct ESettingsFileStays : std::runtime_error {
    ESettingsFileStays() : std::runtime_error("the emptied settings file could not be deleted") {}
};

} // namespace tarvelin
