// The schedule on which a process polls for the queue of a program it has
// just started.
//
// While the elapsed time is below the start-up wait the queue is opened
// again, then the poller sleeps: 1000 ms while the elapsed time is below
// half of the wait, 2000 ms after that (23 attempts for the default 30 s).
// When a pass runs out and the service program is not in the current
// directory, one extended pass follows with 4000 ms sleeps, for slow
// starts from another directory. Opening and sleeping are passed in so
// that the schedule can be checked without waiting for it.
#ifndef FOUNDATION_STARTUP_POLL_H_
#define FOUNDATION_STARTUP_POLL_H_

#include <cstdint>
#include <functional>

namespace olm {

struct StartupPollResult {
  int result = 0;     // of the last open: 0, or 343 after a time-out
  int attempts = 0;   // opens made
  int64_t slept_ms = 0;
};

// `open_queue` returns 0 when the queue opened, 343 while it does not
// exist, or another error (which ends the polling at once).
StartupPollResult PollForStartedQueue(int startup_wait_seconds, bool allow_extended_pass,
                                      const std::function<int()>& open_queue,
                                      const std::function<void(int64_t ms)>& sleep);

}  // namespace olm

#endif  // FOUNDATION_STARTUP_POLL_H_
