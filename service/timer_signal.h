// The timer's event semaphore: any thread posts it to make the timer
// thread look at its list again at once (a note was listed, the context
// changed, request 44 or 99 came, the service is stopping).
//
// A post on a posted semaphore counts as success; other failures are
// logged with the texts the service has always written.
#ifndef SERVICE_TIMER_SIGNAL_H_
#define SERVICE_TIMER_SIGNAL_H_

#include <cstdint>

#include "platform/system/event_semaphore.h"

namespace olm {

class TimerSignal {
 public:
  TimerSignal() = default;
  ~TimerSignal();
  TimerSignal(const TimerSignal&) = delete;
  TimerSignal& operator=(const TimerSignal&) = delete;

  // Creates the (private, reset) semaphore. Result 0 or the platform's code.
  int Create();
  bool Created() const { return handle_ != sys::kNoSemaphore; }

  // PostTimerSemaphore. Result 0 or the error ("Timer Semaphore Post
  // Error: %d"); nothing happens before Create.
  int Post();
  // Result 0 (also when already reset) or the error ("Timer Semaphore
  // Reset Error: %d").
  int Reset();
  // Waits up to `ms`: 0 when posted, kErrorSemTimeout when the time ran
  // out, another code on failure ("Timer Semaphore Wait error: %d").
  int Wait(int64_t ms);

 private:
  sys::EventSemaphoreHandle handle_ = sys::kNoSemaphore;
};

}  // namespace olm

#endif  // SERVICE_TIMER_SIGNAL_H_
