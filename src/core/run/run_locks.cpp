// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/run_locks.h"

#include "core/i18n/message_catalogue.h"
#include "core/platform/file_store.h"

#include <chrono>

namespace tarvelin {
namespace {

// A temporary file untouched for this long belongs to no live writer: storing a card takes
// moments once its exchange, itself bounded to minutes, is over.
constexpr std::chrono::seconds LeftoverAge = std::chrono::hours(1);

} // namespace

TRunLocks::TRunLocks(const std::string& programFolder, const std::string& cardFolder,
                     const TAccountFiles& account) {
    if (Take(program_, programFolder + "tarvelin.lock", programFolder, false)) {
        Take(account_, account.Lock, cardFolder, true);
    }
}

bool TRunLocks::Take(std::optional<platform::TFileLock>& lock, const std::string& file,
                     const std::string& folder, bool account) {
    using TState = platform::TFileLock::TState;
    lock.emplace(file);
    switch (lock->State()) {
    case TState::Held:
        return true;
    case TState::NoLocks:
        notes_.push_back(Fill(Msg(TMsg::LockNotKept), {folder, lock->Reason()}));
        return true;
    case TState::Busy:
        refusal_ = TRefusal{true, Msg(account ? TMsg::AnotherRunOfAccount : TMsg::AnotherRun)};
        return false;
    case TState::NotOpenable:
        refusal_ =
            TRefusal{false, Fill(Msg(account ? TMsg::AccountLockNotCreated : TMsg::LockNotCreated),
                                 {folder})};
        return false;
    case TState::Failed:
        break;
    }
    refusal_ = TRefusal{false, Fill(Msg(TMsg::LockFailed), {file, lock->Reason()})};
    return false;
}

void RemoveLeftovers(const std::string& programFolder, const std::string& cardFolder) {
    RemoveLeftoverTemporaries(programFolder, LeftoverAge);
    RemoveLeftoverTemporaries(cardFolder, LeftoverAge);
}

} // namespace tarvelin
