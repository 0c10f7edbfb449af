// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/socket.h"
#include "core/platform/stop_signal.h"
#include "raw_socket.h"

#include <future>
#include <gtest/gtest.h>
#include <string>

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

// A wait that only the data can end in time.
constexpr int Long = 60000;

} // namespace

// Once the peer takes what filled the buffers, a socket that could send nothing more becomes
// writable again, and the wait sees it: Windows tells it only as an event that a wait must have
// asked for.
TEST(Socket, ASocketThatCouldNotSendBecomesWritable) {
    TLoopbackPair pair;
    ASSERT_NE(pair.peer, NoRawSocket);
    TStopSignal stop;
    const auto ours = static_cast<platform::TSocket>(pair.ours);
    const std::string block(65536, 'b');
    std::size_t sent = 0;
    std::size_t total = 0;
    while (platform::SendSome(ours, block.data(), block.size(), sent) ==
           platform::TIoResult::Done) {
        total += sent;
        ASSERT_LT(total, 64u << 20) << "the buffers never filled";
    }
    std::promise<void> waiting;
    auto drained = std::async(std::launch::async, [&] {
        waiting.get_future().wait();
        std::string buffer(65536, '\0');
        std::size_t received = 0;
        while (received < total) {
            const long got = ReceiveRaw(pair.peer, buffer.data(), buffer.size());
            if (got <= 0) {
                break;
            }
            received += static_cast<std::size_t>(got);
        }
        return received;
    });
    waiting.set_value();
    EXPECT_TRUE(platform::WaitReady(ours, true, Long, stop.WaitHandle()));
    EXPECT_EQ(drained.get(), total);
}
