#include "foundation/startup_poll.h"

#include "platform/system/result_codes.h"

namespace olm {

StartupPollResult PollForStartedQueue(int startup_wait_seconds, bool allow_extended_pass,
                                      const std::function<int()>& open_queue,
                                      const std::function<void(int64_t ms)>& sleep) {
  StartupPollResult poll;
  poll.result = sys::kErrorQueueNameNotExist;
  const int64_t wait_ms = static_cast<int64_t>(startup_wait_seconds) * 1000;
  bool extended = false;
  int64_t elapsed = 0;
  for (;;) {
    while (elapsed < wait_ms) {
      poll.result = open_queue();
      ++poll.attempts;
      if (poll.result != sys::kErrorQueueNameNotExist) return poll;
      int64_t nap = extended ? 4000 : (elapsed < wait_ms / 2 ? 1000 : 2000);
      sleep(nap);
      poll.slept_ms += nap;
      elapsed += nap;
    }
    if (extended || !allow_extended_pass) return poll;
    extended = true;
    elapsed = 0;
  }
}

}  // namespace olm
