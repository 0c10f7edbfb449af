// SPDX-License-Identifier: GPL-3.0-or-later
// What the nights remember beside the collection: real files in a temporary folder.
#include "core/platform/file_store.h"
#include "core/run/inbox_nights.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

const TWallTime Night = TWallTime(std::chrono::seconds(1797552000)); // 2026-12-18 00:00 UTC

} // namespace

// The export asked each night: since the last whole night less a day, or the whole inbox when
// nothing is remembered, when asked, or a month after the last whole export.
TEST(InboxNights, AskOnlyForWhatIsNewAndTheWholeInboxMonthly) {
    TTempDir folder;
    const std::string file = (folder.Path() / TInboxNights::SharedFileName).string();
    TInboxNights nights(file);
    nights.Read();
    EXPECT_EQ(nights.Since(Night, false), std::nullopt);

    nights.WholeNight(Night + std::chrono::minutes(150), true); // 02:30
    nights.Write();
    TInboxNights read(file);
    read.Read();
    const TWallTime tomorrow = Night + std::chrono::hours(24 + 2);
    EXPECT_EQ(read.Since(tomorrow, false), "202612170230");
    EXPECT_EQ(read.Since(tomorrow, true), std::nullopt);
    EXPECT_EQ(read.Since(Night + std::chrono::hours(24 * 29), false), "202612170230");
    EXPECT_EQ(read.Since(Night + std::chrono::hours(24 * 31), false), std::nullopt);
    // A night that was not whole moves the start; the whole export's month keeps running.
    read.WholeNight(Night + std::chrono::hours(24 * 10), false);
    EXPECT_EQ(read.Since(Night + std::chrono::hours(24 * 11), false), "202612270000");
    EXPECT_EQ(read.Since(Night + std::chrono::hours(24 * 31), false), std::nullopt);

    for (const char* damage :
         {"whole-night yesterday\n", "whole-night 99999999999999\n",
          "failing 2 2026121 1797552000 DL1ABC_20240315_1230_20M_FT8\n", "something else\n"}) {
        StoreFileWhole(file,
                       std::string("whole-night 1797552000\nwhole-export 1797552000\n") + damage);
        TInboxNights damaged(file);
        damaged.Read();
        EXPECT_EQ(damaged.Since(tomorrow, false), std::nullopt) << damage;
    }
}

// A card given up on three different nights is set aside and asked again a week later; several
// tries on one night count once; a stored card is forgotten; the whole inbox asks them all.
TEST(InboxNights, ACardEQSLKeepsFailingIsSetAsideForAWeek) {
    TTempDir folder;
    const std::string file = (folder.Path() / TInboxNights::SharedFileName).string();
    const std::string card = "DL1ABC_20240315_1230_20M_FT8";
    const std::string other = "EA1XYZ_20240316_1230_20M_FT8";
    TInboxNights nights(file);
    const auto day = [](int n) { return Night + std::chrono::hours(24 * n + 2); };
    EXPECT_FALSE(nights.GivenUp(card, day(0)));
    EXPECT_FALSE(nights.GivenUp(card, day(0) + std::chrono::hours(1)));
    EXPECT_FALSE(nights.GivenUp(card, day(1)));
    EXPECT_FALSE(nights.SetAside(card, day(2), false));
    EXPECT_FALSE(nights.GivenUp(other, day(2)));
    EXPECT_TRUE(nights.GivenUp(card, day(2)));
    nights.Write();

    TInboxNights read(file);
    read.Read();
    EXPECT_TRUE(read.SetAside(card, day(3), false));
    EXPECT_FALSE(read.SetAside(card, day(3), true));
    EXPECT_TRUE(read.SetAside(card, day(8), false));
    EXPECT_FALSE(read.SetAside(card, day(9), false));
    EXPECT_FALSE(read.SetAside(other, day(3), false));
    EXPECT_EQ(read.SetAsideCount(day(3)), 1);
    EXPECT_EQ(read.NextAsk(day(3)), day(9));
    // Asked again and failed again: another week.
    EXPECT_TRUE(read.GivenUp(card, day(9)));
    EXPECT_TRUE(read.SetAside(card, day(10), false));
    read.Stored(card);
    EXPECT_FALSE(read.SetAside(card, day(10), false));
    EXPECT_EQ(read.SetAsideCount(day(10)), 0);
}
