// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/card_pace.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tarvelin {
namespace {

constexpr std::size_t RecentCards = 20;
constexpr int LongestProbeSpan = 1000;
// Refusals at a count before it counts as a limit, and the share of its tries they must be.
constexpr std::size_t LeastEvidence = 3;
constexpr double LimitShare = 0.75;
// How far the end of a refusal's wait may lie from the moment a place in the window frees for it
// still to be a word about our rate.
constexpr TDuration WindowSlack = std::chrono::milliseconds(1500);

double RefusedShare(const std::deque<bool>& outcomes) {
    return outcomes.empty()
               ? 0.0
               : static_cast<double>(std::count(outcomes.begin(), outcomes.end(), true)) /
                     static_cast<double>(outcomes.size());
}

} // namespace

TCardPace::TCardPace(TPaceRules rules)
    : rules_(rules), probeSpan_(rules.FirstProbeAfter),
      retries_(rules, rules.OutageLimit, TRetryPolicy::TAnsweredFaults::Tries) {}

void TCardPace::NextRun() {
    EndCard();
    retries_.Reset();
    failedInARow_ = 0;
    quietCard_ = false;
    lastDone_.reset();
    recent_.clear();
}

TDuration TCardPace::Interval() const {
    if (!limit_ || probing_) {
        return rules_.Pause;
    }
    // A little more than the window's share of one request, so that the window never fills
    // when a request reaches the service a second or two later than the one before it did.
    const TDuration share = rules_.RateWindow * 105 / (100 * *limit_);
    return std::max(rules_.Pause, share);
}

TTime TCardPace::NextStart() const {
    const TTime paced = lastRequest_ ? *lastRequest_ + Interval() : TTime{};
    return std::max(paced, notBefore_);
}

int TCardPace::ServedInWindow(TTime at) const {
    return static_cast<int>(std::count_if(served_.begin(), served_.end(), [&](TTime start) {
        return start > at - rules_.RateWindow;
    }));
}

void TCardPace::Started(TTime now) {
    lastRequest_ = now;
    attemptStart_ = now;
    while (!served_.empty() && served_.front() <= now - rules_.RateWindow) {
        served_.pop_front();
    }
    attemptCount_ = ServedInWindow(now);
}

void TCardPace::ExtraRequest(TTime now) {
    lastRequest_ = now;
}

TPaceDecision TCardPace::Answered(TTime now, TCardAnswer answer,
                                  std::optional<TDuration> retryAfter) {
    // A certificate does not become trusted by waiting, and every later card would meet it too.
    if (answer == TEQSLResult::Untrusted) {
        EndCard();
        return {TPaceDecision::EndUntrusted, NextStart(), false};
    }
    // After a card that got no byte, the next card's first try tells a service that is away from
    // one card that failed.
    if (std::exchange(quietCard_, false) && answer == TEQSLResult::NoAnswer) {
        EndCard();
        return {TPaceDecision::EndRun, NextStart(), false};
    }
    const bool failed = answer == TEQSLResult::NoAnswer || answer == TEQSLResult::Cut ||
                        answer == TEQSLResult::ServerError;
    if (answer != TEQSLResult::Refused && !failed) {
        retries_.Served();
    }
    switch (answer) {
    case TEQSLResult::Refused:
        return Refused(now, retryAfter);
    case TEQSLResult::NoAnswer:
    case TEQSLResult::Cut:
    case TEQSLResult::ServerError:
        return Failed(now, answer);
    case TEQSLResult::NoImage:
        if (!loggedInAgain_) {
            // The page was served like any other; only the session may be gone.
            served_.push_back(attemptStart_);
            Observe(false);
            ProbeAnswered(false);
            retries_.AnswerCame();
            return {TPaceDecision::LogInAgain, NextStart(), false};
        }
        return Served(now, answer);
    default:
        // The card came, or the service answered that it has none.
        return Served(now, answer);
    }
}

void TCardPace::LoggedInAgain() {
    loggedInAgain_ = true;
}

void TCardPace::EndCard() {
    retries_.NextRequest();
    loggedInAgain_ = false;
}

void TCardPace::Observe(bool refused) {
    std::deque<bool>& outcomes =
        outcomes_[static_cast<std::size_t>(std::min(attemptCount_, MaxCount))];
    outcomes.push_back(refused);
    if (outcomes.size() > Samples) {
        outcomes.pop_front();
    }
    LearnLimit();
}

