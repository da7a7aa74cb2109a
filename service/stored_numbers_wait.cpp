#include "service/stored_numbers_wait.h"

#include <algorithm>
#include <utility>

#include "foundation/diagnostic_log.h"
#include "service/request_catalogue.h"

namespace olm {

void StoredNumbersWait::Begin(Ask ask, int64_t nowMs, int64_t spanMs) {
  ask_ = std::move(ask);
  const uint32_t question = ask_();
  if (question == 0) return;
  questions_.insert(question);
  waiting_ = true;
  startedMs_ = nowMs;
  deadlineMs_ = nowMs + spanMs;
  askEveryMs_ = kStoredNumbersAskAgainMs;
  nextAskMs_ = nowMs + askEveryMs_;
}

bool StoredNumbersWait::Waits(RequestId id, uint16_t sender) const {
  if (!waiting_) return false;
  const RequestRoute route = LookUpRequest(id).route;
  const bool bufferRequest = id == kGetBuffer || id == kGetBufferToo || id == kGetNoteBufferType1 ||
                             id == kGetNoteBuffer || id == kGetTwoNoteBuffer || id == kGetThreeNoteBuffer ||
                             id == kLargeBuffer;
  if (id == kReturnBuffer || bufferRequest || route == RequestRoute::kToReturneeResponse ||
      route == RequestRoute::kToReturneeRequest || id == kHolderEndedNotice || id == kKeeperConnect ||
      id == kKeeperFailed || id == kChangeNotStored) {
    return false;
  }
  if (id == kShutServer) return !held_.empty();
  if (senders_.count(sender) != 0) return true;
  const bool toKeeper = RouteTargetRole(route) == kRoleKeeper || id == kRefreshReminders || id == kDumpNoteBase ||
                        id == kSystemSave || id == kHoldEnded || id == kHoldStarted;
  return id == kServerInfo || toKeeper;
}

void StoredNumbersWait::Hold(const Held& held, int64_t nowMs) {
  held_.push_back(held);
  senders_.insert(static_cast<uint16_t>(held.received.sender_pid));
  if (held.received.id == kShutServer && !stopping_) {
    stopping_ = true;
    deadlineMs_ = std::min(deadlineMs_, nowMs + kStoredNumbersShutdownMs);
  }
}

std::vector<int> StoredNumbersWait::SenderEnded(const EndedHolder& ended) {
  std::vector<int> numbers;
  for (const Held& held : held_) {
    if (held.number < 0 || held.received.sender_pid != ended.pid) continue;
    const int32_t writer = held.received.sender_real_pid;
    if (writer != 0 && ended.realPid != 0 && writer != ended.realPid) continue;
    numbers.push_back(held.number);
  }
  ended_.push_back(ended);
  return numbers;
}

void StoredNumbersWait::Answered() {
  waiting_ = false;
  questions_.clear();
}

bool StoredNumbersWait::Tick(int64_t nowMs) {
  if (!waiting_) return false;
  if (nowMs >= deadlineMs_) {
    waiting_ = false;
    LogWithValue("No stored numbers from the keeper, numbers go on from the clock after ms: %d",
                 static_cast<int>(nowMs - startedMs_));
    return true;
  }
  if (nowMs >= nextAskMs_ && !stopping_) {
    const uint32_t question = ask_();
    if (question != 0) questions_.insert(question);
    LogWithValue("Stored numbers asked again, questions: %d", static_cast<int>(questions_.size()));
    askEveryMs_ *= 2;
    nextAskMs_ = nowMs + askEveryMs_;
  }
  return false;
}

int64_t StoredNumbersWait::MsUntilTick(int64_t nowMs) const {
  if (!waiting_) return -1;
  const int64_t next = stopping_ ? deadlineMs_ : std::min(deadlineMs_, nextAskMs_);
  return std::max<int64_t>(0, next - nowMs);
}

StoredNumbersWait::Released StoredNumbersWait::TakeReleased() {
  Released released;
  if (waiting_) return released;
  released.elements.swap(held_);
  released.ended.swap(ended_);
  senders_.clear();
  return released;
}

std::deque<StoredNumbersWait::Held> StoredNumbersWait::Clear() {
  std::deque<Held> held;
  held.swap(held_);
  senders_.clear();
  ended_.clear();
  waiting_ = false;
  stopping_ = false;
  return held;
}

}  // namespace olm
