// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/http/percent_encoding.h"

#include <gtest/gtest.h>

using namespace tarvelin;

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
    EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(PercentEncode("a&b=c%d#e f/g?+"), "a%26b%3Dc%25d%23e%20f%2Fg%3F%2B");
    EXPECT_EQ(PercentEncode("\xc3\xa9\x01\xff"), "%C3%A9%01%FF");
    EXPECT_EQ(PercentEncode(""), "");
}