// A probe answers whether the limit still holds. A refused probe counts as a yes whatever the
// refusal said, so that a misread refusal never turns probing into a refusal every card.
void TCardPace::ProbeAnswered(bool refused) {
    if (!probing_ || !limit_ || attemptCount_ < *limit_) {
        return;
    }
    probing_ = false;
    cardsAtLimit_ = 0;
    if (refused) {
        probeSpan_ = std::min(probeSpan_ * 2, LongestProbeSpan);
        return;
    }
    for (int count = *limit_; count <= MaxCount; ++count) {
        outcomes_[static_cast<std::size_t>(count)].clear();
    }
    probeSpan_ = rules_.FirstProbeAfter;
    LearnLimit();
}

// The least count of our card pages in a window at which the service refuses nearly every time
// while it serves the count below: that is a limit on our rate, not its load, which refuses at
// any count alike.
void TCardPace::LearnLimit() {
    limit_.reset();
    for (int count = 1; count <= MaxCount; ++count) {
        const std::deque<bool>& here = outcomes_[static_cast<std::size_t>(count)];
        const std::deque<bool>& below = outcomes_[static_cast<std::size_t>(count - 1)];
        if (here.size() >= LeastEvidence && RefusedShare(here) >= LimitShare && !below.empty() &&
            RefusedShare(below) <= 1 - LimitShare) {
            limit_ = count;
            return;
        }
    }
    probing_ = false;
}

TPaceDecision TCardPace::Served(TTime now, TCardAnswer answer) {
    served_.push_back(attemptStart_);
    Observe(false);
    ProbeAnswered(false);
    if (answer == TEQSLResult::Done) {
        if (lastDone_) {
            recent_.push_back(std::chrono::duration_cast<TDuration>(now - *lastDone_));
            if (recent_.size() > RecentCards) {
                recent_.pop_front();
            }
        }
        lastDone_ = now;
        failedInARow_ = 0;
        // A limit that held for a whole span is probed: one card at the pause.
        if (limit_ && !probing_ && ++cardsAtLimit_ >= probeSpan_) {
            probing_ = true;
        }
    }
    EndCard();
    // An answer without the card is a card given up like any other, so that a service that
    // answers every card without its image ends the run as one that fails to answer does.
    if (answer != TEQSLResult::Done) {
        return GaveUp(TPaceDecision::GiveUp);
    }
    return {TPaceDecision::NextCard, NextStart(), false};
}

TPaceDecision TCardPace::Refused(TTime now, std::optional<TDuration> retryAfter) {
    // Only a card's first refusal says something about the pace; the ones after it answer our
    // waits. A refusal that names a time says whether it is about our rate: a limit on it frees a
    // place when the oldest of our requests leaves the window.
    if (retries_.Refusals() == 0) {
        bool aboutRate = true;
        if (retryAfter && attemptCount_ > 0) {
            const auto oldest = std::find_if(served_.begin(), served_.end(), [&](TTime start) {
                return start > attemptStart_ - rules_.RateWindow;
            });
            // The service counted from some moment of the exchange, in whole seconds.
            const TTime freed = *oldest + rules_.RateWindow;
            aboutRate = freed + WindowSlack >= attemptStart_ + *retryAfter &&
                        freed <= now + *retryAfter + WindowSlack;
        }
        if (aboutRate) {
            Observe(true);
        }
        ProbeAnswered(true);
    }
    if (retryAfter) {
        notBefore_ = std::max(notBefore_, now + *retryAfter);
    }
    return Retried(retries_.Refused(attemptStart_, now, retryAfter, NextStart()));
}

TPaceDecision TCardPace::Failed(TTime now, TCardAnswer answer) {
    return Retried(retries_.Failed(attemptStart_, now, answer, NextStart()));
}

TPaceDecision TCardPace::Retried(const TRetry& retry) {
    switch (retry.Action) {
    case TRetry::Again:
        return {TPaceDecision::SameCard, retry.NotBefore, retry.Refused};
    case TRetry::EndAskedToWait:
        EndCard();
        return {TPaceDecision::EndAskedToWait, retry.NotBefore, true};
    case TRetry::EndRefused:
        EndCard();
        return {TPaceDecision::EndRefused, retry.NotBefore, true};
    case TRetry::GiveUp:
        break;
    }
    const bool answered = retries_.Answered();
    EndCard();
    quietCard_ = !answered;
    return GaveUp(answered ? TPaceDecision::GiveUp : TPaceDecision::GiveUpQuiet);
}

TPaceDecision TCardPace::GaveUp(TPaceDecision::TAction action) {
    if (++failedInARow_ >= rules_.FailedCardsLimit) {
        return {TPaceDecision::EndFailing, NextStart(), false};
    }
    return {action, NextStart(), false};
}

TDuration TCardPace::TimeFor(long cards) const {
    const TDuration perCard =
        recent_.empty()
            ? Interval()
            : std::max(Interval(), std::accumulate(recent_.begin(), recent_.end(), TDuration(0)) /
                                       static_cast<long>(recent_.size()));
    return perCard * std::max(0L, cards);
}

} // namespace tarvelin
