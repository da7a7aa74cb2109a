#include "foundation/startup_poll.h"

#include <algorithm>
#include <memory>

#include "platform/system/directory_watch.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"

namespace olm {

StartupPollResult PollForStartedQueue(int startup_wait_seconds, bool allow_extended_pass,
                                      const std::function<int()>& open_queue,
                                      const std::function<int64_t(int64_t ms)>& nap) {
  StartupPollResult poll;
  poll.result = sys::kErrorQueueNameNotExist;
  const int64_t wait_ms = static_cast<int64_t>(startup_wait_seconds) * 1000;
  bool extended = false;
  int64_t elapsed = 0;
  for (;;) {
    while (elapsed < wait_ms) {
      // The nap as the schedule has it at the start of this slot.
      const int64_t slot = extended ? 4000 : (elapsed < wait_ms / 2 ? 1000 : 2000);
      int64_t left = slot;
      while (left > 0) {
        poll.result = open_queue();
        ++poll.attempts;
        if (poll.result != sys::kErrorQueueNameNotExist) return poll;
        const int64_t napped = std::clamp<int64_t>(nap(left), 1, left);
        poll.slept_ms += napped;
        left -= napped;
      }
      elapsed += slot;
    }
    if (extended || !allow_extended_pass) return poll;
    extended = true;
    elapsed = 0;
  }
}

int64_t StartupPollSpanMs(int startup_wait_seconds, bool allow_extended_pass) {
  // The schedule itself, run with a queue that never appears and naps
  // that take no time.
  return PollForStartedQueue(
             startup_wait_seconds, allow_extended_pass, [] { return static_cast<int>(sys::kErrorQueueNameNotExist); },
             [](int64_t ms) { return ms; })
      .slept_ms;
}

std::function<int64_t(int64_t ms)> NapUntilQueueChanges(const std::string& queue_name) {
  auto watch = std::make_shared<sys::DirectoryWatch>();
  sys::WatchForQueue(queue_name, watch.get());  // without a watch, short naps
  return [watch](int64_t ms) { return watch->WaitForChange(ms); };
}

}  // namespace olm
