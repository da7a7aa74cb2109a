// Threads that other threads (or they themselves) can suspend and resume.
//
// The original platform stopped a thread wherever it was; stopping a thread
// that holds a lock (the allocator's, a logger's) can deadlock the process.
// Here suspension is cooperative: Suspend only raises a count, and the
// thread stops at its next wait point (SuspensionPoint, which the layer's
// blocking waits also call) and stays there until the count is back at 0.
// Wait points are places where the thread holds no lock, so a suspended
// thread never holds one.
//
// Promises:
//  - Suspensions nest: n Suspend calls need n Resume calls; Resume never
//    takes the count below 0.
//  - A thread that suspends itself stops at once (its call is its wait point).
//  - Suspend and Resume never block the calling thread (except a thread
//    suspending itself).
#ifndef PLATFORM_SYSTEM_SUSPENDABLE_THREAD_H_
#define PLATFORM_SYSTEM_SUSPENDABLE_THREAD_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace sys {

class SuspendableThread {
 public:
  SuspendableThread() = default;
  // Joins the thread; a suspended thread is resumed first, so the body must
  // end by itself (callers tell it to stop before).
  ~SuspendableThread();
  SuspendableThread(const SuspendableThread&) = delete;
  SuspendableThread& operator=(const SuspendableThread&) = delete;

  // Runs `body` on a new thread. 0, kErrorSemBusy when one runs already, or
  // kErrorNotEnoughMemory when no thread can be made.
  int Start(std::function<void()> body);
  // Waits for the body to return (resuming the thread first).
  void Join();
  bool Running() const;
  bool IsCurrentThread() const;

  void Suspend();
  void Resume();
  int SuspendCount() const;

  // True while the thread is stopped at a wait point.
  bool IsStopped() const;
  // Waits until the thread is stopped at a wait point; false when it is not
  // within `timeoutMs` (for callers that must know it stopped).
  bool WaitUntilStopped(int64_t timeoutMs) const;

  // The wait point of the calling thread's own SuspendableThread.
  void StopHereWhileSuspended();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::thread thread_;
  int suspendCount_ = 0;
  bool stopped_ = false;
  bool running_ = false;
};

// A wait point: when the calling thread is a SuspendableThread that is
// suspended, blocks until it is resumed; anywhere else it returns at once.
// Call it only where the thread holds no lock.
void SuspensionPoint();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SUSPENDABLE_THREAD_H_
