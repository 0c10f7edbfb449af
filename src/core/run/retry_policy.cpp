// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/retry_policy.h"

#include <algorithm>
#include <utility>

namespace tarvelin {
namespace {

TDuration Doubled(TDuration first, int times, TDuration cap) {
    TDuration wait = first;
    for (int i = 1; i < times && wait < cap; ++i) {
        wait *= 2;
    }
    return std::min(wait, cap);
}

} // namespace

TRetryPolicy::TRetryPolicy(const TPaceRules& rules, TDuration silentLimit,
                           TAnsweredFaults answeredFaults)
    : rules_(rules), silentLimit_(silentLimit), answeredFaults_(answeredFaults) {}

TRetry TRetryPolicy::Failed(TTime start, TTime now, TEQSLResult::TOutcome answer, TTime earliest) {
    ++failures_;
    // The first byte shows the network is up: the silence before it, which had a limit of its
    // own, is no failure of the service's.
    if (answer != TEQSLResult::NoAnswer) {
        AnswerCame();
    }
    const TDuration wait = Doubled(rules_.FirstRetryWait, failures_, rules_.MaxRetryWait);
    // The pace's own spacing is no fault of the service's and is not counted.
    failingTime_ += std::chrono::duration_cast<TDuration>(now - start) + wait;
    bool triesLeft = failingTime_ <= silentLimit_;
    if (answered_) {
        triesLeft = answeredFaults_ == TAnsweredFaults::Tries ? failures_ <= rules_.MaxRetries
                                                              : failingTime_ <= rules_.OutageLimit;
    }
    return {triesLeft ? TRetry::Again : TRetry::GiveUp, std::max(now + wait, earliest), false};
}

// The service said it was asked too often: no request before the time it named, or, when it
// named none, a wait that grows while it keeps refusing.
TRetry TRetryPolicy::Refused(TTime start, TTime now, std::optional<TDuration> retryAfter,
                             TTime earliest) {
    ++refusals_;
    ++refusalsInARow_;
    AnswerCame();
    if (!refusingSince_) {
        refusingSince_ = start;
    }
    if (retryAfter && *retryAfter > rules_.Patience) {
        return {TRetry::EndAskedToWait, std::max(now + *retryAfter, earliest), true};
    }
    const TDuration backoff = Doubled(
        rules_.FirstRefusalWait, retryAfter ? refusals_ - 1 : refusals_, rules_.MaxRefusalWait);
    // A time the service named is kept, and waited beyond once it refuses again after it.
    const TDuration wait = retryAfter && refusals_ == 1
                               ? *retryAfter
                               : std::max(backoff, retryAfter.value_or(TDuration(0)));
    const TTime next = std::max(now + wait, earliest);
    if (refusalsInARow_ > 1 && next - *refusingSince_ > rules_.RefusalLimit) {
        return {TRetry::EndRefused, next, true};
    }
    return {TRetry::Again, next, true};
}

// Only an answer that serves ends a time of refusals: faults between them leave its start where
// it was, so that a service that mixes both holds a run no longer than refusals alone.
void TRetryPolicy::Served() {
    refusingSince_.reset();
    refusalsInARow_ = 0;
}

void TRetryPolicy::AnswerCame() {
    if (!std::exchange(answered_, true)) {
        failingTime_ = TDuration(0);
    }
}

void TRetryPolicy::NextRequest() {
    failures_ = 0;
    refusals_ = 0;
    answered_ = false;
    failingTime_ = TDuration(0);
}

void TRetryPolicy::Reset() {
    NextRequest();
    Served();
}

} // namespace tarvelin
