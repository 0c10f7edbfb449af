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
    // The same, telling a missing entry from a keyring that cannot be reached.
    struct TLookup {
        std::optional<QString> password;
        bool missing = false;
        QString error; // why the keyring could not answer
    };
    TLookup Lookup() const;
    TResult Write(const QString& password) const;
    TResult Remove() const;

  private:
    QString settingsFile_;
};
