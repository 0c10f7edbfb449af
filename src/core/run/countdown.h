// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/stop_signal.h"
#include "core/run/run_clock.h"
#include "core/run/run_report.h"

namespace tarvelin {

// Waits until the time has come, counting down in the status line a second at a time, as a wait
// for a refusal or a retry of ours; false when stopped.
bool WaitWithCountdown(TClock& clock, const TStopSignal& stop, TRunReport& report, TTime until,
                       bool refused);

} // namespace tarvelin
