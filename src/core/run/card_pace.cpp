// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/card_pace.h"

#include <algorithm>
#include <numeric>

namespace tarvelin {
namespace {

constexpr std::size_t RecentCards = 20;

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
    : rules_(rules), interval_(rules.Pause), floor_(rules.Pause) {}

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
    switch (answer) {
    case TCardAnswer::Refused:
        return Refused(now, retryAfter);
    case TCardAnswer::NoAnswer:
    case TCardAnswer::ServerError:
        return Failed(now, answer);
    case TCardAnswer::Stored:
    case TCardAnswer::NoCard:
        break;
    }
    if (answer == TCardAnswer::Stored) {
        if (lastDone_) {
            recent_.push_back(std::chrono::duration_cast<TDuration>(now - *lastDone_));
            if (recent_.size() > RecentCards) {
                recent_.pop_front();
            }
        }
        lastDone_ = now;
    }
    refusals_ = 0;
    failures_ = 0;
    anyAnswer_ = false;
    // Back towards the chosen pause, slowly, and never to a pace the service has refused.
    interval_ = std::max({Scaled(interval_, 0.95), floor_, rules_.Pause});
    return {TPaceDecision::NextCard, NextStart(), false};
}

// The service said it was asked too often: wait as it asks (or longer while it keeps refusing),
// and from now on stay slower than the pace it refused. Only the first refusal of a row says
// something about the pace; the ones after it answer our waits.
TPaceDecision TCardPace::Refused(TTime now, std::optional<TDuration> retryAfter) {
    ++refusals_;
    if (refusals_ == 1) {
        const TDuration refusedPace =
            std::max(interval_, TDuration(1000)); // a pause of 0 learns too
        floor_ = std::min(std::max(floor_, Scaled(refusedPace, 1.25)), rules_.MaxWait);
        interval_ = std::min(std::max(Scaled(refusedPace, 1.5), floor_), rules_.MaxWait);
    }
    TDuration wait = Doubled(rules_.FirstRefusalWait, refusals_, rules_.MaxWait);
    if (retryAfter) {
        const TDuration asked = std::min(*retryAfter, rules_.MaxWait);
        wait =
            refusals_ == 1
                ? asked
                : std::max(asked, Doubled(rules_.FirstRefusalWait, refusals_ - 1, rules_.MaxWait));
    }
    return {TPaceDecision::SameCard, After(now, wait), true};
}

TPaceDecision TCardPace::Failed(TTime now, TCardAnswer answer) {
    if (failures_ == 0) {
        firstFailure_ = attemptStart_;
    }
    ++failures_;
    anyAnswer_ = anyAnswer_ || answer == TCardAnswer::ServerError;
    const TDuration wait = Doubled(rules_.FirstRetryWait, failures_, rules_.MaxWait);
    if (failures_ <= rules_.MaxRetries && now + wait - firstFailure_ <= rules_.OutageLimit) {
        return {TPaceDecision::SameCard, After(now, wait), false};
    }
    const bool away = !anyAnswer_;
    failures_ = 0;
    anyAnswer_ = false;
    return {away ? TPaceDecision::EndRun : TPaceDecision::GiveUp, NextStart(), false};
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
