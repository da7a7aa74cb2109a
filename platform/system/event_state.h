// The state of one event semaphore inside a process: posted or reset, and
// the number of posts since the last reset. Shared by the semaphore handles
// (event_semaphore.cpp) and the queue that posts its paired semaphore on
// every arrival (queue.cpp).
//
// A semaphore attached to a queue of this process is waited on through the
// queue (ArrivalWaiter): the waiting thread receives arrivals itself, so a
// write wakes exactly one thread, the waiter, as a bare socket would. Posts
// from other threads reach such a waiter through an eventfd.
#ifndef PLATFORM_SYSTEM_EVENT_STATE_H_
#define PLATFORM_SYSTEM_EVENT_STATE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/system/result_codes.h"

namespace sys {

class EventState;

// Something that can wait for a semaphore's post while doing the work that
// leads to it (the queue the semaphore is attached to).
class ArrivalWaiter {
 public:
  virtual ~ArrivalWaiter() = default;
  // 0 once `state` is posted, kErrorSemTimeout after timeoutMs (negative:
  // no limit), or kErrorInvalidHandle when the waiter can no longer wait
  // (then the caller waits the plain way).
  virtual int WaitForPost(EventState& state, int64_t timeoutMs) = 0;
};

class EventState {
 public:
  explicit EventState(bool posted) : posts_(posted ? 1 : 0) {}
  ~EventState();
  EventState(const EventState&) = delete;
  EventState& operator=(const EventState&) = delete;

  // 0, or kErrorAlreadyPosted (the post still counts).
  int Post();

  // 0 with the posts since the last reset, or kErrorAlreadyReset.
  int Reset(uint32_t* postCount);

  // 0 once posted, or kErrorSemTimeout after timeoutMs (negative: never).
  int Wait(int64_t timeoutMs);

  // The same without going through an attached queue.
  int WaitPlainly(int64_t timeoutMs);

  uint32_t PostCount();

  // Makes waits go through `waiter` from now on.
  void SetArrivalWaiter(const std::shared_ptr<ArrivalWaiter>& waiter);

  // For an ArrivalWaiter: a descriptor that becomes readable when the
  // semaphore is posted while pollers are counted (-1 when it could not be
  // made), and taking that readiness away again.
  int WakeDescriptor();
  void AddPoller() { pollers_.fetch_add(1); }
  void RemovePoller() { pollers_.fetch_sub(1); }
  void ClearWake();

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  uint32_t posts_;  // posted while above 0
  std::weak_ptr<ArrivalWaiter> waiter_;
  int wakeFd_ = -1;  // eventfd, made on first attachment
  std::atomic<int> pollers_{0};
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_EVENT_STATE_H_
