// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/card_pace.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>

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

TDuration Ms(double seconds) {
    return TDuration(static_cast<long>(seconds * 1000));
}

std::vector<TOutcome> Play(const std::vector<TStep>& steps, double pause) {
    TPaceRules rules;
    rules.Pause = Ms(pause);
    TCardPace pace{rules};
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
    double pause = 11;
};

const TCardAnswer Stored = TCardAnswer::Done;
const TCardAnswer Refused = TCardAnswer::Refused;
const TCardAnswer Silent = TCardAnswer::NoAnswer;
const TCardAnswer Error = TCardAnswer::ServerError;
const TCardAnswer Cut = TCardAnswer::Cut;

} // namespace

class PaceCases : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceCases, WaitsAndPace) {
    EXPECT_EQ(Play(GetParam().steps, GetParam().pause), GetParam().outcomes);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PaceCases,
    ::testing::Values(
        PaceCase{"ElevenSecondsBetweenCardStarts",
                 {{0, 1, Stored}, {11, 12, Stored}, {22, 22.5, TCardAnswer::NoCard}},
                 {{A::NextCard, 11}, {A::NextCard, 22}, {A::GiveUp, 33}}},
        PaceCase{"ALoneRefusalEarlyInTheRunCostsOnlyItsWait",
                 // One refusal says nothing about the pace yet: the service may be busy.
                 {{33, 33, Refused, 27}, {60, 61, Stored}, {71, 72, Stored}},
                 {{A::SameCard, 60}, {A::NextCard, 71}, {A::NextCard, 82}}},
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
        PaceCase{"ARetryAfterOfAnHourIsWaitedToTheSecond",
                 {{0, 0, Refused, 3600}, {3600, 3601, Stored}},
                 {{A::SameCard, 3600}, {A::NextCard, 3611}}},
        PaceCase{"ARetryAfterBeyondTheRunsPatienceEndsTheRunAtOnce",
                 {{0, 1, Stored}, {11, 11, Refused, 3601}},
                 {{A::NextCard, 11}, {A::EndAskedToWait, 3612}}},
        PaceCase{"AskedWaitsHoldForEveryRequestAfterThem",
                 // The second card's wait is the service's, not the pace's: cards after it start
                 // no earlier either.
                 {{0, 0, Refused, 100}, {100, 101, Stored}, {111, 111, Refused, 5}},
                 {{A::SameCard, 100}, {A::NextCard, 111}, {A::SameCard, 122}}},
        PaceCase{"RefusalsSeparatedByAnsweredCardsAreNoHourOfRefusals",
                 // A card without an image between them is an answer: the hour starts again.
                 {{0, 0, Refused},
                  {30, 31, TCardAnswer::NoCard},
                  {41, 42, Cut},
                  {52, 53, TCardAnswer::NoCard},
                  {3600, 3600, Refused},
                  {3630, 3630, Refused}},
                 {{A::SameCard, 30},
                  {A::GiveUp, 41},
                  {A::SameCard, 52},
                  {A::GiveUp, 63},
                  {A::SameCard, 3630},
                  {A::SameCard, 3690}}},
        PaceCase{"ACutAnswerAtASlowPaceStillGetsItsTries",
                 // At 150 s a card the pace leaves far more than the two minutes of an outage
                 // between tries; a card that answers gets its tries all the same.
                 {{0, 1, Cut}, {150, 151, Cut}, {300, 301, Cut}, {450, 451, Cut}, {600, 601, Cut}},
                 {{A::SameCard, 150},
                  {A::SameCard, 300},
                  {A::SameCard, 450},
                  {A::SameCard, 600},
                  {A::GiveUp, 750}},
                 150},
        PaceCase{"SilenceAtASlowPaceIsJudgedByTheTriesNotThePace",
                 {{0, 0, Silent},
                  {150, 150, Silent},
                  {300, 300, Silent},
                  {450, 450, Silent},
                  {600, 600, Silent},
                  {750, 750, Silent}},
                 {{A::SameCard, 150},
                  {A::SameCard, 300},
                  {A::SameCard, 450},
                  {A::SameCard, 600},
                  {A::SameCard, 750},
                  {A::GiveUpQuiet, 900}},
                 150},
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
                  {322, 322, Silent},
                  {342, 342, Silent},
                  {372, 372, Silent}},
                 {{A::SameCard, 11},
                  {A::SameCard, 311},
                  {A::SameCard, 322},
                  {A::SameCard, 342},
                  {A::SameCard, 372},
                  {A::GiveUp, 383}}},
        PaceCase{"ExchangesThatHangEndTheRunWithinTheOutageLimit",
                 // Each try waits 90 s for an answer: the second failure comes past two minutes.
                 {{0, 90, Silent}, {95, 185, Silent}, {196, 286, Silent}},
                 {{A::SameCard, 95}, {A::GiveUpQuiet, 106}, {A::EndRun, 207}}},
        PaceCase{"ACertificateThatIsNotTrustedEndsTheRunAtOnce",
                 // Unlike silence, it gets no tries: no wait makes it trusted.
                 {{0, 1, Stored}, {11, 11, Silent}, {22, 22, TCardAnswer::Untrusted}},
                 {{A::NextCard, 11}, {A::SameCard, 22}, {A::EndUntrusted, 33}}},
        PaceCase{"ASuccessEndsTheRetries",
                 {{0, 0, Silent}, {11, 12, Stored}, {22, 22, Silent}},
                 {{A::SameCard, 11}, {A::NextCard, 22}, {A::SameCard, 33}}}),
    [](const auto& param) { return param.param.name; });

