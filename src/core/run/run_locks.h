// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/file_lock.h"
#include "core/run/card_name.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// The locks a run holds while it goes, tried once each, without waiting. The program folder's:
// two runs of one program would write the same inbox file. The account's, in its card folder:
// two copies of the program fetching one account into one folder would fetch the same cards, and
// their paces would add up at eQSL. Only a lock that someone holds keeps the run out; a folder
// whose system keeps no locks is fetched into unguarded, and said so, rather than never again.
class TRunLocks {
  public:
    TRunLocks(const std::string& programFolder, const std::string& cardFolder,
              const TAccountFiles& account);

    // Why the run may not go on, in the user's words: another run holds a lock (busy), or a
    // lock cannot be made.
    struct TRefusal {
        bool Busy = false;
        std::string Message;
    };
    const std::optional<TRefusal>& Refusal() const { return refusal_; }
    // The locks the run goes on without, and why, for the run's end.
    const std::vector<std::string>& Notes() const { return notes_; }

  private:
    bool Take(std::optional<platform::TFileLock>& lock, const std::string& file,
              const std::string& folder, bool account);

    std::optional<platform::TFileLock> program_;
    std::optional<platform::TFileLock> account_;
    std::optional<TRefusal> refusal_;
    std::vector<std::string> notes_;
};

// What a killed run left half-written goes, but only what no live writer can still own: the
// window writes its settings beside the inbox file, and other copies of the program write in the
// card folder.
void RemoveLeftovers(const std::string& programFolder, const std::string& cardFolder);

} // namespace tarvelin
