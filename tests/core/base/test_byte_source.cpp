// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/byte_source.h"
#include "memory_byte_source.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelin;
using tarvelin::testing::TMemoryByteSource;

// Everything the source gives is added to what was there, in pieces larger than one read too, and
// the source's last word tells a whole text from one that broke off.
TEST(ReceiveAll, TakesEveryByteAndGivesTheSourcesLastWord) {
    const std::string large(40 * 1024 + 3, 'x');
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        TReceiveStatus atEnd;
    } cases[] = {
        {"ended", {"[Preferences]\r\n", large, "Notify=0\r\n"}, TReceiveStatus::Closed},
        {"ended without the TLS close", {large}, TReceiveStatus::ClosedUnconfirmed},
        {"broken off", {"[eQSL_User]\r\nUser=AG", ""}, TReceiveStatus::Broken},
        {"nothing came", {}, TReceiveStatus::TimedOut},
    };
    for (const auto& c : cases) {
        TMemoryByteSource source(c.pieces, c.atEnd);
        std::string bytes = "before:";
        EXPECT_EQ(ReceiveAll(source, bytes), c.atEnd) << c.name;
        std::string expected = "before:";
        for (const std::string& piece : c.pieces) {
            expected += piece;
        }
        EXPECT_EQ(bytes, expected) << c.name;
    }
}
