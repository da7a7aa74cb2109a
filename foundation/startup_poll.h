// The schedule on which a process polls for the queue of a program it has
// just started.
//
// While the elapsed time is below the start-up wait the queue is opened
// again, then the poller naps: 1000 ms while the elapsed time is below
// half of the wait, 2000 ms after that (23 attempts for the default 30 s).
// When a pass runs out and the service program is not in the current
// directory, one extended pass follows with 4000 ms naps, for slow starts
// from another directory.
//
// A nap ends early when the runtime directory changes (a queue's owner
// writes its lock file last, so that is when the queue can be opened):
// the queue is opened again at once, and the rest of the nap follows when
// it is still missing. So a partner that is ready is found within moments,
// while the schedule's waits and passes stay as they were. Opening and
// napping are passed in so that the schedule can be checked without
// waiting for it.
#ifndef FOUNDATION_STARTUP_POLL_H_
#define FOUNDATION_STARTUP_POLL_H_

#include <cstdint>
#include <functional>
#include <string>

namespace olm {

struct StartupPollResult {
  int result = 0;     // of the last open: 0, or 343 after a time-out
  int attempts = 0;   // opens made
  int64_t slept_ms = 0;
};

// `open_queue` returns 0 when the queue opened, 343 while it does not
// exist, or another error (which ends the polling at once). `nap` waits at
// most the milliseconds given and returns those it waited (fewer when it
// ended early, at least 1).
StartupPollResult PollForStartedQueue(int startup_wait_seconds, bool allow_extended_pass,
                                      const std::function<int()>& open_queue,
                                      const std::function<int64_t(int64_t ms)>& nap);

// How long PollForStartedQueue polls for a queue that never appears, in
// milliseconds: for a process that does not wait for a started program's
// queue but looks for it now and then, and gives up when the poll would
// have.
int64_t StartupPollSpanMs(int startup_wait_seconds, bool allow_extended_pass);

// The nap of the programs polling for queue `queue_name`: until that
// queue's owner has made it, or the time given has passed. Watching starts
// here, before the first open, so a queue made between an open and the
// nap after it still ends that nap.
std::function<int64_t(int64_t ms)> NapUntilQueueChanges(const std::string& queue_name);

}  // namespace olm

#endif  // FOUNDATION_STARTUP_POLL_H_
