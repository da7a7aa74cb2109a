// Logging the elements the queue layer drops before a program sees them
// (another user's, malformed, with a buffer that is not one, naming a
// process id its writer does not hold).
//
// The service connection installs it when the process creates its own
// queues, so every program with queues leaves a trace of what was dropped.
// A writer can send drops as fast as it likes, so the log takes at most
// kLoggedDropsPerMinute entries a minute; the drops beyond are counted and
// their number logged with the next entry that is written.
#ifndef FOUNDATION_QUEUE_DROP_LOG_H_
#define FOUNDATION_QUEUE_DROP_LOG_H_

#include <cstdint>
#include <string>

#include "platform/system/queue.h"

namespace olm {

constexpr int kLoggedDropsPerMinute = 10;

// The limit itself: Admit says whether a drop at `nowMs` (a monotonic
// clock) gets its entries, and gives the number of drops that got none
// since the last one that did.
class DropLogLimit {
 public:
  bool Admit(int64_t nowMs, uint32_t* unloggedBefore);

 private:
  bool started_ = false;
  int64_t windowStart_ = 0;
  int loggedInWindow_ = 0;
  uint32_t unlogged_ = 0;
};

// Installs LogQueueDrop as the queue layer's drop hook.
void InstallQueueDropLog();

// The hook: two log entries (the reason with the writer's real pid, the
// queue's name), unless the minute's entries are spent.
void LogQueueDrop(const std::string& queueName, sys::QueueDropReason reason, int32_t writerRealPid,
                  uint32_t writerUid);

}  // namespace olm

#endif  // FOUNDATION_QUEUE_DROP_LOG_H_
