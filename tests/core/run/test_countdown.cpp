// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/i18n/message_catalogue.h"
#include "core/run/countdown.h"
#include "recording_report.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace tarvelin;
using namespace std::chrono_literals;

namespace {

// The status lines of a wait with their kinds: a window opens a wait's first line anew and
// updates it in place after.
class TKindsReport : public tarvelin::testing::TRecordingReport {
  public:
    void Messages(const std::string& text, TStatusKind kind) override {
        Lines.emplace_back(text, kind);
    }
    std::vector<std::pair<std::string, TStatusKind>> Lines;
};

TEST(Countdown, CountsDownASecondAtATimeInTheWaitsOwnWords) {
    for (const bool refused : {false, true}) {
        tarvelin::testing::TVirtualClock clock;
        TStopSignal stop;
        TKindsReport report;
        // Not on a whole second: the first line rounds up.
        EXPECT_TRUE(WaitWithCountdown(clock, stop, report, TTime{} + 2500ms, refused));
        const auto text = [&](std::chrono::seconds left) {
            return refused ? SlowDownStatus(left) : RetryStatus(left);
        };
        const std::vector<std::pair<std::string, TStatusKind>> expected = {
            {text(3s), TStatusKind::WaitBegins},
            {text(2s), TStatusKind::WaitCounts},
            {text(1s), TStatusKind::WaitCounts}};
        EXPECT_EQ(report.Lines, expected) << refused;
        EXPECT_EQ(clock.Now(), TTime{} + 2500ms);
    }
}

TEST(Countdown, ATimeThatHasComeIsNoWaitAndAStopEndsIt) {
    tarvelin::testing::TVirtualClock clock;
    TStopSignal stop;
    TKindsReport report;
    EXPECT_TRUE(WaitWithCountdown(clock, stop, report, TTime{}, false));
    EXPECT_TRUE(report.Lines.empty());
    stop.Raise();
    EXPECT_FALSE(WaitWithCountdown(clock, stop, report, TTime{} + 10s, false));
    EXPECT_FALSE(WaitWithCountdown(clock, stop, report, TTime{}, false));
}

} // namespace
