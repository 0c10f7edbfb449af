// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "eqsl/eqsl_session.h"
#include "run/card_pace.h"

#include <optional>

namespace tarvelin {

// What a card's exchanges came to, and the wait the service asked for with a refusal.
struct TCardOutcome {
    TCardAnswer Answer = TCardAnswer::NoAnswer;
    std::optional<TDuration> RetryAfter;
};

// The one place where a card's exchanges are judged; the pace decides from the judgement.
TCardOutcome CardOutcomeOf(const TCardFetch& fetch);

// Whether a downloaded export is an inbox to read: it came whole, with success, and its ADIF is
// whole.
bool IsInbox(const TDownload& download);

} // namespace tarvelin
