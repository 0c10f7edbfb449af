// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// The saved password, kept in the system keyring (Secret Service, Credential Manager or Keychain)
// under an entry tied to one settings file. Never written anywhere in the clear.
class TPasswordStore {
  public:
    explicit TPasswordStore(QString settingsFile) : settingsFile_(std::move(settingsFile)) {}

    struct TResult {
        bool ok = false;
        QString error; // why it failed, for the user
    };

    // The saved password; nothing when there is none or the keyring cannot be reached.
    std::optional<QString> Read() const;
    // The same, telling why there is no password: each asks the user for something else.
    struct TLookup {
        enum TState {
            Found,
            Missing,     // no entry: nothing was saved, or it was removed
            Locked,      // the entry is there, but the keyring is locked
            Unreachable, // the keyring did not answer; error says why
        };
        TState state = Missing;
        std::optional<QString> password; // when found
        QString error;
    };
    TLookup Lookup() const;
    TResult Write(const QString& password) const;
    TResult Remove() const;

  private:
    QString settingsFile_;
};
