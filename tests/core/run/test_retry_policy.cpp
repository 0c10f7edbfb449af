// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/retry_policy.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace tarvelin;
using namespace std::chrono_literals;

namespace {

using TFaults = TRetryPolicy::TAnsweredFaults;

// One answer of the service: a fault or a refusal, with the time the refusal named.
struct TAnswer {
    TEQSLResult::TOutcome outcome;
    std::optional<int> retryAfter = std::nullopt; // seconds
};

struct TPlayed {
    int tries = 0;
    TRetry::TAction action = TRetry::Again;
    long notBefore = 0; // seconds into the request
};

double Seconds(TTime time) {
    return std::chrono::duration<double>(time - TTime{}).count();
}

// Asks one request again whenever the policy says so, each try answered by the service after
// exchange seconds, until the policy ends it or the service has no more answers.
TPlayed Play(TFaults faults, TDuration silentLimit, const std::vector<TAnswer>& answers,
             TDuration exchange = 0s) {
    const TPaceRules rules;
    TRetryPolicy policy(rules, silentLimit, faults);
    TPlayed played;
    TTime start{};
    for (const TAnswer& answer : answers) {
        ++played.tries;
        const TTime now = start + exchange;
        const TTime earliest = start + rules.Pause;
        const TRetry retry =
            answer.outcome == TEQSLResult::Refused
                ? policy.Refused(start, now,
                                 answer.retryAfter ? std::optional<TDuration>(
                                                         std::chrono::seconds(*answer.retryAfter))
                                                   : std::nullopt,
                                 earliest)
                : policy.Failed(start, now, answer.outcome, earliest);
        played.action = retry.Action;
        played.notBefore = static_cast<long>(Seconds(retry.NotBefore));
        if (retry.Action != TRetry::Again) {
            break;
        }
        start = retry.NotBefore;
    }
    return played;
}

std::vector<TAnswer> Times(int count, TAnswer answer) {
    return std::vector<TAnswer>(static_cast<std::size_t>(count), answer);
}

struct TPolicyCase {
    std::string name;
    TFaults faults;
    TDuration silentLimit;
    std::vector<TAnswer> answers;
    int tries;
    TRetry::TAction action;
    long notBefore;
};

class RetryPolicy : public ::testing::TestWithParam<TPolicyCase> {};

// The waits double from 5 s to 30 s, and the pause of 11 s between two starts is no time of the
// service's: the fault time is 5, 15, 35, 65, 95, 125 s after the tries at 0, 11, 22, 42, 72, 102.
TEST_P(RetryPolicy, EndsWhereItsBoundSays) {
    const TPolicyCase& c = GetParam();
    const TPlayed played = Play(c.faults, c.silentLimit, c.answers);
    EXPECT_EQ(played.tries, c.tries);
    EXPECT_EQ(played.action, c.action);
    EXPECT_EQ(played.notBefore, c.notBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetryPolicy,
    ::testing::Values(
        TPolicyCase{"SilenceGetsItsLimit", TFaults::Time, 2min, Times(20, {TEQSLResult::NoAnswer}),
                    6, TRetry::GiveUp, 132},
        TPolicyCase{"SilenceGetsALongerLimitWhenGivenOne", TFaults::Time, 4min,
                    Times(20, {TEQSLResult::NoAnswer}), 10, TRetry::GiveUp, 252},
        TPolicyCase{"AnAnsweringServiceGetsTheOutagesTimeAtAStage", TFaults::Time, 4min,
                    Times(20, {TEQSLResult::ServerError}), 6, TRetry::GiveUp, 132},
        TPolicyCase{"AnAnsweringServiceGetsItsTriesAtACard", TFaults::Tries, 2min,
                    Times(20, {TEQSLResult::Cut}), 5, TRetry::GiveUp, 102},
        TPolicyCase{"ACardThatGetsNoByteGetsTheOutagesTime", TFaults::Tries, 2min,
                    Times(20, {TEQSLResult::NoAnswer}), 6, TRetry::GiveUp, 132},
        // 30, 60, 120, 240, 480 s, then 600 s: the tenth refusal's wait would end beyond the hour.
        TPolicyCase{"RefusalsEndAnHourAfterTheFirst", TFaults::Time, 2min,
                    Times(20, {TEQSLResult::Refused}), 10, TRetry::EndRefused, 3930},
        TPolicyCase{"ATimeBeyondPatienceEndsAtOnce",
                    TFaults::Tries,
                    2min,
                    {{TEQSLResult::Refused, 7200}},
                    1,
                    TRetry::EndAskedToWait,
                    7200},
        // The first refusal gets the time it named; one after it at least the doubled wait.
        TPolicyCase{
            "ANamedTimeIsKeptAndWaitedBeyondWhenRefusedAgain",
            TFaults::Tries,
            2min,
            {{TEQSLResult::Refused, 20}, {TEQSLResult::Refused, 20}, {TEQSLResult::Refused, 90}},
            3,
            TRetry::Again,
            140},
        // A stage goes by the same rule: a service that names a short time and refuses again is
        // asked ever more rarely (after 5 s, then 30 s, then 60 s), not every few seconds.
        TPolicyCase{
            "AStageWaitsBeyondANamedTimeWhenRefusedAgain",
            TFaults::Time,
            2min,
            {{TEQSLResult::Refused, 5}, {TEQSLResult::Refused, 5}, {TEQSLResult::Refused, 5}},
            3,
            TRetry::Again,
            101}),
    [](const ::testing::TestParamInfo<TPolicyCase>& row) { return row.param.name; });

// However a service mixes faults and refusals, neither starts the other's count again: a request
// ends within the refusals' hour and the faults' own bound, exchanges that hang included.
TEST(RetryPolicyBound, RefusalsAndFaultsInAnyMixEnd) {
    const TPaceRules rules;
    const std::vector<std::vector<TAnswer>> patterns = {
        {{TEQSLResult::Refused}, {TEQSLResult::ServerError}},
        {{TEQSLResult::Refused}, {TEQSLResult::NoAnswer}},
        {{TEQSLResult::Refused, 30}, {TEQSLResult::Cut}, {TEQSLResult::Cut}},
        {{TEQSLResult::NoAnswer}, {TEQSLResult::NoAnswer}, {TEQSLResult::Refused}},
    };
    for (const TFaults faults : {TFaults::Time, TFaults::Tries}) {
        for (const std::vector<TAnswer>& pattern : patterns) {
            for (const TDuration exchange : {TDuration(0s), TDuration(90s)}) {
                std::vector<TAnswer> answers;
                while (answers.size() < 1000) {
                    answers.insert(answers.end(), pattern.begin(), pattern.end());
                }
                const TPlayed played = Play(faults, rules.NetworkWait, answers, exchange);
                EXPECT_NE(played.action, TRetry::Again) << played.tries << " tries";
                EXPECT_LE(std::chrono::seconds(played.notBefore),
                          rules.RefusalLimit + rules.MaxRefusalWait + rules.OutageLimit +
                              rules.MaxRetryWait)
                    << played.tries << " tries, exchanges of " << exchange.count() << " ms";
            }
        }
    }
}

// The service's refusals go on across the requests of a run until one is served.
TEST(RetryPolicyBound, OnlyAServedRequestEndsATimeOfRefusals) {
    const TPaceRules rules;
    for (const bool served : {false, true}) {
        TRetryPolicy policy(rules, rules.OutageLimit, TFaults::Tries);
        TTime start{};
        TRetry retry;
        for (int request = 0; request < 500; ++request) {
            retry = policy.Refused(start, start, std::nullopt, start + rules.Pause);
            if (retry.Action != TRetry::Again) {
                break;
            }
            start = retry.NotBefore;
            // The same request was asked again and came through: the next one is another.
            if (served) {
                policy.Served();
            }
            policy.NextRequest();
        }
        EXPECT_EQ(retry.Action, served ? TRetry::Again : TRetry::EndRefused) << served;
    }
}

} // namespace
