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
const TCardAnswer Cut = TCardAnswer::Cut;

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
        PaceCase{"ARefusalEarlyInTheRunSlowsThePaceThatThenComesBack",
                 // Refused at 33 s with Retry-After 27 s: back at 60 s, then 16.5 s apart, easing
                 // by a twentieth per card towards 12.1 s for now.
                 {{33, 33, Refused, 27},
                  {60, 61, Stored},
                  {75.675, 76, Stored},
                  {90.56625, 91, Stored},
                  {104.7, 105, Stored},
                  {118.5, 119, Stored}},
                 {{A::SameCard, 60},
                  {A::NextCard, 75.675},
                  {A::NextCard, 90.56625},
                  {A::NextCard, 104.7129},
                  {A::NextCard, 104.7 + 13.4394},
                  {A::NextCard, 118.5 + 12.7674}}},
        PaceCase{"APassingRefusalCostsOnlyItsWait",
                 // Eight cards went through at the pause: the refusal is the service's own load.
                 {{0, 1, Stored},
                  {11, 12, Stored},
                  {22, 23, Stored},
                  {33, 34, Stored},
                  {44, 45, Stored},
                  {55, 56, Stored},
                  {66, 67, Stored},
                  {77, 78, Stored},
                  {88, 88, Refused, 30},
                  {118, 119, Stored}},
                 {{A::NextCard, 11},
                  {A::NextCard, 22},
                  {A::NextCard, 33},
                  {A::NextCard, 44},
                  {A::NextCard, 55},
                  {A::NextCard, 66},
                  {A::NextCard, 77},
                  {A::NextCard, 88},
                  {A::SameCard, 118},
                  {A::NextCard, 129}}},
        PaceCase{"RefusalsInARowWaitLongerEachTimeUpToTenMinutesAndEndAfterAnHour",
                 {{0, 0, Refused},
                  {30, 30, Refused},
                  {90, 90, Refused},
                  {210, 210, Refused},
                  {450, 450, Refused},
                  {930, 930, Refused},
                  {1530, 1530, Refused},
                  {2130, 2130, Refused},
                  {2730, 2730, Refused},
                  {3330, 3330, Refused}},
                 {{A::SameCard, 30},
                  {A::SameCard, 90},
                  {A::SameCard, 210},
                  {A::SameCard, 450},
                  {A::SameCard, 930},
                  {A::SameCard, 1530},
                  {A::SameCard, 2130},
                  {A::SameCard, 2730},
                  {A::SameCard, 3330},
                  {A::EndRefused, 3930}}},
        PaceCase{"ARetryAfterOfAnHourWaitsTenMinutes",
                 {{0, 0, Refused, 3600}, {600, 601, Stored}},
                 {{A::SameCard, 600}, {A::NextCard, 615.675}}},
        PaceCase{"ACardWithoutAByteIsAnOutageWhenTheNextGetsNoneEither",
                 {{0, 0, Silent},
                  {11, 11, Silent},
                  {22, 22, Silent},
                  {42, 42, Silent},
                  {72, 72, Silent},
                  {102, 102, Silent},
                  {113, 113, Silent}},
                 {{A::SameCard, 11},
                  {A::SameCard, 22},
                  {A::SameCard, 42},
                  {A::SameCard, 72},
                  {A::SameCard, 102},
                  {A::GiveUpQuiet, 113},
                  {A::EndRun, 124}}},
        PaceCase{"ACardWithoutAByteFailedAloneWhenTheNextIsServed",
                 {{0, 0, Silent},
                  {11, 11, Silent},
                  {22, 22, Silent},
                  {42, 42, Silent},
                  {72, 72, Silent},
                  {102, 102, Silent},
                  {113, 114, Stored}},
                 {{A::SameCard, 11},
                  {A::SameCard, 22},
                  {A::SameCard, 42},
                  {A::SameCard, 72},
                  {A::SameCard, 102},
                  {A::GiveUpQuiet, 113},
                  {A::NextCard, 124}}},
        PaceCase{"AStubbornCutCardIsGivenUpAndTheRunGoesOn",
                 {{0, 1, Cut},
                  {11, 12, Cut},
                  {22, 23, Silent},
                  {43, 44, Cut},
                  {74, 75, Cut},
                  {85, 86, Silent}},
                 {{A::SameCard, 11},
                  {A::SameCard, 22},
                  {A::SameCard, 43},
                  {A::SameCard, 74},
                  {A::GiveUp, 85},
                  {A::SameCard, 96}}},
        PaceCase{"ServerErrorsMeanItIsThereAndTheCardIsGivenUp",
                 {{0, 0, Error},
                  {11, 11, Silent},
                  {22, 22, Error},
                  {42, 42, Error},
                  {72, 72, Error},
                  {83, 84, Stored}},
                 {{A::SameCard, 11},
                  {A::SameCard, 22},
                  {A::SameCard, 42},
                  {A::SameCard, 72},
                  {A::GiveUp, 83},
                  {A::NextCard, 94}}},
        PaceCase{"ARefusalBetweenDroppedConnectionsIsAnAnswerAndItsWaitNoOutage",
                 {{0, 0, Silent},
                  {11, 11, Refused, 300},
                  {311, 311, Silent},
                  {327.5, 327.5, Silent},
                  {347.5, 347.5, Silent},
                  {377.5, 377.5, Silent}},
                 {{A::SameCard, 11},
                  {A::SameCard, 311},
                  {A::SameCard, 327.5},
                  {A::SameCard, 347.5},
                  {A::SameCard, 377.5},
                  {A::GiveUp, 394}}},
        PaceCase{"ExchangesThatHangEndTheRunWithinTheOutageLimit",
                 // Each try waits 90 s for an answer: the second failure comes past two minutes.
                 {{0, 90, Silent}, {95, 185, Silent}, {196, 286, Silent}},
                 {{A::SameCard, 95}, {A::GiveUpQuiet, 106}, {A::EndRun, 207}}},
        PaceCase{"ASuccessEndsTheRetries",
                 {{0, 0, Silent}, {11, 12, Stored}, {22, 22, Silent}},
                 {{A::SameCard, 11}, {A::NextCard, 22}, {A::SameCard, 33}}}),
    [](const auto& param) { return param.param.name; });

