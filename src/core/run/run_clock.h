// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/stop_signal.h"

#include <chrono>

namespace tarvelin {

using TTime = std::chrono::steady_clock::time_point;
using TDuration = std::chrono::milliseconds;
// The calendar's time.
using TWallTime = std::chrono::system_clock::time_point;

// Where a run's time comes from. The pace and the waits of a run are rules about minutes; tests
// and benchmarks hand in a clock that runs faster, so that those rules are checked in moments.
class TClock {
  public:
    virtual ~TClock() = default;
    virtual TTime Now() const = 0;
    // Waits until the time has come; false when stop was raised before.
    virtual bool WaitUntil(TTime time, const TStopSignal& stop) = 0;
    // The calendar's time, which the nights and a wait eQSL asked for are kept in. The machine's
    // unless a clock says otherwise: a clock that runs faster moves only the run's minutes.
    virtual TWallTime WallNow() const { return std::chrono::system_clock::now(); }
    // A time of the run's on the calendar.
    TWallTime WallTime(TTime time) const {
        return WallNow() +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(time - Now());
    }
};

// The machine's steady clock.
class TSteadyClock : public TClock {
  public:
    TTime Now() const override { return std::chrono::steady_clock::now(); }
    bool WaitUntil(TTime time, const TStopSignal& stop) override {
        const TTime now = Now();
        return time <= now ? !stop.IsRaised()
                           : stop.WaitFor(std::chrono::ceil<TDuration>(time - now));
    }
};

} // namespace tarvelin
