// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/run_clock.h"

#include <chrono>
#include <optional>
#include <string>

namespace tarvelin {

// The computer's kept wait, in the folder of the run's own files: eQSL counts the requests of a
// computer, not of an account, so a wait it asked for holds for every account fetched here.
inline constexpr const char* AskedWaitFileName = "eqsl-wait.txt";

// The time eQSL asked not to be asked before, kept in a file, so that a Download started again
// before that time asks nothing either. Kept for the account in its card folder, where every copy
// of the program finds it, and, when a second file is given, for the computer too.
class TAskedWait {
  public:
    explicit TAskedWait(std::string file, std::string computerFile = {})
        : file_(std::move(file)), computerFile_(std::move(computerFile)) {}

    // The longest wait a kept time may still be from now: the longest Retry-After this program
    // keeps.
    static constexpr std::chrono::days Longest{366};

    struct TKept {
        enum TState {
            None,    // no time kept, or one that has passed
            Waiting, // a time still to come, in Until
            Dropped, // the file held no time a wait can be: unreadable, beyond the clock's range
                     // or further away than Longest (a clock that ran ahead); it was removed
        };
        TState State = None;
        TWallTime Until{};
    };
    // The later time kept, checked against now, so that a damaged file never blocks every later
    // run.
    TKept Read(TWallTime now) const;
    // Keeps the later of the time kept and until.
    void Keep(TWallTime until) const;
    void Forget() const;

  private:
    std::string file_;
    std::string computerFile_; // none when empty
};

// The time as the user reads it on their clock: "23:40" today, "2026-12-18 06:15" on another day.
std::string ClockText(TWallTime time, TWallTime now);
// The run's last word when eQSL asked not to be asked before until, a time of the run's clock:
// when it may ask again, and the cards that wait for it.
std::string AskedToWaitEnd(const TClock& clock, TTime until, long missing);

} // namespace tarvelin
