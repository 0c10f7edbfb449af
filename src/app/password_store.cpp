// SPDX-License-Identifier: GPL-3.0-or-later
#include "password_store.h"

#include "keyring_lock.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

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

std::optional<QString> TPasswordStore::Read() const {
    return Lookup().password;
}

TPasswordStore::TLookup TPasswordStore::Lookup() const {
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(settingsFile_);
    RunToEnd(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return {TLookup::Found, job.textData(), QString()};
    case QKeychain::EntryNotFound:
        return {KeyringEntryIsLocked(Service, settingsFile_) ? TLookup::Locked : TLookup::Missing,
                std::nullopt, QString()};
    default:
        return {TLookup::Unreachable, std::nullopt, job.errorString()};
    }
}

TPasswordStore::TResult TPasswordStore::Write(const QString& password) const {
    QKeychain::WritePasswordJob job(Service);
    job.setKey(settingsFile_);
    job.setTextData(password);
    RunToEnd(job);
    return {job.error() == QKeychain::NoError, job.errorString()};
}

TPasswordStore::TResult TPasswordStore::Remove() const {
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(settingsFile_);
    RunToEnd(job);
    const bool gone = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    return {gone, job.errorString()};
}
