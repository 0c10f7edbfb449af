// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tarvelin {

// Asks a run to end. Raised from another thread (the window's Stop) or from a signal handler;
// every wait of the run watches it, sockets included, so a stop arrives within moments even in
// the middle of a connect or a stalled exchange.
class TStopSignal {
  public:
    TStopSignal();
    ~TStopSignal();
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // Safe to call from a signal handler.
    void Raise();
    bool IsRaised() const;
    // Lowers the signal for the next run.
    void Reset();

    // Waits for the given time; false when the signal was raised before it passed.
    bool WaitFor(std::chrono::milliseconds time) const;

    // What a platform wait watches besides its own handle: ready while the signal is raised.
    std::intptr_t WaitHandle() const;

  private:
    // The two ends of a pipe here; on Windows both are one event, which the socket waits can
    // watch there.
    std::intptr_t waitHandle_ = -1;
    std::intptr_t raiseHandle_ = -1;
    // Read by the run's thread, written by another thread or a signal handler: lock-free, so
    // that a handler may touch it.
    std::atomic<bool> raised_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

} // namespace tarvelin
