/*
 * Keeps one platform event semaphore and turns its result codes into what callers act on. Create
 * must succeed first; until then Post and Reset do nothing, and codes saying the semaphore is
 * already in the wanted state become 0.
 */
#include "service/timer_signal.h"

#include "foundation/diagnostic_log.h"
#include "platform/system/result_codes.h"

namespace olm {

TimerSignal::~TimerSignal() {
  if (handle_ != sys::kNoSemaphore) sys::CloseEventSemaphore(handle_);
}

int TimerSignal::Create() {
  if (handle_ != sys::kNoSemaphore) return 0;
  int rc = sys::CreateEventSemaphore("", false, &handle_);
  // Leaves Created() false, so a later Create tries again and the destructor has nothing to close.
  if (rc != 0) handle_ = sys::kNoSemaphore;
  return rc;
}

int TimerSignal::Post() {
  if (handle_ == sys::kNoSemaphore) return 0;
  int rc = sys::PostEventSemaphore(handle_);
  if (rc == sys::kErrorAlreadyPosted) return 0;
  if (rc != 0) LogWithValue("Timer Semaphore Post Error: %d", rc);
  return rc;
}

int TimerSignal::Reset() {
  if (handle_ == sys::kNoSemaphore) return 0;
  int rc = sys::ResetEventSemaphore(handle_);
  if (rc == sys::kErrorAlreadyReset) return 0;
  if (rc != 0) LogWithValue("Timer Semaphore Reset Error: %d", rc);
  return rc;
}

int TimerSignal::Wait(int64_t ms) {
  // Returning 0 here would tell the caller that a post had arrived.
  if (handle_ == sys::kNoSemaphore) return sys::kErrorInvalidHandle;
  int rc = sys::WaitEventSemaphore(handle_, ms);
  if (rc != 0 && rc != sys::kErrorSemTimeout && rc != sys::kErrorTimeout) {
    LogWithValue("Timer Semaphore Wait error: %d", rc);
  }
  return rc;
}

}  // namespace olm
