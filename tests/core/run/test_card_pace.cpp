// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/card_pace.h"

#include <gtest/gtest.h>

using namespace tarvelin;
using namespace std::chrono_literals;
using A = TPaceDecision::TAction;

namespace {

// One card exchange: when it started and ended (seconds into the run), and how.
struct TStep {
    double start;
    double end;
    TCardAnswer answer;
    std::optional<double> retryAfter = std::nullopt;
};

// What the pace answered: the action and the earliest next start, in seconds into the run.
struct TOutcome {
    A action;
    double notBefore;

    bool operator==(const TOutcome& other) const {
        return action == other.action &&
               std::abs(notBefore - other.notBefore) < 0.01; // the pace counts whole milliseconds
    }
};

std::ostream& operator<<(std::ostream& out, const TOutcome& o) {
    return out << "{action " << o.action << ", not before " << o.notBefore << " s}";
}

TTime At(double seconds) {
    return TTime{} +
           std::chrono::duration_cast<TTime::duration>(std::chrono::duration<double>(seconds));
}

double Seconds(TTime time) {
    return std::chrono::duration<double>(time - TTime{}).count();
}

std::vector<TOutcome> Play(const std::vector<TStep>& steps) {
    TCardPace pace{TPaceRules{}};
    std::vector<TOutcome> outcomes;
    for (const TStep& step : steps) {
        pace.Started(At(step.start));
        std::optional<TDuration> retryAfter;
        if (step.retryAfter) {
            retryAfter = TDuration(static_cast<long>(*step.retryAfter * 1000));
        }
        const TPaceDecision decision = pace.Answered(At(step.end), step.answer, retryAfter);
        outcomes.push_back({decision.Action, Seconds(decision.NotBefore)});
    }
    return outcomes;
}

struct PaceCase {
    const char* name;
    std::vector<TStep> steps;
    std::vector<TOutcome> outcomes;
};

const TCardAnswer Stored = TCardAnswer::Stored;
const TCardAnswer Refused = TCardAnswer::Refused;
const TCardAnswer Silent = TCardAnswer::NoAnswer;
const TCardAnswer Error = TCardAnswer::ServerError;

} // namespace

class PaceCases : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceCases, WaitsAndPace) {
    EXPECT_EQ(Play(GetParam().steps), GetParam().outcomes);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PaceCases,
    ::testing::Values(
        PaceCase{"ElevenSecondsBetweenCardStarts",
                 {{0, 1, Stored}, {11, 12, Stored}, {22, 22.5, TCardAnswer::NoCard}},
                 {{A::NextCard, 11}, {A::NextCard, 22}, {A::NextCard, 33}}},
        PaceCase{"RetryAfterIsHonouredAndThePaceSlowsDown",
                 // Refused at 33 s with Retry-After 27 s: back at 60 s, then 16.5 s apart, easing
                 // by a twentieth per card but never below 13.75 s.
                 {{33, 33, Refused, 27},
                  {60, 61, Stored},
                  {75.675, 76, Stored},
                  {90.56625, 91, Stored},
                  {104.7, 105, Stored},
                  {118.5, 119, Stored}},
                 {{A::SameCard, 60},
                  {A::NextCard, 75.675},
                  {A::NextCard, 90.56625},
                  {A::NextCard, 90.56625 + 14.147},
                  {A::NextCard, 104.7 + 13.75},
                  {A::NextCard, 118.5 + 13.75}}},
        PaceCase{"RefusalsInARowWaitLongerEachTimeUpToTenMinutes",
                 {{0, 0, Refused},
                  {30, 30, Refused},
                  {90, 90, Refused},
                  {210, 210, Refused},
                  {450, 450, Refused},
                  {930, 930, Refused},
                  {1530, 1530, Refused}},
                 {{A::SameCard, 30},
                  {A::SameCard, 90},
                  {A::SameCard, 210},
                  {A::SameCard, 450},
                  {A::SameCard, 930},
                  {A::SameCard, 1530},
                  {A::SameCard, 2130}}},
        PaceCase{"ARetryAfterOfAnHourWaitsTenMinutes",
                 {{0, 0, Refused, 3600}, {600, 601, Stored}},
                 {{A::SameCard, 600}, {A::NextCard, 615.675}}},
        PaceCase{"ASilentServiceIsTriedAgainThenGivenUpAsAway",
                 {{0, 0, Silent},
                  {11, 11, Silent},
                  {22, 22, Silent},
                  {42, 42, Silent},
                  {82, 82, Silent}},
                 {{A::SameCard, 11},
                  {A::SameCard, 22},
                  {A::SameCard, 42},
                  {A::SameCard, 82},
                  {A::EndRun, 93}}},
        PaceCase{"ServerErrorsMeanItIsThereAndTheCardIsGivenUp",
                 {{0, 0, Error},
                  {11, 11, Silent},
                  {22, 22, Error},
                  {42, 42, Error},
                  {82, 82, Error},
                  {93, 94, Stored}},
                 {{A::SameCard, 11},
                  {A::SameCard, 22},
                  {A::SameCard, 42},
                  {A::SameCard, 82},
                  {A::GiveUp, 93},
                  {A::NextCard, 104}}},
        PaceCase{"ExchangesThatHangEndTheRunWithinTheOutageLimit",
                 // Each try waits 90 s for an answer: the second failure comes past two minutes.
                 {{0, 90, Silent}, {95, 185, Silent}},
                 {{A::SameCard, 95}, {A::EndRun, 106}}},
        PaceCase{"ASuccessEndsTheRetries",
                 {{0, 0, Silent}, {11, 12, Stored}, {22, 22, Silent}},
                 {{A::SameCard, 11}, {A::NextCard, 22}, {A::SameCard, 33}}}),
    [](const auto& param) { return param.param.name; });

TEST(CardPace, AStricterServiceIsHitAFewTimesNotAgainAndAgain) {
    // A service that allows 3 card pages in any 60 s, answering 429 with the seconds until a
    // place is free; 30 cards at the default pace.
    TCardPace pace{TPaceRules{}};
    std::vector<double> accepted;
    int refusals = 0;
    double now = 0;
    while (accepted.size() < 30) {
        now = std::max(now, Seconds(pace.NextStart()));
        pace.Started(At(now));
        const auto inWindow =
            std::count_if(accepted.begin(), accepted.end(), [&](double t) { return t > now - 60; });
        if (inWindow >= 3) {
            ++refusals;
            const double free = *(accepted.end() - 3) + 60 - now;
            now = Seconds(pace.Answered(At(now), Refused, TDuration(static_cast<long>(free * 1000)))
                              .NotBefore);
        } else {
            accepted.push_back(now);
            pace.Answered(At(now), Stored, std::nullopt);
        }
    }
    EXPECT_LE(refusals, 3);
    EXPECT_LE(accepted.back(), 1.5 * 9 * 60); // the least the limit allows is 9 minutes
}

TEST(CardPace, TimeLeftFromTheRecentPace) {
    TCardPace pace{TPaceRules{}};
    EXPECT_EQ(pace.TimeFor(10), 110s);
    // Cards stored every 20 s: the estimate follows the slower observed pace.
    for (int i = 0; i < 5; ++i) {
        pace.Started(At(i * 20.0));
        pace.Answered(At(i * 20.0 + 1), Stored, std::nullopt);
    }
    EXPECT_EQ(pace.TimeFor(10), 200s);
    EXPECT_EQ(pace.TimeFor(0), 0s);
}
