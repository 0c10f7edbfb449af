// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/eqsl/eqsl_session.h"
#include "core/run/run_clock.h"

#include <chrono>
#include <optional>

namespace tarvelin {

struct TPaceRules {
    TDuration Pause = std::chrono::seconds(11); // least time between the starts of two requests
    // A refusal that names no time waits this long, doubling while refusals go on.
    TDuration FirstRefusalWait = std::chrono::seconds(30);
    TDuration MaxRefusalWait = std::chrono::minutes(10);
    // A Retry-After further away than this ends the run at once: a run left waiting for hours
    // helps nobody, and the next Download knows when it may ask again.
    TDuration Patience = std::chrono::hours(1);
    TDuration FirstRetryWait = std::chrono::seconds(5);
    TDuration MaxRetryWait = std::chrono::seconds(30);
    // Tries again of a card that the service answers with faults, whatever the pace.
    int MaxRetries = 4;
    // A card that gets not a byte is tried for this long, its exchanges and the waits between its
    // tries counted, the pace's own spacing not: so that a short outage costs no card.
    TDuration OutageLimit = std::chrono::minutes(2);
    // Refusals in a row that go on this long end the run.
    TDuration RefusalLimit = std::chrono::hours(1);
    // The run's first request, the login, is tried this long while no byte comes: a run without
    // a window may start before the computer's network is up.
    TDuration NetworkWait = std::chrono::minutes(2);
    // Cards given up in a row, for whatever reason, with none stored between them, that end the
    // run.
    int FailedCardsLimit = 10;
    // The span the service counts requests in when it limits a program's rate.
    TDuration RateWindow = std::chrono::minutes(1);
    // Cards at a learnt limit before the next one probes whether it still holds; doubles while
    // it does.
    int FirstProbeAfter = 10;
};

// What comes of a request that failed or was refused.
struct TRetry {
    enum TAction {
        Again,          // ask the same again at NotBefore
        GiveUp,         // the request's tries are used up
        EndRefused,     // the service kept asking to slow down for longer than the limit
        EndAskedToWait, // the service asked not to be asked before NotBefore, beyond patience
    };
    TAction Action = Again;
    TTime NotBefore{};
    bool Refused = false; // the wait answers the service's refusal; it is no retry of ours
};

// The one set of rules by which every request of a run is asked again: the login and the export
// before the cards, and each card. Faults are tried again after waits that double, refusals after
// the time the service named or waits that double; one bound holds for each kind however they
// alternate, since neither starts the other's count again. Pure rules over the times handed in:
// the caller says when a try started, when its answer came and the earliest its next may start.
class TRetryPolicy {
  public:
    // How long faults are borne once the service has answered at all: a card gets its tries, a
    // stage the outage's time. Silence before any answer gets silentLimit either way.
    enum class TAnsweredFaults { Tries, Time };

    TRetryPolicy(const TPaceRules& rules, TDuration silentLimit, TAnsweredFaults answeredFaults);

    // A fault: no answer, a cut answer or a 5xx.
    TRetry Failed(TTime start, TTime now, TEQSLResult::TOutcome answer, TTime earliest);
    // The service asked to slow down, naming a time or not.
    TRetry Refused(TTime start, TTime now, std::optional<TDuration> retryAfter, TTime earliest);
    // A request came through: a time of refusals is over.
    void Served();
    // The service answered the request in hand without serving it (a card page without its
    // image): its faults from now on are those of a service that is there.
    void AnswerCame();
    // The next request is another one (the next card): its own tries start again, while the time
    // of refusals the service is in goes on.
    void NextRequest();
    // All starts again: another run.
    void Reset();

    // A byte came for the request in hand, in one of its tries.
    bool Answered() const { return answered_; }
    // The refusals of the request in hand.
    int Refusals() const { return refusals_; }

  private:
    TPaceRules rules_;
    TDuration silentLimit_;
    TAnsweredFaults answeredFaults_;
    // The request in hand.
    int failures_ = 0;
    int refusals_ = 0;
    bool answered_ = false;
    TDuration failingTime_{0}; // its failing exchanges and the waits after them
    // Across requests.
    std::optional<TTime> refusingSince_; // the first of the refusals in a row
    int refusalsInARow_ = 0;
};

} // namespace tarvelin