namespace {

// A run of cards against a service that allows perMinute card pages in any sliding minute and
// answers a refusal with the seconds until a place is free; refuseEvery > 0 also refuses every
// so many pages that it would allow, with Retry-After 30 s, as a busy service does whatever the
// pace. Returns when the last card went through.
struct TSimulated {
    double end = 0;
    int refusals = 0;
    double askedWaits = 0; // the waits of the refusals that were not about the pace
};

TSimulated Simulate(int cards, int perMinute, int refuseEvery) {
    TCardPace pace{TPaceRules{}};
    std::vector<double> accepted;
    TSimulated result;
    int pages = 0;
    double now = 0;
    while (static_cast<int>(accepted.size()) < cards) {
        now = std::max(now, Seconds(pace.NextStart()));
        pace.Started(At(now));
        const auto inWindow =
            std::count_if(accepted.begin(), accepted.end(), [&](double t) { return t > now - 60; });
        std::optional<double> refusedFor;
        if (perMinute > 0 && inWindow >= perMinute) {
            refusedFor = *(accepted.end() - perMinute) + 60 - now;
        } else if (refuseEvery > 0 && ++pages % refuseEvery == 0) {
            refusedFor = 30;
            result.askedWaits += 30;
        }
        if (refusedFor) {
            ++result.refusals;
            const TPaceDecision decision =
                pace.Answered(At(now), Refused, TDuration(static_cast<long>(*refusedFor * 1000)));
            EXPECT_EQ(decision.Action, A::SameCard);
            now = Seconds(decision.NotBefore);
        } else {
            accepted.push_back(now);
            pace.Answered(At(now), Stored, std::nullopt);
        }
    }
    result.end = accepted.back();
    return result;
}

} // namespace

TEST(CardPace, AStricterServiceIsHitRarelyAndItsLimitIsKept) {
    // 3 card pages in any 60 s: the least time for 1,000 cards is 333 minutes.
    const TSimulated run = Simulate(1000, 3, 0);
    EXPECT_LE(run.refusals, 50);
    EXPECT_LE(run.end, 1.15 * 333 * 60);
}

TEST(CardPace, PassingRefusalsCostLittleAndThePaceComesBack) {
    // A service that would take a card every 10 s refuses one page in 50 whatever the pace.
    const TSimulated run = Simulate(2000, 6, 50);
    const double least = 1999 * 11.0 + run.askedWaits;
    EXPECT_LE(run.end, 1.1 * least);
    // The refusals came from the service's load, not from a pace that keeps falling back.
    EXPECT_LE(run.refusals, 2000 / 49 + 5);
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
