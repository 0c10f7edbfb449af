// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/run_clock.h"

#include <atomic>

namespace tarvelin::testing {

// A clock that moves only when somebody waits on it: exchanges take no time by it, so rules about
// minutes are checked exactly, however slow the machine or its sanitizer is. The run and a fake
// service that share one see the same time.
class TVirtualClock : public TClock {
  public:
    TTime Now() const override { return TTime(TTime::duration(now_.load())); }
    bool WaitUntil(TTime time, const TStopSignal& stop) override {
        const TTime::rep target = time.time_since_epoch().count();
        TTime::rep current = now_.load();
        while (current < target && !now_.compare_exchange_weak(current, target)) {
        }
        return !stop.IsRaised();
    }

    TWallTime WallNow() const override { return Calendar ? *Calendar : TClock::WallNow(); }

    // The calendar the test keeps, when it keeps one of its own: the nights go by it.
    const TWallTime* Calendar = nullptr;

  private:
    std::atomic<TTime::rep> now_{0};
};

} // namespace tarvelin::testing
