/*
 * Charges elapsed time to one current group at a time; each zone that changes the group remembers
 * the one it interrupted and restores it on leaving, so nested zones unwind like a stack.
 */
#include "platform/frame_timing.h"

#include "platform/object.h"

namespace rts {

namespace {
// Which timing run a component's cached group belongs to; 0 is "never worked out".
std::uint8_t epoch = 0;
}  // namespace

void FrameTiming::Start(Classifier classify) {
  classify_ = classify;
  // A new epoch makes GroupOf classify components again; 255 wraps to 0, the unclassified mark, so
  // it moves on to 1.
  if (++epoch == 0) epoch = 1;
  seconds_.fill(0);
  current_ = kOther;
  since_ = Clock::now();
  on_ = true;
}

void FrameTiming::Stop() {
  if (!on_) return;
  // Switching to the same group banks the interval still open.
  Switch(current_);
  on_ = false;
}

void FrameTiming::Resume() {
  if (on_) return;
  current_ = kOther;
  // Leaves the stopped gap out of the totals.
  since_ = Clock::now();
  on_ = true;
}

double FrameTiming::Seconds(Group g) {
  if (on_ && g == current_)
    return seconds_[g] + std::chrono::duration<double>(Clock::now() - since_).count();
  return seconds_[g];
}

FrameTiming::Group FrameTiming::GroupOf(const Component& c) {
  if (c.timingEpoch_ != epoch) {
    c.timingEpoch_ = epoch;
    c.timingGroup_ = classify_ ? classify_(c) : kOther;
  }
  return static_cast<Group>(c.timingGroup_);
}

void FrameTiming::Switch(Group to) {
  // One reading ends the old interval and starts the next, so no time is lost between them.
  const Clock::time_point now = Clock::now();
  seconds_[current_] += std::chrono::duration<double>(now - since_).count();
  since_ = now;
  current_ = to;
}

void FrameTiming::Zone::Enter(Group g) {
  entered_ = true;
  previous_ = current_;
  Switch(g);
}

void FrameTiming::Zone::Leave() {
  // Stopped inside the zone: the totals were closed then.
  if (on_) Switch(previous_);
}

}  // namespace rts
