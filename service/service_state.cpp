#include "service/service_state.h"

namespace olm {

ServiceState::ServiceState() : notes([this] { timer.Post(); }), actions(notes) {
  pool.SetGiveHook([this](uint16_t pid, int32_t realPid) { holders.Watch(pid, realPid); });
}

}  // namespace olm
