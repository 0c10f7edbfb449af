// SPDX-License-Identifier: GPL-3.0-or-later
// The stop signal that every wait of a run watches: it ends a wait on nothing, a wait on sockets
// that stay silent, and a pause, whether it comes before the wait or during it, from another
// thread; a socket that is ready is still told apart from the signal.
#include "core/platform/socket.h"
#include "core/platform/stop_signal.h"
#include "raw_socket.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#ifdef _WIN32
#include <winsock2.h>
#endif

using namespace tarvelin;
using namespace tarvelin::testing;
using platform::TSocketInterest;
using platform::TWaitEnd;
using namespace std::chrono_literals;

namespace {

// A wait that only the stop signal or the data can end in time.
constexpr int Long = 60000;

// Runs wait and raises the signal from another thread a moment after the wait began, well
// within the wait's own minute; what the wait said, and how long it took.
struct TRaisedDuring {
    TWaitEnd end;
    std::chrono::steady_clock::duration took;
};
constexpr auto RaiseAfter = 300ms;
TRaisedDuring RaisedDuring(TStopSignal& stop, const std::function<TWaitEnd()>& wait) {
    const auto start = std::chrono::steady_clock::now();
    std::thread raiser([&] {
        std::this_thread::sleep_for(RaiseAfter);
        stop.Raise();
    });
    const TWaitEnd end = wait();
    const auto took = std::chrono::steady_clock::now() - start;
    raiser.join();
    return {end, took};
}

} // namespace

TEST(StopSignal, EndsEveryKindOfWaitRaisedBeforeOrDuring) {
    TLoopbackPair pair;
    ASSERT_NE(pair.peer, NoRawSocket);
    const struct {
        const char* name;
        std::function<TWaitEnd(TStopSignal&)> wait;
    } waits[] = {
        {"no socket",
         [](TStopSignal& stop) { return platform::WaitAny({}, Long, stop.WaitHandle()); }},
        {"a silent socket",
         [&](TStopSignal& stop) {
             TSocketInterest interest{static_cast<platform::TSocket>(pair.ours), true, false};
             return platform::WaitAny({&interest, 1}, Long, stop.WaitHandle());
         }},
        {"a pause",
         [](TStopSignal& stop) {
             return stop.WaitFor(60s) ? TWaitEnd::TimedOut : TWaitEnd::Woken;
         }},
    };
    for (const auto& w : waits) {
        TStopSignal stop;
        const auto start = std::chrono::steady_clock::now();
        const TRaisedDuring during = RaisedDuring(stop, [&] { return w.wait(stop); });
        EXPECT_EQ(during.end, TWaitEnd::Woken) << w.name;
        // Woken by the signal while it waited: not before it was raised, long before its minute.
        EXPECT_GE(during.took, RaiseAfter) << w.name;
        EXPECT_LT(during.took, 30s) << w.name;
        // Raised before: the wait ends at once, again and again until the signal is lowered.
        EXPECT_EQ(w.wait(stop), TWaitEnd::Woken) << w.name;
        EXPECT_EQ(w.wait(stop), TWaitEnd::Woken) << w.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << w.name;
        stop.Reset();
        EXPECT_FALSE(stop.IsRaised()) << w.name;
        EXPECT_TRUE(stop.WaitFor(1ms)) << w.name;
    }
}

TEST(StopSignal, AReadySocketIsToldApartFromTheSignal) {
    TLoopbackPair pair;
    ASSERT_NE(pair.peer, NoRawSocket);
    TStopSignal stop;
    TSocketInterest silent{static_cast<platform::TSocket>(pair.peer), true, false};
    TSocketInterest talking{static_cast<platform::TSocket>(pair.ours), true, false};
    // Data that arrives while the wait is on, then data that was there before it began.
    auto ended = std::async(std::launch::async, [&] {
        TSocketInterest both[] = {silent, talking};
        const TWaitEnd end = platform::WaitAny(both, Long, stop.WaitHandle());
        return std::pair(end, both[1].Readable && !both[0].Readable);
    });
    ASSERT_TRUE(SendAll(pair.peer, "x", 1));
    EXPECT_EQ(ended.get(), std::pair(TWaitEnd::Ready, true));
    EXPECT_TRUE(platform::WaitReady(static_cast<platform::TSocket>(pair.ours), false, Long,
                                    stop.WaitHandle()));
    // A socket with room to send is ready to write at once.
    EXPECT_TRUE(platform::WaitReady(static_cast<platform::TSocket>(pair.ours), true, Long,
                                    stop.WaitHandle()));
    // Nothing comes: the wait lasts its time and no longer.
    char byte;
    ASSERT_EQ(ReceiveRaw(pair.ours, &byte, 1), 1);
    EXPECT_FALSE(platform::WaitReady(static_cast<platform::TSocket>(pair.ours), false, 50,
                                     stop.WaitHandle()));
}

#ifdef _WIN32
// Security software may keep programs off the loopback network: the signal needs no socket.
TEST(StopSignal, IsNoSocketOnWindows) {
    TStopSignal stop;
    int type = 0;
    int length = sizeof type;
    EXPECT_NE(::getsockopt(static_cast<SOCKET>(stop.WaitHandle()), SOL_SOCKET, SO_TYPE,
                           reinterpret_cast<char*>(&type), &length),
              0);
    EXPECT_EQ(::WSAGetLastError(), WSAENOTSOCK);
}
#endif
