// A stop request that long waits can be interrupted by: a thread that plays
// a tone or sleeps through a pause passes one along, and another thread
// raises it to end that wait at once instead of waiting it out.
//
// Promises: Raise wakes every waiter; once raised the signal stays raised
// until Clear; all members are safe from any thread.
#ifndef PLATFORM_SYSTEM_STOP_SIGNAL_H_
#define PLATFORM_SYSTEM_STOP_SIGNAL_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sys {

class StopSignal {
 public:
  void Raise();
  void Clear();
  bool Raised() const { return raised_.load(); }
  // Sleeps `ms` milliseconds unless raised first; true when it was raised.
  bool SleepUnlessRaised(int64_t ms) const;

 private:
  std::atomic<bool> raised_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

// SleepUnlessRaised on `stop`, or a plain sleep without one; true when the
// sleep was cut short.
bool SleepCancellable(int64_t ms, const StopSignal* stop);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_STOP_SIGNAL_H_
