// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/progress_range.h"

#include <gtest/gtest.h>

using tarvelin::TProgressRange;

TEST(TProgressRange, ClampsWithoutResetting) {
    TProgressRange range;
    EXPECT_EQ(range.Min(), 0);
    EXPECT_EQ(range.Max(), 100);
    range.StepBy(1);
    range.StepBy(1);
    range.SetMax(1); // position lowered to the new maximum
    EXPECT_EQ(range.Position(), 1);
    range.SetMax(50); // and not raised again
    EXPECT_EQ(range.Position(), 1);
    range.SetMin(10); // raised to the minimum
    EXPECT_EQ(range.Position(), 10);
    range.SetMax(5); // a maximum below the minimum drags the minimum down
    EXPECT_EQ(range.Min(), 5);
    EXPECT_EQ(range.Position(), 5);
    range.SetMin(7); // a minimum above the maximum becomes the maximum
    EXPECT_EQ(range.Min(), 5);
    range.StepBy(1);
    EXPECT_EQ(range.Position(), 5);
    range.StepBy(-9);
    EXPECT_EQ(range.Position(), 5);
}