namespace {

// A run of cards against a service that allows perMinute card pages in any sliding minute and
// answers a refusal with the seconds until a place is free (0: no limit). Besides, load(page,
// card, now) may refuse a page whatever the pace, as a busy service does, with Retry-After 30 s.
struct TSimulated {
    double end = 0;
    int limitRefusals = 0;
    int loadRefusals = 0;
    double askedWaits = 0;         // the waits of the refusals that were not about the pace
    std::vector<double> intervals; // the pace after each stored card
};

using TLoad = std::function<bool(int page, int card, double now)>;

// perMinute: the service's limit on card pages in any minute (0: none), lifted once liftedAfter
// cards came through when that is given.
TSimulated Simulate(int cards, int perMinute, const TLoad& load,
                    std::optional<int> liftedAfter = std::nullopt) {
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
        const int card = static_cast<int>(accepted.size());
        const bool limited = perMinute > 0 && (!liftedAfter || card < *liftedAfter);
        if (limited && inWindow >= perMinute) {
            refusedFor = *(accepted.end() - perMinute) + 60 - now;
            ++result.limitRefusals;
        } else if (load && load(++pages, card, now)) {
            refusedFor = 30;
            result.askedWaits += 30;
            ++result.loadRefusals;
        }
        if (refusedFor) {
            const TPaceDecision decision = pace.Answered(At(now), Refused, Ms(*refusedFor));
            EXPECT_EQ(decision.Action, A::SameCard);
            now = Seconds(decision.NotBefore);
        } else {
            accepted.push_back(now);
            pace.Answered(At(now), Stored, std::nullopt);
            result.intervals.push_back(std::chrono::duration<double>(pace.Interval()).count());
        }
    }
    result.end = accepted.back();
    return result;
}

} // namespace

TEST(CardPace, LoadThatRefusesWhateverThePaceCostsOnlyItsWaitsAndLeavesThePace) {
    // One card page in three refused for the first hour, then none.
    const TSimulated run =
        Simulate(500, 0, [](int page, int, double now) { return now < 3600 && page % 3 == 0; });
    EXPECT_GT(run.loadRefusals, 50);
    EXPECT_LE(run.end, 1.1 * (499 * 11.0 + run.askedWaits));
    // Soon after the refusals stop the pace is the pause again.
    EXPECT_LE(run.intervals.back(), 1.2 * 11);
}

