// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/run_clock.h"

#include <algorithm>
#include <thread>

namespace tarvelin::testing {

// A clock that runs factor times faster than the machine's, so that a run's pauses and waits of
// minutes pass in moments. Two parts that share one see the same time.
class TScaledClock : public TClock {
  public:
    explicit TScaledClock(double factor) : factor_(factor) {}

    TTime Now() const override {
        const auto real = std::chrono::steady_clock::now() - origin_;
        return origin_ +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(real * factor_);
    }
    // A wait on the stop signal ends up to a millisecond late, and Linux lets a long one end
    // later by a thousandth of its length; this clock would stretch both by its factor. So the
    // signal is watched in short stretches, and the last millisecond is slept.
    bool WaitUntil(TTime time, const TStopSignal& stop) override {
        for (TTime now = Now(); now < time; now = Now()) {
            const auto real = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                (time - now) / factor_);
            const auto watched =
                std::min(std::chrono::floor<TDuration>(real) - TDuration(1), TDuration(20));
            if (watched.count() > 0) {
                if (!stop.WaitFor(watched)) {
                    return false;
                }
            } else {
                std::this_thread::sleep_for(real);
            }
        }
        return !stop.IsRaised();
    }

    TWallTime WallNow() const override { return Calendar ? *Calendar : TClock::WallNow(); }

    // The calendar the test keeps, when it keeps one of its own: the nights go by it.
    const TWallTime* Calendar = nullptr;

  private:
    double factor_;
    TTime origin_ = std::chrono::steady_clock::now();
};

} // namespace tarvelin::testing
