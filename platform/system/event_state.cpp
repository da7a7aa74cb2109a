/*
 * Counts posts under one mutex and wakes waiting threads when the count leaves zero. Post notifies
 * the condition variable and, while pollers are counted, also writes to an eventfd for a thread
 * polling inside an attached ArrivalWaiter. Wait tests the count first, then goes through that
 * waiter if it is still alive, and otherwise blocks on the condition variable.
 */
#include "platform/system/event_state.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace sys {

EventState::~EventState() {
  if (wakeFd_ >= 0) close(wakeFd_);
}

int EventState::Post() {
  int wakeFd = -1;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    const bool wasPosted = posts_ > 0;
    // Stops at the maximum: wrapping to 0 would make a posted semaphore read as reset.
    if (posts_ < UINT32_MAX) ++posts_;
    if (wasPosted) return kErrorAlreadyPosted;
    wakeFd = wakeFd_;
  }
  posted_.notify_all();
  // A waiter polling the attached queue hears of the post here; when it
  // counts itself after this test it checks the count before it polls.
  if (wakeFd >= 0 && pollers_.load() > 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
  }
  return kOk;
}

int EventState::Reset(uint32_t* postCount) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (postCount != nullptr) *postCount = posts_;
  if (posts_ == 0) return kErrorAlreadyReset;
  posts_ = 0;
  return kOk;
}

int EventState::Wait(int64_t timeoutMs) {
  std::shared_ptr<ArrivalWaiter> waiter;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (posts_ > 0) return kOk;
    // The shared pointer keeps the waiter alive during WaitForPost, which runs without mutex_
    // because it is handed this state and the mutex is not recursive.
    waiter = waiter_.lock();
  }
  if (waiter != nullptr) {
    const int rc = waiter->WaitForPost(*this, timeoutMs);
    if (rc != kErrorInvalidHandle) return rc;
  }
  return WaitPlainly(timeoutMs);
}

int EventState::WaitPlainly(int64_t timeoutMs) {
  std::unique_lock<std::mutex> hold(mutex_);
  if (timeoutMs < 0) {
    posted_.wait(hold, [this] { return posts_ > 0; });
    return kOk;
  }
  return posted_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return posts_ > 0; })
             ? kOk
             : kErrorSemTimeout;
}

uint32_t EventState::PostCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return posts_;
}

void EventState::SetArrivalWaiter(const std::shared_ptr<ArrivalWaiter>& waiter) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (wakeFd_ < 0) wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  waiter_ = waiter;
}

int EventState::WakeDescriptor() {
  std::lock_guard<std::mutex> hold(mutex_);
  return wakeFd_;
}

void EventState::ClearWake() {
  int fd;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    fd = wakeFd_;
  }
  uint64_t value;
  // One read sets the eventfd's counter to 0 however many posts it holds; being non-blocking, it
  // returns at once when there are none.
  if (fd >= 0) [[maybe_unused]] ssize_t n = read(fd, &value, sizeof value);
}

}  // namespace sys
