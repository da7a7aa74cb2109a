/*
 * Ends timed sleeps early through a flag that waiters recheck under mutex_ whenever changed_ is
 * notified.
 */
#include "platform/system/stop_signal.h"

#include <chrono>

#include "platform/system/clock.h"

namespace sys {

void StopSignal::Raise() {
  {
    // Without the lock, a raise could fall between a waiter's check of the flag and its sleep, and
    // the wakeup would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    raised_.store(true);
  }
  changed_.notify_all();
}

void StopSignal::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  raised_.store(false);
}

bool StopSignal::SleepUnlessRaised(int64_t ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ms <= 0) return raised_.load();
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return raised_.load(); });
}

bool SleepCancellable(int64_t ms, const StopSignal* stop) {
  if (stop != nullptr) return stop->SleepUnlessRaised(ms);
  if (ms > 0) SleepMilliseconds(ms);
  return false;
}

}  // namespace sys