TEST(CardPace, RefusalsOnConsecutiveCardsDoNotRatchetThePace) {
    // Cards 20 to 34 each refused once, at whatever pace the run has come to.
    std::set<int> refusedOnce;
    const TSimulated run = Simulate(200, 0, [&](int, int card, double) {
        return card >= 20 && card < 35 && refusedOnce.insert(card).second;
    });
    EXPECT_EQ(run.loadRefusals, 15);
    EXPECT_LE(run.end, 1.1 * (199 * 11.0 + run.askedWaits));
    // Within 20 cards of the last refusal the pace is back within 1.2x of the pause.
    for (std::size_t card = 55; card < run.intervals.size(); ++card) {
        EXPECT_LE(run.intervals[card], 1.2 * 11) << "card " << card;
    }
}

TEST(CardPace, AStricterServiceIsHitRarelyAndItsLimitIsKept) {
    // 3 card pages in any 60 s: the least time for 1,000 cards is 333 minutes.
    const TSimulated run = Simulate(1000, 3, nullptr);
    EXPECT_LE(run.limitRefusals, 50);
    EXPECT_LE(run.end, 1.15 * 333 * 60);
}

// A limit that eQSL lifts is found lifted by a probe, and the pace comes back to the pause: not at
// once (probes grow rarer while a limit holds), but within a bounded number of cards.
TEST(CardPace, ALimitThatIsLiftedIsFoundByAProbe) {
    const int lifted = 150;
    const TSimulated run = Simulate(600, 3, nullptr, lifted);
    ASSERT_EQ(run.intervals.size(), 600u);
    EXPECT_GT(run.intervals[lifted - 1], 15.0); // the limit was learnt
    std::size_t back = run.intervals.size();
    while (back > 0 && run.intervals[back - 1] < 11.5) {
        --back;
    }
    EXPECT_GE(back, static_cast<std::size_t>(lifted));
    EXPECT_LE(back, static_cast<std::size_t>(lifted) + 200) << "cards at the old limit's pace";
}

TEST(CardPace, ALimitIsLearntUnderLoadAndTheLoadDoesNotSlowItFurther) {
    // The same limit with one card page in ten refused on top, whatever the pace.
    const TSimulated run = Simulate(1000, 3, [](int page, int, double) { return page % 10 == 0; });
    EXPECT_GT(run.loadRefusals, 80);
    EXPECT_LE(run.limitRefusals, 50);
    // The limit's least time and the waits the load asked for.
    EXPECT_LE(run.end, 1.2 * (333 * 60 + run.askedWaits));
    // Slowed from the pace that was refused, never beyond a little over the limit's own.
    EXPECT_LE(*std::max_element(run.intervals.begin(), run.intervals.end()), 1.1 * 20);
}

// Whatever the reason a card is given up for, ten in a row end the run.
TEST(CardPace, CardsFailingInARowEndTheRun) {
    for (const TCardAnswer answer : {Error, Cut, TCardAnswer::NoCard, TCardAnswer::NoImage}) {
        TCardPace pace{TPaceRules{}};
        double now = 0;
        TPaceDecision decision;
        int givenUp = 0;
        for (int tries = 0; tries < 100; ++tries) {
            pace.Started(At(now));
            decision = pace.Answered(At(now + 1), answer, std::nullopt);
            now = Seconds(decision.NotBefore);
            if (decision.Action == A::LogInAgain) {
                pace.ExtraRequest(At(now));
                pace.LoggedInAgain();
                now += 11;
            } else if (decision.Action == A::GiveUp) {
                ++givenUp;
            } else if (decision.Action != A::SameCard) {
                break;
            }
        }
        EXPECT_EQ(decision.Action, A::EndFailing) << answer;
        EXPECT_EQ(givenUp, 9) << answer; // the tenth card ends the run
    }
}

