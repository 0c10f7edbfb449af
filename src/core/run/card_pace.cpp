// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/card_pace.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tarvelin {
namespace {

constexpr std::size_t RecentCards = 20;
constexpr int LongestProbeSpan = 1000;

// interval * factor, in whole milliseconds.
TDuration Scaled(TDuration interval, double factor) {
    return TDuration(static_cast<TDuration::rep>(static_cast<double>(interval.count()) * factor));
}

TDuration Doubled(TDuration first, int times, TDuration cap) {
    TDuration wait = first;
    for (int i = 1; i < times && wait < cap; ++i) {
        wait *= 2;
    }
    return std::min(wait, cap);
}

} // namespace

TCardPace::TCardPace(TPaceRules rules)
    : rules_(rules), interval_(rules.Pause), floor_(rules.Pause),
      probeSpan_(rules.FirstProbeAfter) {}

TTime TCardPace::NextStart() const {
    return lastStart_ ? *lastStart_ + interval_ : TTime{};
}

void TCardPace::Started(TTime now) {
    lastStart_ = now;
    attemptStart_ = now;
}

TTime TCardPace::After(TTime now, TDuration wait) const {
    return std::max(now + wait, NextStart());
}

TPaceDecision TCardPace::Answered(TTime now, TCardAnswer answer,
                                  std::optional<TDuration> retryAfter) {
    // After a card that got no byte, the next card's first try tells a service that is away from
    // one card that failed.
    if (std::exchange(quietCard_, false) && answer == TCardAnswer::NoAnswer) {
        EndCard();
        return {TPaceDecision::EndRun, NextStart(), false};
    }
    switch (answer) {
    case TCardAnswer::Refused:
        return Refused(now, retryAfter);
    case TCardAnswer::NoAnswer:
    case TCardAnswer::Cut:
    case TCardAnswer::ServerError:
        return Failed(now, answer);
    case TCardAnswer::Stored:
    case TCardAnswer::NoCard:
        break;
    }
    return Served(now, answer);
}

void TCardPace::EndCard() {
    refusals_ = 0;
    failures_ = 0;
    cardAnswered_ = false;
    refusalTime_ = TDuration(0);
}

TPaceDecision TCardPace::Served(TTime now, TCardAnswer answer) {
    if (answer == TCardAnswer::Stored) {
        if (lastDone_) {
            recent_.push_back(std::chrono::duration_cast<TDuration>(now - *lastDone_));
            if (recent_.size() > RecentCards) {
                recent_.pop_front();
            }
        }
        lastDone_ = now;
        refusingSince_.reset();
        ++storedInARow_;
        // A floor that held for a whole span is lowered: the refusal may have been passing.
        if (floor_ > rules_.Pause && ++cardsAtFloor_ >= probeSpan_) {
            if (probing_) {
                probeSpan_ = std::max(rules_.FirstProbeAfter, probeSpan_ / 2);
            }
            floor_ = std::max(rules_.Pause, Scaled(floor_, 0.9));
            cardsAtFloor_ = 0;
            probing_ = true;
        }
    }
    EndCard();
    // Back towards the pause, a twentieth a card.
    interval_ = std::max({Scaled(interval_, 0.95), floor_, rules_.Pause});
    return {TPaceDecision::NextCard, NextStart(), false};
}

// The service refused at refusedPace: from now on a little slower than that, and for a few cards
// slower still, so that whatever window it counts in empties.
void TCardPace::SlowDownFrom(TDuration refusedPace) {
    if (probing_) {
        probeSpan_ = std::min(probeSpan_ * 2, LongestProbeSpan);
    }
    probing_ = false;
    cardsAtFloor_ = 0;
    floor_ = std::min(std::max(rules_.Pause, Scaled(refusedPace, 1.1)), rules_.MaxWait);
    interval_ = std::min(std::max(floor_, Scaled(refusedPace, 1.5)), rules_.MaxWait);
}

// The service said it was asked too often: wait as it asks (or longer while it keeps refusing).
// Only the first refusal of a row says something about the pace; the ones after it answer our
// waits.
TPaceDecision TCardPace::Refused(TTime now, std::optional<TDuration> retryAfter) {
    ++refusals_;
    cardAnswered_ = true;
    if (!refusingSince_) {
        refusingSince_ = attemptStart_;
    }
    if (refusals_ == 1) {
        if (storedInARow_ < rules_.TrustedCards) {
            SlowDownFrom(std::max(interval_, TDuration(1000))); // a pause of 0 learns too
        }
        storedInARow_ = 0;
    }
    TDuration wait = Doubled(rules_.FirstRefusalWait, refusals_, rules_.MaxWait);
    if (retryAfter) {
        const TDuration asked = std::min(*retryAfter, rules_.MaxWait);
        wait =
            refusals_ == 1
                ? asked
                : std::max(asked, Doubled(rules_.FirstRefusalWait, refusals_ - 1, rules_.MaxWait));
    }
    const TTime next = After(now, wait);
    if (next - *refusingSince_ > rules_.RefusalLimit) {
        EndCard();
        return {TPaceDecision::EndRefused, next, true};
    }
    if (failures_ > 0) {
        refusalTime_ += std::chrono::duration_cast<TDuration>(next - attemptStart_);
    }
    return {TPaceDecision::SameCard, next, true};
}

TPaceDecision TCardPace::Failed(TTime now, TCardAnswer answer) {
    if (failures_ == 0) {
        firstFailure_ = attemptStart_;
        refusalTime_ = TDuration(0);
    }
    ++failures_;
    cardAnswered_ = cardAnswered_ || answer != TCardAnswer::NoAnswer;
    const TDuration wait = Doubled(rules_.FirstRetryWait, failures_, rules_.MaxRetryWait);
    const TTime next = After(now, wait);
    const bool triesLeft = failures_ <= rules_.MaxRetries || !cardAnswered_;
    if (triesLeft && next - firstFailure_ - refusalTime_ <= rules_.OutageLimit) {
        return {TPaceDecision::SameCard, next, false};
    }
    const bool answered = cardAnswered_;
    EndCard();
    quietCard_ = !answered;
    return {answered ? TPaceDecision::GiveUp : TPaceDecision::GiveUpQuiet, NextStart(), false};
}

TDuration TCardPace::TimeFor(long cards) const {
    const TDuration perCard =
        recent_.empty()
            ? interval_
            : std::max(interval_, std::accumulate(recent_.begin(), recent_.end(), TDuration(0)) /
                                      static_cast<long>(recent_.size()));
    return perCard * std::max(0L, cards);
}

} // namespace tarvelin
