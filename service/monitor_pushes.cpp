#include "service/monitor_pushes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/process_id.h"
#include "service/lent_buffer.h"

namespace olm {
namespace {

// The text of a reporter message record, at this offset of its first record.
constexpr size_t kMessageTextOffset = 144;
constexpr std::string_view kNotStored = "could not be stored";

std::string MessageText(const std::vector<uint8_t>& records) {
  return std::string(
      FieldText(reinterpret_cast<const char*>(records.data()) + kMessageTextOffset, kNoteRecordSize - kMessageTextOffset));
}

// The line that stands for `more` messages, the last of them `last`: "N
// more changes could not be stored" and that one's cause; it names no note.
std::vector<uint8_t> MergedLine(int more, const std::vector<uint8_t>& last) {
  const std::string text = MessageText(last);
  const size_t at = text.find(kNotStored);
  const std::string line = std::to_string(more) + " more changes " + std::string(kNotStored) +
                           (at == std::string::npos ? std::string() : text.substr(at + kNotStored.size()));
  std::vector<uint8_t> records(kNoteRecordSize, 0);
  std::copy(last.begin(), last.begin() + kMessageTextOffset, records.begin());
  std::memcpy(records.data() + kMessageTextOffset, line.data(),
              std::min(line.size(), kNoteRecordSize - kMessageTextOffset - 1));
  return records;
}

}  // namespace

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

void MonitorPushes::Tell(uint16_t pid, Role role, const uint8_t* records, size_t size) {
  if (pid == 0 || records == nullptr || size < kNoteRecordSize) return;
  KeptMessage message{.role = role, .records = std::vector<uint8_t>(records, records + size)};
  // Behind its answers and the messages kept before it.
  if (messages_.count(pid) == 0 && answers_.count(pid) == 0 && SendMessage(pid, message)) return;
  std::deque<KeptMessage>& kept = messages_[pid];
  if (!kept.empty() && kept.back().more > 0) {
    // Beyond the bound: the merged line counts it and takes its cause.
    kept.back().more += 1;
    kept.back().records = std::move(message.records);
    return;
  }
  if (kept.size() >= kMessagesKept) message.more = 1;
  kept.push_back(std::move(message));
}

size_t MonitorPushes::MessagesKept(uint16_t pid) const {
  const auto it = messages_.find(pid);
  return it == messages_.end() ? 0 : it->second.size();
}

bool MonitorPushes::SendMessage(uint16_t pid, const KeptMessage& message) {
  if (!pool_.HasPushRoom(pid)) return false;
  const std::vector<uint8_t> records = message.more > 0 ? MergedLine(message.more, message.records) : message.records;
  LentBuffer buffer;
  if (LendBuffer(pool_, kBufferTypeNotes, static_cast<int64_t>(records.size() / kNoteRecordSize), pid, &buffer) != 0) {
    return false;
  }
  if (FillPayload(buffer, 0, records.data(), records.size()) != 0) {
    pool_.ReleaseBuffer(buffer.number);
    return false;
  }
  // A queue that takes nothing now (its reader is behind): kept, and
  // tried again when it gives a buffer back.
  return WriteLentBuffer(pool_, buffer, kReporterMessage, kRequestQueue, message.role, pid) == 0;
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
  // Kept messages too: room their process was given back without a word
  // (a buffer freed for it) lets them go.
  for (const auto& [pid, messages] : messages_) {
    if (answers_.count(pid) == 0 && waiting_.count(pid) == 0) pids.push_back(pid);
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
  // Nobody is left to tell.
  messages_.erase(pid);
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
  messages_.clear();
}

void MonitorPushes::SendWhatMayGo(uint16_t pid) {
  // Its answers first: it waits for them.
  if (auto it = answers_.find(pid); it != answers_.end()) {
    std::deque<PushPiece>& answers = it->second;
    while (!answers.empty() && SendAnswer(answers.front())) answers.pop_front();
    if (!answers.empty()) return;
    answers_.erase(it);
  }
  if (auto it = messages_.find(pid); it != messages_.end()) {
    std::deque<KeptMessage>& messages = it->second;
    while (!messages.empty() && SendMessage(pid, messages.front())) messages.pop_front();
    if (messages.empty()) messages_.erase(it);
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
