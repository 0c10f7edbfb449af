// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/run_clock.h"

#include <deque>
#include <optional>

namespace tarvelin {

// How a card exchange (its page and image) ended, as far as pacing is concerned.
enum class TCardAnswer {
    Stored,      // the card came whole
    NoCard,      // the service answered, but has no image for this card
    Refused,     // the service asked to slow down (its slow-down page, 429 or 503)
    NoAnswer,    // not a byte came: no connection, or silence
    Cut,         // part of an answer came, then it broke off, went silent or came damaged
    ServerError, // a 5xx other than 503
};

struct TPaceRules {
    TDuration Pause = std::chrono::seconds(11); // least time between the starts of two cards
    TDuration FirstRefusalWait = std::chrono::seconds(30);
    TDuration MaxWait = std::chrono::minutes(10); // no single wait is longer
    TDuration FirstRetryWait = std::chrono::seconds(5);
    TDuration MaxRetryWait = std::chrono::seconds(30);
    // Tries again of a card that the service answers with faults; one that gets no byte is tried
    // for as long as the outage limit allows, so that a short outage costs no card.
    int MaxRetries = 4;
    // A card's failing tries and the waits between them, waits for refusals not counted.
    TDuration OutageLimit = std::chrono::minutes(2);
    // Refusals that go on this long without a card stored end the run.
    TDuration RefusalLimit = std::chrono::hours(1);
    // After this many cards stored in a row a refusal is taken as the service's passing load, not
    // as a word about our pace.
    int TrustedCards = 8;
    // Cards stored at a refused pace's floor before the floor is lowered again to probe.
    int FirstProbeAfter = 10;
};

// What the run does after a card's answer.
struct TPaceDecision {
    enum TAction {
        NextCard,    // go on with the next card
        SameCard,    // ask for the same card again
        GiveUp,      // the card cannot be fetched now; report it and go on
        GiveUpQuiet, // not a byte came for the card: the next card's first try tells whether the
                     // service is away (EndRun) or this one card failed (report it then)
        EndRun,      // the service is unreachable; end the run
        EndRefused,  // the service kept asking to slow down; end the run
    };
    TAction Action = NextCard;
    TTime NotBefore{};    // the next card page starts no earlier
    bool Refused = false; // the wait answers the service's refusal; it is no retry of ours
};

// The pace of a run: one card at a time, at least the pause apart. A refusal slows the pace at
// once unless cards went through for a while before it (then it is the service's own load); as
// cards go through, the pace comes back to the pause, probing a pace that was refused ever more
// rarely while it keeps being refused. Passing faults are retried with growing waits. Every
// sequence of answers ends. Pure rules over the times handed in.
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
    TPaceDecision Served(TTime now, TCardAnswer answer);
    TPaceDecision Refused(TTime now, std::optional<TDuration> retryAfter);
    TPaceDecision Failed(TTime now, TCardAnswer answer);
    void SlowDownFrom(TDuration refusedPace);
    void EndCard();
    TTime After(TTime now, TDuration wait) const;

    TPaceRules rules_;
    TDuration interval_;
    TDuration floor_; // the pace does not get faster than this, until the next probe
    int probeSpan_;   // cards at the floor before it is lowered
    int cardsAtFloor_ = 0;
    bool probing_ = false; // the floor was lowered since the last refusal of our pace
    int storedInARow_ = 0; // since the last refusal
    std::optional<TTime> lastStart_;
    TTime attemptStart_{};
    // The card in hand.
    int refusals_ = 0; // in a row
    int failures_ = 0;
    bool cardAnswered_ = false; // a byte came in one of its tries
    TTime firstFailure_{};
    TDuration refusalTime_{0}; // refusals and their waits since its first failure
    // The run.
    std::optional<TTime> refusingSince_; // the first refusal since the last card stored
    bool quietCard_ = false;             // the card before gave up without a byte
    std::optional<TTime> lastDone_;
    std::deque<TDuration> recent_; // time per stored card, newest last
};

} // namespace tarvelin
