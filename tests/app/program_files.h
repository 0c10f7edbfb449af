// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/desktop/desktop.h"
#include "app/settings/password_store.h"
#include "app/settings/saved_accounts.h"

#include <QFile>
#include <QString>
#include <exception>
#include <utility>

namespace tarvelin::testing {

// The program's file name here: Windows starts only a program whose name ends in .exe.
#ifdef _WIN32
inline const char* const ProgramName = "tarvelin.exe";
#else
inline const char* const ProgramName = "tarvelin";
#endif

// What the program keeps beside itself: the settings file, the password saved for it in the
// keyring, the last inbox export. A fixture that holds one starts each case without them and
// leaves none behind, since every case of a test program shares its folder.
class TProgramFiles {
  public:
    // The folder ends with its separator, as ProgramFolder() does.
    explicit TProgramFiles(QString folder = ProgramFolder()) : folder_(std::move(folder)) {
        Remove();
    }
    ~TProgramFiles() { Remove(); }
    TProgramFiles(const TProgramFiles&) = delete;
    TProgramFiles& operator=(const TProgramFiles&) = delete;

    QString ConfFile() const { return folder_ + "config.ini"; }
    QString InboxFile() const { return folder_ + "inbox.tmp"; }

    void Remove() const {
        try {
            for (const QString& key : tarvelin::TSavedAccounts(ConfFile()).PasswordKeys()) {
                TPasswordStore(key).Remove();
            }
        } catch (const std::exception&) {
            // An unreadable file names no further account.
        }
        QFile::remove(ConfFile());
        TPasswordStore(ConfFile()).Remove();
        QFile::remove(InboxFile());
    }

  private:
    QString folder_;
};

} // namespace tarvelin::testing
