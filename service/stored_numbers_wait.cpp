#include "service/stored_numbers_wait.h"

#include <algorithm>
#include <cstdint>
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
  numbering_ = false;
  startedMs_ = nowMs;
  deadlineMs_ = nowMs + spanMs;
  askEveryMs_ = kStoredNumbersAskAgainMs;
  nextAskMs_ = nowMs + askEveryMs_;
}

namespace {

// The most time between two questions while numbering waits past the span.
constexpr int64_t kLongestAskAgainMs = 8 * kStoredNumbersAskAgainMs;
// The most questions without an answer: each holds a buffer of the pool
// while its keeper has not answered it. A keeper that ends is asked again
// by the exchange, which sends the questions on to the next one.
constexpr size_t kMostQuestions = 8;

// Requests that number a note or an item, or hand out numbers.
bool Numbers(RequestId id) {
  return id == kServerInfo || id == kScheduleNote || id == kCloseNote || id == kResetNote || id == kDeferNote ||
         id == kAddItem || id == kUpdateItem;
}

}  // namespace

bool StoredNumbersWait::Waits(RequestId id, uint16_t sender) const {
  if (!waiting_ && !numbering_) return false;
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
  if (numbering_) return Numbers(id);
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

std::vector<int> StoredNumbersWait::SenderEnded(const EndedHolder& ended, const std::function<bool(int)>& stillLent) {
  std::vector<int> numbers;
  for (Held& held : held_) {
    if (held.number < 0 || held.takenOver || held.received.sender_pid != ended.pid) continue;
    const int32_t writer = held.received.sender_real_pid;
    if (writer != 0 && ended.realPid != 0 && writer != ended.realPid) continue;
    if (stillLent && !stillLent(held.number)) continue;
    held.takenOver = true;
    numbers.push_back(held.number);
  }
  ended_.push_back(ended);
  return numbers;
}

void StoredNumbersWait::Answered() {
  waiting_ = false;
  numbering_ = false;
  questions_.clear();
}

void StoredNumbersWait::LeaveOnlyNumberingWaiting() {
  waiting_ = false;
  numbering_ = true;
  // Per sender in the order it came: what comes before the sender's first
  // element that numbers goes on; that element and all behind it wait.
  std::deque<Held> still;
  std::set<uint16_t> blocked;
  for (Held& held : held_) {
    const uint16_t sender = static_cast<uint16_t>(held.received.sender_pid);
    if (blocked.count(sender) != 0 || Numbers(held.received.id)) {
      blocked.insert(sender);
      still.push_back(std::move(held));
    } else {
      released_.push_back(std::move(held));
    }
  }
  held_.swap(still);
  senders_.swap(blocked);
}

bool StoredNumbersWait::Tick(int64_t nowMs) {
  if (!waiting_ && !numbering_) return false;
  if (nowMs >= deadlineMs_) {
    if (stopping_) {
      // A stop waits: everything goes on, with the counters as they are.
      waiting_ = false;
      numbering_ = false;
      return true;
    }
    LeaveOnlyNumberingWaiting();
    deadlineMs_ = INT64_MAX;
    LogWithValue("No stored numbers from the keeper, numbering waits for them after ms: %d",
                 static_cast<int>(nowMs - startedMs_));
    return true;
  }
  if (nowMs >= nextAskMs_ && !stopping_) {
    // With every question out none is added, but the next look is still
    // a while off: the loop sleeps until then.
    if (questions_.size() < kMostQuestions) {
      const uint32_t question = ask_();
      if (question != 0) questions_.insert(question);
      LogWithValue("Stored numbers asked again, questions: %d", static_cast<int>(questions_.size()));
    }
    askEveryMs_ = std::min(askEveryMs_ * 2, kLongestAskAgainMs);
    nextAskMs_ = nowMs + askEveryMs_;
  }
  return false;
}

int64_t StoredNumbersWait::MsUntilTick(int64_t nowMs) const {
  if (!waiting_ && !numbering_) return -1;
  const int64_t next = stopping_ ? deadlineMs_ : std::min(deadlineMs_, nextAskMs_);
  return std::max<int64_t>(0, next - nowMs);
}

bool StoredNumbersWait::HasReleased() const {
  if (!released_.empty()) return true;
  return !waiting_ && !numbering_ && (!held_.empty() || !ended_.empty());
}

StoredNumbersWait::Released StoredNumbersWait::TakeReleased() {
  Released released;
  released.elements.swap(released_);
  if (waiting_ || numbering_) return released;
  for (Held& held : held_) released.elements.push_back(std::move(held));
  held_.clear();
  released.ended.swap(ended_);
  senders_.clear();
  return released;
}

std::deque<StoredNumbersWait::Held> StoredNumbersWait::Clear() {
  std::deque<Held> held;
  held.swap(released_);
  for (Held& h : held_) held.push_back(std::move(h));
  held_.clear();
  senders_.clear();
  ended_.clear();
  waiting_ = false;
  numbering_ = false;
  stopping_ = false;
  return held;
}

}  // namespace olm
