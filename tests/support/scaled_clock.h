// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/run_clock.h"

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
    bool WaitUntil(TTime time, const TStopSignal& stop) override {
        const TTime now = Now();
        if (time <= now) {
            return !stop.IsRaised();
        }
        return stop.WaitFor(std::chrono::ceil<TDuration>((time - now) / factor_));
    }

  private:
    double factor_;
    TTime origin_ = std::chrono::steady_clock::now();
};

} // namespace tarvelin::testing
