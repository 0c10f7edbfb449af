// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/progress_range.h"

#include <algorithm>

namespace tarvelin {

void TProgressRange::SetMin(int value) {
    min_ = value;
    Settle();
}

void TProgressRange::SetMax(int value) {
    max_ = value;
    Settle();
}

void TProgressRange::StepBy(int delta) {
    position_ = std::clamp(position_ + delta, min_, max_);
}

void TProgressRange::Settle() {
    // std::clamp needs min_ <= max_, so the minimum gives way whichever setter ran: SetMin(150)
    // with a maximum of 100 leaves both at 100.
    if (max_ < min_) {
        min_ = max_;
    }
    position_ = std::clamp(position_, min_, max_);
}

} // namespace tarvelin
