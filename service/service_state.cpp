#include "service/service_state.h"

namespace olm {

// A note listed wakes the timer, unless posts wait for room: then the
// room made wakes it (and the timer retries within seconds anyway), so a
// flood of activated notes does not make a check of each.
ServiceState::ServiceState()
    : notes([this] {
        if (!postsWaitForReporter && !closesWaitForKeeper) timer.Post();
      }),
      actions(notes) {
  pool.SetGiveHook([this](uint16_t pid, int32_t realPid) { holders.Watch(pid, realPid); });
}

}  // namespace olm
