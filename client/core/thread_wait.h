// Waiting a bounded time for one of the client's threads to end (the
// time display, chime and dialer threads at exit).
#ifndef CLIENT_CORE_THREAD_WAIT_H_
#define CLIENT_CORE_THREAD_WAIT_H_

#include "platform/system/thread_state.h"

namespace olm {

// Ids 0 and 1 (no thread, the main thread) answer 0 at once. Otherwise
// waits 100 ms, then looks every 200 ms until the steps add up to `limitMs`
// (1000 when 0): 0 as soon as the thread has ended or is no thread, else
// the platform's last answer (kErrorThreadNotTerminated).
int WaitForThread(sys::ThreadId id, int limitMs);

}  // namespace olm

#endif  // CLIENT_CORE_THREAD_WAIT_H_
