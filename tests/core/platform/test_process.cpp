// SPDX-License-Identifier: GPL-3.0-or-later
// The user's interrupt at the console raises the stop signal of the run that is guarded now (on
// Windows from a thread the system starts for it), a new run's after an earlier run's guard went.
#include "core/platform/process.h"
#include "core/platform/stop_signal.h"

#include <chrono>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

using namespace tarvelin;
using namespace std::chrono_literals;

namespace {

// Ctrl-C at this program's console, or SIGINT to this process.
bool Interrupt() {
#ifdef _WIN32
    return ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
#else
    return std::raise(SIGINT) == 0;
#endif
}

} // namespace

TEST(StopOnInterrupt, RaisesTheSignalOfTheRunGuardedNow) {
#ifdef _WIN32
    // A console of its own, so that the interrupt reaches no other program.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
#endif
    for (int run = 0; run < 3; ++run) {
        TStopSignal stop;
        const platform::TStopOnInterrupt guard(stop);
        ASSERT_TRUE(Interrupt());
        EXPECT_FALSE(stop.WaitFor(60s)) << run;
    }
}
