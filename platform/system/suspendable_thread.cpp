/*
 * Runs a body on a thread that parks itself on request. Suspend and Resume move a count under
 * mutex_; the thread reads it in StopHereWhileSuspended and sleeps on changed_ until it is zero.
 * The same condition variable tells WaitUntilStopped that stopped_ has turned true, and t_current
 * lets SuspensionPoint find the object that owns the calling thread.
 */
#include "platform/system/suspendable_thread.h"

#include <chrono>
#include <system_error>

#include "platform/system/result_codes.h"

namespace sys {
namespace {
thread_local SuspendableThread* t_current = nullptr;
}  // namespace

SuspendableThread::~SuspendableThread() { Join(); }

int SuspendableThread::Start(std::function<void()> body) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A finished thread stays joinable, so Join must come before a second Start even when running_
  // is already false.
  if (running_ || thread_.joinable()) return kErrorSemBusy;
  suspendCount_ = 0;
  stopped_ = false;
  running_ = true;
  try {
    thread_ = std::thread([this, body = std::move(body)] {
      t_current = this;
      body();
      t_current = nullptr;
      // Start holds mutex_ until thread_ is assigned, so even a body that returns at once clears
      // running_ only afterwards.
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      changed_.notify_all();
    });
  } catch (const std::system_error&) {
    running_ = false;
    return kErrorNotEnoughMemory;
  }
  return kOk;
}

void SuspendableThread::Join() {
  if (IsCurrentThread()) return;  // a thread cannot wait for itself
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops all nested suspensions at once; a thread left parked would keep the join below
    // waiting.
    suspendCount_ = 0;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

bool SuspendableThread::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

bool SuspendableThread::IsCurrentThread() const { return t_current == this; }

void SuspendableThread::Suspend() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++suspendCount_;
  }
  // Done after the lock is released, because StopHereWhileSuspended takes mutex_ itself.
  if (IsCurrentThread()) StopHereWhileSuspended();
}

void SuspendableThread::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (suspendCount_ > 0 && --suspendCount_ == 0) changed_.notify_all();
}

int SuspendableThread::SuspendCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspendCount_;
}

bool SuspendableThread::IsStopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

bool SuspendableThread::WaitUntilStopped(int64_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return stopped_; });
}

void SuspendableThread::StopHereWhileSuspended() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (suspendCount_ == 0) return;
  stopped_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return suspendCount_ == 0; });
  stopped_ = false;
  changed_.notify_all();
}

void SuspensionPoint() {
  if (t_current != nullptr) t_current->StopHereWhileSuspended();
}

}  // namespace sys
