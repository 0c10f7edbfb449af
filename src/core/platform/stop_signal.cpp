// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/stop_signal.h"

#include "core/platform/socket.h"

#include <algorithm>

// What does not depend on the system: the wait is a socket wait on no socket at all, which on
// every system watches the signal's handle.
namespace tarvelin {

bool TStopSignal::IsRaised() const {
    return raised_.load();
}

bool TStopSignal::WaitFor(std::chrono::milliseconds time) const {
    using std::chrono::steady_clock;
    const steady_clock::time_point end = steady_clock::now() + time;
    while (!IsRaised()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        const int wait = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        if (platform::WaitAny({}, wait, waitHandle_) == platform::TWaitEnd::Woken) {
            return false;
        }
    }
    return false;
}

std::intptr_t TStopSignal::WaitHandle() const {
    return waitHandle_;
}

} // namespace tarvelin
