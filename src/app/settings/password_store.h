// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace tarvelin {

// The saved password, kept in the system keyring (Secret Service, Credential Manager or Keychain)
// under an entry tied to one settings file. Never written anywhere in the clear.
class TPasswordStore {
  public:
    explicit TPasswordStore(QString settingsFile) : settingsFile_(std::move(settingsFile)) {}

    // What the keyring did: one result for every call, with one check.
    struct TResult {
        enum TState {
            Done,        // found (Password holds it), written or removed
            Missing,     // no entry: nothing was saved, or it was removed
            Locked,      // the entry is there, but the keyring is locked
            Unreachable, // the keyring did not answer or refused; Error says why
        };
        TState State = Unreachable;
        std::optional<QString> Password; // Lookup, when found
        QString Error;                   // for the user

        bool Succeeded() const { return State == Done; }
    };

    // The saved password, or why there is none: each asks the user for something else.
    TResult Lookup() const;
    TResult Write(const QString& password) const;
    // Done also when there was nothing to remove.
    TResult Remove() const;

  private:
    QString settingsFile_;
};

} // namespace tarvelin
