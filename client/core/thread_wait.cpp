/*
 * Polls a thread until it ends or the limit is used up.
 */
#include "client/core/thread_wait.h"

#include "platform/system/clock.h"
#include "platform/system/result_codes.h"

namespace olm {

int WaitForThread(sys::ThreadId id, int limitMs) {
  if (id == 0 || id == 1) return 0;
  constexpr int kStepMs = 200;
  const int limit = limitMs == 0 ? 1000 : limitMs;
  sys::SleepMilliseconds(100);
  int answer = 0;
  // A limit of 1000 allows five queries; the opening 100 ms is not counted.
  for (int waited = 0; waited < limit; waited += kStepMs) {
    answer = sys::QueryThreadEnded(id);
    if (answer == 0 || answer == sys::kErrorInvalidThreadId) return 0;
    sys::SleepMilliseconds(kStepMs);
  }
  return answer;
}

}  // namespace olm
