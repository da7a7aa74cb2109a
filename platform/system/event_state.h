// The state of one event semaphore inside a process: posted or reset, and
// the number of posts since the last reset. Shared by the semaphore handles
// (event_semaphore.cpp) and the queue that posts its paired semaphore on
// every arrival (queue.cpp).
#ifndef PLATFORM_SYSTEM_EVENT_STATE_H_
#define PLATFORM_SYSTEM_EVENT_STATE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/system/result_codes.h"

namespace sys {

class EventState {
 public:
  explicit EventState(bool posted) : posts_(posted ? 1 : 0) {}

  // 0, or kErrorAlreadyPosted (the post still counts).
  int Post() {
    std::lock_guard<std::mutex> hold(mutex_);
    const bool wasPosted = posts_ > 0;
    if (posts_ < UINT32_MAX) ++posts_;
    if (wasPosted) return kErrorAlreadyPosted;
    posted_.notify_all();
    return kOk;
  }

  int Reset(uint32_t* postCount) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (postCount != nullptr) *postCount = posts_;
    if (posts_ == 0) return kErrorAlreadyReset;
    posts_ = 0;
    return kOk;
  }

  // 0 once posted, or kErrorSemTimeout after timeoutMs (negative: never).
  int Wait(int64_t timeoutMs) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (timeoutMs < 0) {
      posted_.wait(hold, [this] { return posts_ > 0; });
      return kOk;
    }
    return posted_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return posts_ > 0; })
               ? kOk
               : kErrorSemTimeout;
  }

  uint32_t PostCount() {
    std::lock_guard<std::mutex> hold(mutex_);
    return posts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  uint32_t posts_;  // posted while above 0
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_EVENT_STATE_H_
