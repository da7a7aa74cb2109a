#include "service/monitor_pushes.h"

#include <utility>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"

namespace olm {

MonitorPushes::MonitorPushes(BufferPool& pool, std::function<int64_t()> nowMs)
    : pool_(pool), nowMs_(nowMs ? std::move(nowMs) : [] { return sys::MonotonicMilliseconds(); }) {}

bool MonitorPushes::Reads(uint16_t pid) const {
  const auto it = lastHeard_.find(pid);
  return it != lastHeard_.end() && nowMs_() - it->second < kReadingMs;
}

void MonitorPushes::Push(const PushPiece& piece) {
  if (!views_.MayPass(piece.pid, piece.view, piece.id == kMonitorNotes)) {
    // The rest of a delivery that lost a piece: the next whole one, or the
    // one the process asks for, shows the view.
    Release(piece);
    return;
  }
  auto waiting = waiting_.find(piece.pid);
  if (waiting == waiting_.end() && pool_.HasShareLeft(piece.pid)) {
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

void MonitorPushes::HeardFrom(uint16_t pid, bool registered) {
  if (pid == 0) return;
  lastHeard_[pid] = nowMs_();
  if (registered) views_.Asked(pid);
  SendWhatMayGo(pid);
}

void MonitorPushes::Pump() {
  std::vector<uint16_t> pids;
  for (const auto& [pid, pieces] : waiting_) pids.push_back(pid);
  for (const uint16_t pid : pids) {
    SendWhatMayGo(pid);
    if (waiting_.count(pid) != 0 && !Reads(pid)) DropWaiting(pid);
  }
}

void MonitorPushes::Forget(uint16_t pid) {
  auto it = waiting_.find(pid);
  if (it != waiting_.end()) {
    for (const PushPiece& piece : it->second) Release(piece);
    waiting_.erase(it);
  }
  lastHeard_.erase(pid);
  views_.Forget(pid);
}

void MonitorPushes::Clear() {
  for (const auto& [pid, pieces] : waiting_) {
    for (const PushPiece& piece : pieces) Release(piece);
  }
  waiting_.clear();
}

void MonitorPushes::SendWhatMayGo(uint16_t pid) {
  auto it = waiting_.find(pid);
  if (it == waiting_.end()) return;
  std::deque<PushPiece>& pieces = it->second;
  while (!pieces.empty() && pool_.HasShareLeft(pid)) {
    const PushPiece piece = pieces.front();
    pieces.pop_front();
    Send(piece);
  }
  if (pieces.empty()) waiting_.erase(pid);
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
