// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tarvelin {

// The progress bar's numbers. Changing the range never resets the position; it only pulls it
// back inside, so a second run starts where the first one left the bar.
class TProgressRange {
  public:
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }

    void SetMin(int value);
    void SetMax(int value);
    void StepBy(int delta);

  private:
    void Settle();

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

} // namespace tarvelin