// An overloaded service that mixes refusals with failures and silence, card after card: neither
// kind starts the other's count again, so the run ends within the refusals' hour and the last wait
// eQSL asked for, as one whose cards keep failing or one that was refused.
TEST(CardPace, RefusalsMixedWithFailuresEndTheRun) {
    using TTurns = std::vector<std::pair<TCardAnswer, std::optional<double>>>;
    const struct {
        const char* name;
        TTurns turns;
    } cases[] = {
        {"refusals with and without a time, failures and silence",
         {{TCardAnswer::Refused, std::nullopt},
          {Error, std::nullopt},
          {TCardAnswer::NoAnswer, std::nullopt},
          {TCardAnswer::Refused, 60.0}}},
        // Each failure gave the refusals a new hour: some fifty hours for ten cards.
        {"a wait of 59 minutes and a failure in turn",
         {{TCardAnswer::Refused, 59 * 60.0}, {Error, std::nullopt}}},
        {"refusals that name no time and failures in turn",
         {{TCardAnswer::Refused, std::nullopt}, {TCardAnswer::Cut, std::nullopt}}},
    };
    const TPaceRules rules;
    const double bound = Seconds(TTime{} + rules.RefusalLimit + rules.Patience + rules.OutageLimit);
    for (const auto& c : cases) {
        TCardPace pace{rules};
        double now = 0;
        TPaceDecision decision;
        int requests = 0;
        for (; requests < 1000; ++requests) {
            const auto& [answer, retryAfter] =
                c.turns[static_cast<std::size_t>(requests) % c.turns.size()];
            pace.Started(At(now));
            decision = pace.Answered(At(now + 1), answer,
                                     retryAfter ? std::optional(Ms(*retryAfter)) : std::nullopt);
            now = Seconds(decision.NotBefore);
            if (decision.Action != A::SameCard && decision.Action != A::GiveUp &&
                decision.Action != A::GiveUpQuiet) {
                break;
            }
        }
        EXPECT_TRUE(decision.Action == A::EndFailing || decision.Action == A::EndRefused)
            << c.name << ": " << decision.Action;
        EXPECT_LT(requests, 1000) << c.name;
        EXPECT_LE(now, bound) << c.name;
    }
}

// The pace of several accounts' runs in one night: the next run keeps the time of the last
// request and a Retry-After, and starts its own count of cards failing in a row.
TEST(CardPace, TheNextRunKeepsThePaceAndCountsItsOwnFailures) {
    TCardPace pace{TPaceRules{}};
    double now = 0;
    // A card whose every try fails, from now on: what the pace decides once it stops trying.
    const auto failingCard = [&] {
        TPaceDecision decision;
        do {
            pace.Started(At(now));
            decision = pace.Answered(At(now + 1), Error, std::nullopt);
            now = Seconds(decision.NotBefore);
        } while (decision.Action == A::SameCard);
        return decision.Action;
    };
    for (int card = 0; card < 9; ++card) {
        ASSERT_EQ(failingCard(), A::GiveUp) << card;
    }
    pace.Started(At(now));
    const TPaceDecision asked = pace.Answered(At(now + 1), TCardAnswer::Refused, Ms(600));
    ASSERT_EQ(asked.Action, A::SameCard);
    pace.NextRun();
    EXPECT_EQ(Seconds(pace.NextStart()), Seconds(asked.NotBefore));
    now = Seconds(pace.NextStart());
    EXPECT_EQ(failingCard(), A::GiveUp); // the first of this run, not the tenth in a row
}

// A card page without its image asks for a new login, paced like any request, once a card: after
// it, the same page is the card's own failure; a stored card clears the count of failures.
TEST(CardPace, APageWithoutItsImageAsksForOneNewLogin) {
    TCardPace pace{TPaceRules{}};
    pace.Started(At(0));
    TPaceDecision decision = pace.Answered(At(1), TCardAnswer::NoImage, std::nullopt);
    EXPECT_EQ((TOutcome{decision.Action, Seconds(decision.NotBefore)}),
              (TOutcome{A::LogInAgain, 11}));
    pace.ExtraRequest(At(11));
    pace.LoggedInAgain();
    EXPECT_EQ(Seconds(pace.NextStart()), 22);
    pace.Started(At(22));
    decision = pace.Answered(At(23), TCardAnswer::NoImage, std::nullopt);
    EXPECT_EQ((TOutcome{decision.Action, Seconds(decision.NotBefore)}), (TOutcome{A::GiveUp, 33}));
    // The next card gets its own login.
    pace.Started(At(33));
    decision = pace.Answered(At(34), TCardAnswer::NoImage, std::nullopt);
    EXPECT_EQ(decision.Action, A::LogInAgain);
    pace.ExtraRequest(At(44));
    pace.LoggedInAgain();
    pace.Started(At(55));
    EXPECT_EQ(pace.Answered(At(56), Stored, std::nullopt).Action, A::NextCard);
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
