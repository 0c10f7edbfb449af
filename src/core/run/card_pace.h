// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/run_clock.h"

#include <deque>
#include <optional>

namespace tarvelin {

// How a card exchange (its page and image) ended, as far as pacing is concerned.
enum class TCardAnswer {
    Stored,      // the card is in the folder
    NoCard,      // the service answered, but has no image for this card
    Refused,     // the service asked to slow down (its slow-down page, 429 or 503)
    NoAnswer,    // no connection, silence, a cut connection: maybe a passing fault
    ServerError, // a 5xx other than 503, or a broken image: maybe a passing fault
};

struct TPaceRules {
    TDuration Pause = std::chrono::seconds(11); // least time between the starts of two cards
    TDuration FirstRefusalWait = std::chrono::seconds(30);
    TDuration MaxWait = std::chrono::minutes(10); // no single wait is longer
    TDuration FirstRetryWait = std::chrono::seconds(5);
    int MaxRetries = 4;
    // A card whose exchanges keep failing for this long means the service is away.
    TDuration OutageLimit = std::chrono::minutes(2);
};

// What the run does after a card's answer.
struct TPaceDecision {
    enum TAction {
        NextCard, // go on with the next card
        SameCard, // ask for the same card again
        GiveUp,   // the card cannot be fetched now; report it and go on
        EndRun,   // the service is unreachable; end the run
    };
    TAction Action = NextCard;
    TTime NotBefore{};     // the next card page starts no earlier
    bool SlowDown = false; // the wait is the service's wish, not a retry of ours
};

// The pace of a run: one card at a time, at least the pause apart; slower after the service
// refused a card, easing back only to a pace above the refused one; passing faults retried with
// growing waits. Pure rules over the times handed in.
class TCardPace {
  public:
    explicit TCardPace(TPaceRules rules);

    // The earliest start of the next card page.
    TTime NextStart() const;
    void Started(TTime now);
    TPaceDecision Answered(TTime now, TCardAnswer answer, std::optional<TDuration> retryAfter);

    // Time for cards still to fetch, from the recent pace.
    TDuration TimeFor(long cards) const;

  private:
    TPaceDecision Refused(TTime now, std::optional<TDuration> retryAfter);
    TPaceDecision Failed(TTime now, TCardAnswer answer);
    TTime After(TTime now, TDuration wait) const;

    TPaceRules rules_;
    TDuration interval_;
    TDuration floor_;
    std::optional<TTime> lastStart_;
    TTime attemptStart_{};
    int refusals_ = 0; // in a row
    int failures_ = 0; // of this card, in a row
    bool anyAnswer_ = false;
    TTime firstFailure_{};
    std::optional<TTime> lastDone_;
    std::deque<TDuration> recent_; // time per stored card, newest last
};

} // namespace tarvelin
