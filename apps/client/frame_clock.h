#pragma once
// Fixed game frames under a free-running display: real time is accumulated and the frames that
// fall due are run, so the match advances at the same rate on a 30, 60 or 120 Hz screen and one
// input stream gives one match whatever the display did.

namespace rts::client {

class FixedStepClock {
 public:
  /// `maxFramesPerAdvance` caps catching up after a stall (a debugger break, a slow load): the
  /// time beyond it is dropped, so the game runs slower for a moment instead of spiralling.
  explicit FixedStepClock(double step = 1.0 / 30.0, int maxFramesPerAdvance = 5)
      : step_(step), maxFrames_(maxFramesPerAdvance) {}

  /// Adds `realSeconds` (negative counts as 0) and returns how many fixed frames are due now.
  int Advance(double realSeconds) {
    if (realSeconds > 0) accumulated_ += realSeconds;
    int due = 0;
    while (accumulated_ >= step_ && due < maxFrames_) {
      accumulated_ -= step_;
      ++due;
    }
    if (due == maxFrames_ && accumulated_ >= step_) accumulated_ = 0;
    return due;
  }
  double step() const { return step_; }
  /// How far real time is into the next frame, in [0, 1).
  double fraction() const { return accumulated_ / step_; }

 private:
  double step_;
  int maxFrames_;
  double accumulated_ = 0;
};

}  // namespace rts::client
