// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/keyring_lock.h"
#include "app/settings/password_store.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace tarvelin {

namespace {

const QString Service = QStringLiteral("Tarvelin");

// Runs a keyring job to its end. The keyring answers asynchronously; the window waits, as it does
// for every other step of opening and closing.
void RunToEnd(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace

TPasswordStore::TResult TPasswordStore::Lookup() const {
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(settingsFile_);
    RunToEnd(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return {TResult::Done, job.textData(), QString()};
    case QKeychain::EntryNotFound:
        return {KeyringEntryIsLocked(Service, settingsFile_) ? TResult::Locked : TResult::Missing,
                std::nullopt, QString()};
    default:
        return {TResult::Unreachable, std::nullopt, job.errorString()};
    }
}

TPasswordStore::TResult TPasswordStore::Write(const QString& password) const {
    QKeychain::WritePasswordJob job(Service);
    job.setKey(settingsFile_);
    job.setTextData(password);
    RunToEnd(job);
    if (job.error() != QKeychain::NoError) {
        return {TResult::Unreachable, std::nullopt, job.errorString()};
    }
    return {TResult::Done, std::nullopt, QString()};
}

TPasswordStore::TResult TPasswordStore::Remove() const {
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(settingsFile_);
    RunToEnd(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        return {TResult::Unreachable, std::nullopt, job.errorString()};
    }
    return {TResult::Done, std::nullopt, QString()};
}

} // namespace tarvelin
