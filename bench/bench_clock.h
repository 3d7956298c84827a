#pragma once
// The benchmarks' clock: this thread's CPU time. The machines they run on are shared, and time
// spent descheduled is not the work's (cache and frequency effects of neighbours still show).
#include <ctime>

namespace rts::bench {

/// Milliseconds of this thread's CPU time since an arbitrary start.
inline double ThreadMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

}  // namespace rts::bench
