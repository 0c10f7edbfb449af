// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/forget_copy.h"

#include "app/schedule/daily_schedule.h"
#include "app/settings/password_store.h"
#include "app/settings/saved_accounts.h"
#include "app/settings/saved_settings.h"
#include "core/run/card_name.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <exception>

namespace tarvelin {

int ForgetThisCopy() {
    int status = 0;
    const TDailySchedule schedule(QCoreApplication::applicationFilePath());
    if (const QString failed = schedule.TurnOffIfItStartsThisProgram(); !failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failed));
        status = 1;
    }
    try {
        const QString settings = SettingsFileName();
        // The first account's password is the uninstaller's to remove, as it always was.
        const TSavedAccounts accounts(settings);
        const std::vector<QString> keys = accounts.PasswordKeys();
        for (auto key = keys.begin() + 1; key != keys.end(); ++key) {
            TPasswordStore(*key).Remove();
        }
        for (const TSavedAccount& account : accounts.Read()) {
            if (!account.Path.isEmpty()) {
                QFile::remove(QString::fromStdString(AccountFiles(account.Path.toStdString(),
                                                                  account.User.toStdString(),
                                                                  account.Nickname.toStdString())
                                                         .Wait));
            }
        }
    } catch (const std::exception& error) {
        // Unreadable settings name no account: there is no wait of this copy's to remove.
        std::fprintf(stderr, "%s\n", error.what());
    }
    return status;
}

} // namespace tarvelin
