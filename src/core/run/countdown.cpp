// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/countdown.h"

#include "core/i18n/message_catalogue.h"

namespace tarvelin {

bool WaitWithCountdown(TClock& clock, const TStopSignal& stop, TRunReport& report, TTime until,
                       bool refused) {
    TStatusKind kind = TStatusKind::WaitBegins;
    for (TTime now = clock.Now(); now < until; now = clock.Now()) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(until - now);
        report.Messages(refused ? SlowDownStatus(left) : RetryStatus(left), kind);
        kind = TStatusKind::WaitCounts;
        // Next when the shown count changes.
        if (!clock.WaitUntil(until - (left - std::chrono::seconds(1)), stop)) {
            return false;
        }
    }
    return !stop.IsRaised();
}

} // namespace tarvelin
