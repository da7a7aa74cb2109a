#include "service/monitor_pushes.h"

#include <iterator>
#include <utility>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/process_id.h"

namespace olm {

MonitorPushes::MonitorPushes(BufferPool& pool, std::function<int64_t()> nowMs, StoppedCheck stopped)
    : pool_(pool),
      nowMs_(nowMs ? std::move(nowMs) : [] { return sys::MonotonicMilliseconds(); }),
      stopped_(stopped ? std::move(stopped)
                       : [&pool](uint16_t pid) { return sys::IsProcessStopped(pool.HolderRealPid(pid)); }) {}

bool MonitorPushes::Reads(uint16_t pid) const {
  const auto it = lastHeard_.find(pid);
  return it != lastHeard_.end() && nowMs_() - it->second < kReadingMs && !stopped_(pid);
}

void MonitorPushes::Push(const PushPiece& piece) {
  if (!views_.MayPass(piece.pid, piece.view, piece.id == kMonitorNotes)) {
    // The rest of a delivery that lost a piece: the next whole one, or the
    // one the process asks for, shows the view.
    Release(piece);
    return;
  }
  // Behind what waits for the process (its answers first), and only into
  // the part of its share that pushes may take.
  if (waiting_.count(piece.pid) == 0 && answers_.count(piece.pid) == 0 && pool_.HasPushRoom(piece.pid)) {
    Send(piece);
    return;
  }
  if (!Reads(piece.pid)) {
    Lose(piece);
    Release(piece);
    return;
  }
  // The service holds it while it waits.
  pool_.GiveBuffer(piece.number, static_cast<uint16_t>(GetOwnPid()));
  waiting_[piece.pid].push_back(piece);
}

void MonitorPushes::Answer(const PushPiece& answer) {
  if (answers_.count(answer.pid) == 0 && SendAnswer(answer)) return;
  // The service holds it while it waits; its asker waits for it.
  pool_.GiveBuffer(answer.number, static_cast<uint16_t>(GetOwnPid()));
  PushPiece waiting = answer;
  waiting.since = nowMs_();
  answers_[answer.pid].push_back(waiting);
}

void MonitorPushes::HeardFrom(uint16_t pid, bool registered) {
  if (pid == 0) return;
  lastHeard_[pid] = nowMs_();
  if (registered) views_.Asked(pid);
  SendWhatMayGo(pid);
}

void MonitorPushes::Pump() {
  std::vector<uint16_t> pids;
  for (const auto& [pid, pieces] : answers_) pids.push_back(pid);
  for (const auto& [pid, pieces] : waiting_) {
    if (answers_.count(pid) == 0) pids.push_back(pid);
  }
  for (const uint16_t pid : pids) {
    SendWhatMayGo(pid);
    if (waiting_.count(pid) != 0 && !Reads(pid)) DropWaiting(pid);
  }
  ExpireAnswers();
}

void MonitorPushes::ExpireAnswers() {
  const int64_t now = nowMs_();
  for (auto it = answers_.begin(); it != answers_.end();) {
    std::deque<PushPiece>& answers = it->second;
    while (!answers.empty() && now - answers.front().since >= kAnswerWaitMs) {
      // Its asker has given up waiting for it.
      LogWithValue(answers.front().toResponseQueue ? "Can't assign buffer to returnee: %d "
                                                   : "Can't find buffer to forward to returnee: %d ",
                   kErrorShareUsed);
      Release(answers.front());
      answers.pop_front();
    }
    it = answers.empty() ? answers_.erase(it) : std::next(it);
  }
}

std::set<uint16_t> MonitorPushes::WaitedFor() const {
  std::set<uint16_t> pids;
  for (const auto& [pid, pieces] : waiting_) pids.insert(pid);
  return pids;
}

void MonitorPushes::Forget(uint16_t pid) {
  for (auto* kept : {&waiting_, &answers_}) {
    auto it = kept->find(pid);
    if (it == kept->end()) continue;
    for (const PushPiece& piece : it->second) Release(piece);
    kept->erase(it);
  }
  lastHeard_.erase(pid);
  views_.Forget(pid);
}

void MonitorPushes::Clear() {
  for (auto* kept : {&waiting_, &answers_}) {
    for (const auto& [pid, pieces] : *kept) {
      for (const PushPiece& piece : pieces) Release(piece);
    }
    kept->clear();
  }
}

void MonitorPushes::SendWhatMayGo(uint16_t pid) {
  // Its answers first: it waits for them.
  if (auto it = answers_.find(pid); it != answers_.end()) {
    std::deque<PushPiece>& answers = it->second;
    while (!answers.empty() && SendAnswer(answers.front())) answers.pop_front();
    if (!answers.empty()) return;
    answers_.erase(it);
  }
  auto it = waiting_.find(pid);
  if (it == waiting_.end()) return;
  std::deque<PushPiece>& pieces = it->second;
  while (!pieces.empty() && pool_.HasPushRoom(pid)) {
    const PushPiece piece = pieces.front();
    pieces.pop_front();
    Send(piece);
  }
  if (pieces.empty()) waiting_.erase(pid);
}

bool MonitorPushes::SendAnswer(const PushPiece& answer) {
  const bool nameList = answer.id == kSetNameList;
  int rc = pool_.GiveBuffer(answer.number, answer.pid);
  if (rc == kErrorShareUsed) return false;
  if (rc != 0) {
    if (nameList) {
      LogWithValue("Can't find buffer for SetNameList: %d ", rc);
    } else if (answer.toResponseQueue) {
      LogWithValue("Can't assign buffer to returnee: %d ", rc);
    } else {
      LogWithValue("Can't find buffer to forward to returnee: %d ", rc);
    }
    Release(answer);
    return true;
  }
  rc = answer.toResponseQueue
           ? SendReplyToRole(answer.id, answer.buffer, answer.size, answer.role, answer.pid, {.tag = answer.tag})
           : SendBufferToRole(answer.id, answer.buffer, answer.size, answer.role, answer.pid, {.tag = answer.tag});
  if (rc != 0) {
    if (nameList) {
      LogWithValue("Can't forward SetNameList: %d ", rc);
    } else if (answer.toResponseQueue) {
      LogWithValue("Can't forward buffer to returnee: %d ", rc);
    } else {
      LogWithValue("Can't forward buffer to monitor: %d ", rc);
    }
    Release(answer);
  }
  return true;
}

void MonitorPushes::DropWaiting(uint16_t pid) {
  auto it = waiting_.find(pid);
  if (it == waiting_.end()) return;
  const std::deque<PushPiece> pieces = std::move(it->second);
  waiting_.erase(it);
  for (const PushPiece& piece : pieces) {
    Lose(piece);
    Release(piece);
  }
}

void MonitorPushes::Send(const PushPiece& piece) {
  int rc = pool_.TakeAndGiveBuffer(piece.number, piece.pid);
  if (rc == kErrorShareUsed) {
    // Lent meanwhile by another thread; the give released the buffer.
    Lose(piece);
    return;
  }
  if (rc != 0) {
    LogWithValue("Can't find buffer to forward to returnee: %d ", rc);
    return;
  }
  rc = SendBufferToRole(piece.id, piece.buffer, piece.size, piece.role, piece.pid, {.tag = piece.tag});
  if (rc != 0) {
    LogWithValue("Can't forward buffer to monitor: %d ", rc);
    pool_.ReleaseBuffer(piece.number);
    return;
  }
  views_.Passed(piece.pid, piece.view, piece.last);
}

void MonitorPushes::Lose(const PushPiece& piece) {
  if (!views_.Lost(piece.pid, piece.view)) return;
  LogWithUnsigned("View pushes dropped, PID: %u", piece.pid);
  // Bare, so that it waits for the process without a buffer.
  if (SendCodeToRole(kAskViewAgain, piece.role, piece.pid) != 0) views_.Untold(piece.pid, piece.view);
}

void MonitorPushes::Release(const PushPiece& piece) {
  if (piece.number >= 0) pool_.ReleaseBuffer(piece.number);
}

}  // namespace olm
