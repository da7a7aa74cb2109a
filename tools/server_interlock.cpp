/*
 * Probes a named mutex by trying to create it, pausing between tries through the caller's runtime,
 * until one succeeds or the limit is used up.
 */
#include "tools/server_interlock.h"

#include "foundation/diagnostic_log.h"
#include "platform/system/mutex_marker.h"

namespace olm {

namespace {

constexpr int64_t kDefaultInterlockWaitMs = 30000;
constexpr int64_t kInterlockTestIntervalMs = 1000;

}  // namespace

int WaitServerInterlock(int seconds, const ToolRuntime& runtime) {
  // 5 gives 5000, hence up to six tests; 0 or 1000 falls back to 30000.
  const int64_t limitMs = seconds >= 1 && seconds <= 999 ? int64_t{seconds} * 1000 : kDefaultInterlockWaitMs;
  sys::MarkerHandle marker = sys::kNoMarker;
  bool waitLogged = false;
  int rc = 0;
  // Tests at 0, 1, ... seconds up to the limit itself, so a holder that
  // lets go within the limit is seen.
  for (int64_t elapsedMs = 0;; elapsedMs += kInterlockTestIntervalMs) {
    rc = sys::CreateMutexMarker(kServerInterlockName, &marker);
    if (rc == 0) {
      if (waitLogged) LogMessage("Server interlock cleared...");
      break;
    }
    // Keeps the close after the loop to a marker that was really created.
    marker = sys::kNoMarker;
    if (!waitLogged) {
      LogMessage("Waiting for server interlock to clear...");
      waitLogged = true;
    }
    if (elapsedMs >= limitMs) break;
    // Elapsed time counts these steps, not a clock; without a sleep function the tests run back to
    // back.
    if (runtime.sleep) runtime.sleep(kInterlockTestIntervalMs);
  }
  if (marker != sys::kNoMarker) sys::CloseMutexMarker(marker);
  if (rc != 0) LogWithValue("Service interlock never cleared: %d", rc);
  return rc;
}

}  // namespace olm
