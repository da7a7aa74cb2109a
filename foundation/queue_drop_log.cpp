/*
 * Limits and writes the log entries for dropped queue elements. InstallQueueDropLog registers
 * LogQueueDrop with the queue layer; each call asks one process-wide DropLogLimit whether to log.
 * Refused drops are only counted, and the next admitted one reports their number first.
 */
#include "foundation/queue_drop_log.h"

#include <mutex>

#include "foundation/diagnostic_log.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

constexpr int64_t kDropWindowMs = 60 * 1000;

// DropLogLimit has no lock of its own, so the mutex must be held around Admit.
struct SharedLimit {
  std::mutex mutex;
  DropLogLimit limit;
};

SharedLimit& Limit() {
  static SharedLimit* limit = new SharedLimit;  // the hook may run while the process exits
  return *limit;
}

const char* ReasonText(sys::QueueDropReason reason) {
  switch (reason) {
    case sys::QueueDropReason::kForeignUser:
      return "Queue element of another user dropped, writer PID: %d";
    case sys::QueueDropReason::kMalformed:
      return "Malformed queue element dropped, writer PID: %d";
    case sys::QueueDropReason::kBadBuffer:
      return "Queue element with a bad buffer dropped, writer PID: %d";
    case sys::QueueDropReason::kFalseWriter:
      return "Queue element naming another process dropped, writer PID: %d";
  }
  return "Queue element dropped, writer PID: %d";
}

}  // namespace

bool DropLogLimit::Admit(int64_t nowMs, uint32_t* unloggedBefore) {
  *unloggedBefore = 0;
  // The window opens with a drop, and the first drop 60000 ms or more later opens the next. Of 13
  // drops in one window ten are admitted; the next window's first drop then gets 3 in
  // *unloggedBefore.
  if (!started_ || nowMs - windowStart_ >= kDropWindowMs) {
    started_ = true;
    windowStart_ = nowMs;
    loggedInWindow_ = 0;
  }
  if (loggedInWindow_ >= kLoggedDropsPerMinute) {
    ++unlogged_;
    return false;
  }
  ++loggedInWindow_;
  *unloggedBefore = unlogged_;
  unlogged_ = 0;
  return true;
}

void InstallQueueDropLog() { sys::SetQueueDropHook(LogQueueDrop); }

void LogQueueDrop(const std::string& queueName, sys::QueueDropReason reason, int32_t writerRealPid,
                  uint32_t writerUid) {
  uint32_t unlogged = 0;
  {
    // The lock covers only the decision and is released before anything is written to the log.
    SharedLimit& shared = Limit();
    std::lock_guard<std::mutex> hold(shared.mutex);
    if (!shared.limit.Admit(sys::MonotonicMilliseconds(), &unlogged)) return;
  }
  if (unlogged != 0) LogWithUnsigned("Queue elements dropped without a log entry: %d", unlogged);
  LogWithValue(ReasonText(reason), writerRealPid);
  if (reason == sys::QueueDropReason::kForeignUser) LogWithUnsigned("Writer's user: %d", writerUid);
  LogPair("Dropped on queue:", queueName);
}

}  // namespace olm
