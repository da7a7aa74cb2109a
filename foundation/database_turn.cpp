#include "foundation/database_turn.h"

#include "platform/system/clock.h"
#include "platform/system/result_codes.h"

namespace olm {

DatabaseTurn::DatabaseTurn(const std::function<void()>& onWait) {
  const int64_t began = sys::MonotonicMilliseconds();
  bool told = false;
  for (;;) {
    const int rc = sys::CreateMutexMarker(kDatabaseTurnMarkerName, &marker_);
    if (rc == 0) return;
    marker_ = sys::kNoMarker;
    if (rc != sys::kErrorDuplicateName) {
      markerError_ = rc;
      return;
    }
    if (!told && onWait) onWait();
    told = true;
    sys::SleepMilliseconds(kDatabaseTurnPollMs);
    waitedMs_ = sys::MonotonicMilliseconds() - began;
  }
}

DatabaseTurn::~DatabaseTurn() {
  if (marker_ != sys::kNoMarker) sys::CloseMutexMarker(marker_);
}

}  // namespace olm
