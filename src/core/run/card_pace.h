// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/eqsl/eqsl_session.h"
#include "core/run/retry_policy.h"
#include "core/run/run_clock.h"

#include <array>
#include <deque>
#include <optional>

namespace tarvelin {

// How a card's exchanges (its page and image) ended: Done when the card came whole.
using TCardAnswer = TEQSLResult::TOutcome;

// What the run does after a card's answer.
struct TPaceDecision {
    enum TAction {
        NextCard,       // go on with the next card
        SameCard,       // ask for the same card again
        GiveUp,         // the card cannot be fetched now; report it and go on
        LogInAgain,     // the card's page came without its image: log in again (a request like
                        // any other, at NextStart) and ask for the same card once more
        GiveUpQuiet,    // not a byte came for the card: the next card's first try tells whether the
                        // service is away (EndRun) or this one card failed (report it then)
        EndRun,         // the service is unreachable; end the run
        EndRefused,     // the service kept asking to slow down; end the run
        EndFailing,     // card after card failed while the service answered; end the run
        EndAskedToWait, // the service asked not to be asked before NotBefore, beyond the run's
                        // patience; end the run
        EndUntrusted,   // the service's certificate is not trusted; end the run
    };
    TAction Action = NextCard;
    TTime NotBefore{};    // the next request starts no earlier
    bool Refused = false; // the wait answers the service's refusal; it is no retry of ours
};

// The pace of a run: one request at a time, at least the pause apart, and never before the time
// a Retry-After named. Refusals are told apart by what they say about our rate: the service's
// own load refuses at any pace and costs only the waits it asks for, while a limit on a
// program's rate shows as refusals that come only once a minute holds a certain number of our
// requests. Such a limit is learnt from the requests that were refused and the ones that were
// served, never from an earlier slow-down, and is probed ever more rarely while it holds.
// Passing faults are retried with growing waits. Every sequence of answers ends. Pure rules
// over the times handed in.
class TCardPace {
  public:
    explicit TCardPace(TPaceRules rules);

    // Another run goes on at this pace: the time of the last request, a Retry-After and the limit
    // learnt stay; the counts of one run's cards start again.
    void NextRun();

    // The earliest start of the next request.
    TTime NextStart() const;
    // A card page is asked for.
    void Started(TTime now);
    // Another request for the same card (one of its images); it counts in the pace.
    void ExtraRequest(TTime now);
    TPaceDecision Answered(TTime now, TCardAnswer answer, std::optional<TDuration> retryAfter);
    // The login that LogInAgain asked for went through: a page without an image after it is the
    // card's own failure.
    void LoggedInAgain();

    // Time for cards still to fetch, from the recent pace.
    TDuration TimeFor(long cards) const;
    // The least time between two card pages at present.
    TDuration Interval() const;

  private:
    static constexpr int MaxCount = 64;
    static constexpr std::size_t Samples = 8;

    TPaceDecision Served(TTime now, TCardAnswer answer);
    TPaceDecision Refused(TTime now, std::optional<TDuration> retryAfter);
    TPaceDecision Failed(TTime now, TCardAnswer answer);
    TPaceDecision Retried(const TRetry& retry);
    TPaceDecision GaveUp(TPaceDecision::TAction action);
    void EndCard();
    // What the service said about the rate of the try in hand.
    void Observe(bool refused);
    void ProbeAnswered(bool refused);
    void LearnLimit();
    int ServedInWindow(TTime at) const;

    TPaceRules rules_;
    std::optional<TTime> lastRequest_;
    TTime notBefore_{}; // the latest time a Retry-After named
    TTime attemptStart_{};
    int attemptCount_ = 0;     // card pages served in the window before the try in hand
    std::deque<TTime> served_; // starts of card pages served, within the window
    std::array<std::deque<bool>, MaxCount + 1> outcomes_; // by count: refused or not, newest last
    std::optional<int> limit_; // card pages a window holds at which refusals begin
    int cardsAtLimit_ = 0;
    int probeSpan_;
    bool probing_ = false; // the card in hand starts at the pause to test the limit
    // The card in hand's tries, and the time of refusals across cards.
    TRetryPolicy retries_;
    bool loggedInAgain_ = false; // a new login was made for the card in hand
    // The run.
    int failedInARow_ = 0;
    bool quietCard_ = false; // the card before gave up without a byte
    std::optional<TTime> lastDone_;
    std::deque<TDuration> recent_; // time per stored card, newest last
};

} // namespace tarvelin
