/*
 * Queues elements bound for the keeper in entries_ and moves them from waiting to written to
 * answered. ForwardBuffer and ForwardCode append and then pump; PumpLocked passes waiting entries
 * to WriteLocked, which gets a buffer through HasBufferLocked, gives it to the keeper and calls
 * the writer. TakeAnswer removes an answered entry, while KeeperEnded turns written ones back to
 * waiting. One mutex guards the queue, the writer and both counters. When a keeper is replaced,
 * KeeperEnded must run before KeeperStarted, which zeroes the count it judges by.
 */
#include "service/keeper_exchange.h"

#include <algorithm>
#include <cstring>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

constexpr int64_t kDrainPauseMs = 10;

uint16_t KeeperPid() { return static_cast<uint16_t>(GetRolePid(kRoleKeeper)); }

// Runs under the exchange's mutex, so it must not block: waiting for room here would stall every
// thread that forwards or takes an answer.
int WriteToKeeper(RequestId id, uint32_t number, void* buffer, size_t size) {
  const ElementOptions options{.tag = number, .waitForRoom = false};
  if (buffer == nullptr) return SendCodeToRole(id, kRoleKeeper, GetRolePid(kRoleKeeper), options);
  return SendBufferToRole(id, buffer, size, kRoleKeeper, GetRolePid(kRoleKeeper), options);
}

}  // namespace

KeeperExchange::KeeperExchange(BufferPool& pool) : pool_(pool) {}

KeeperExchange::Writer KeeperExchange::SetWriter(Writer writer) {
  std::lock_guard<std::mutex> hold(mutex_);
  Writer previous = writer_;
  writer_ = writer;
  return previous;
}

// Call with the mutex held. Zero is skipped because it marks a bare code: after kMaxElementTag the
// mask gives 0, so the next number is 1.
uint32_t KeeperExchange::NextNumber() {
  lastNumber_ = (lastNumber_ + 1) & kMaxElementTag;
  if (lastNumber_ == 0) lastNumber_ = 1;
  return lastNumber_;
}

uint32_t KeeperExchange::ForwardBuffer(RequestId id, int number, uint32_t askerTag, uint16_t askerPid,
                                       AnswerHook onAnswer) {
  const BufferEntry lent = pool_.Entry(number);
  if (lent.status != kBufferGiven || lent.address == nullptr) return 0;
  // The buffer is the service's until it goes: the asker may end meanwhile
  // without taking it along.
  if (pool_.GiveBuffer(number, static_cast<uint16_t>(GetOwnPid())) != 0) {
    pool_.ReleaseBuffer(number);
    return 0;
  }
  Entry entry;
  entry.id = id;
  entry.slot = number;
  entry.askerTag = askerTag;
  entry.askerPid = askerPid;
  entry.onAnswer = std::move(onAnswer);
  const uint8_t* bytes = static_cast<const uint8_t*>(lent.address);
  // The header is copied too, because HasBufferLocked decodes it to choose the type and record
  // count of a replacement buffer.
  entry.bytes.assign(bytes, bytes + lent.size);
  std::lock_guard<std::mutex> hold(mutex_);
  // Numbered under the same lock as the append, so two threads forwarding at once cannot queue
  // their entries out of number order.
  entry.number = NextNumber();
  const uint32_t exchangeNumber = entry.number;
  entries_.push_back(std::move(entry));
  PumpLocked();
  return exchangeNumber;
}

void KeeperExchange::ForwardCode(RequestId id, uint32_t tag) {
  Entry entry;
  entry.id = id;
  entry.codeTag = tag;
  std::lock_guard<std::mutex> hold(mutex_);
  entries_.push_back(std::move(entry));
  PumpLocked();
}

void KeeperExchange::Pump() {
  std::lock_guard<std::mutex> hold(mutex_);
  PumpLocked();
}

// Tries at least once, even when the deadline has already passed. The mutex is free during the
// sleep, so other threads can still forward, and what they add is waited for too.
bool KeeperExchange::Drain(int64_t deadlineMs) {
  for (;;) {
    Pump();
    if (!HasWaiting()) return true;
    if (sys::MonotonicMilliseconds() >= deadlineMs) return false;
    sys::SleepMilliseconds(kDrainPauseMs);
  }
}

bool KeeperExchange::HasWaiting() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.written; });
}

size_t KeeperExchange::Unanswered() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.written; }));
}

size_t KeeperExchange::Kept() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return entries_.size();
}

// Stops at the first failed write, which keeps the order. With 7 (written), a bare code and 8
// (both waiting), 7 is passed over, the code is written and erased, and 8 goes next; if the code
// fails, 8 stays behind it.
void KeeperExchange::PumpLocked() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->written) {
      ++it;
      continue;
    }
    if (!WriteLocked(*it)) return;
    // A bare code is not kept once it is written.
    it = it->number == 0 ? entries_.erase(it) : it + 1;
  }
}

bool KeeperExchange::HasBufferLocked(Entry& entry) {
  if (entry.slot >= 0) return true;
  // Sent to a keeper that ended: a fresh buffer of the same kind, filled
  // from the copy. The header keeps what the asker and the service wrote
  // (returnee, request values, count); the pool's own fields are the new
  // buffer's.
  ServiceBufferHeader was;
  if (entry.bytes.size() < kServiceBufferHeaderSize) return false;
  was = DecodeServiceBufferHeader(entry.bytes.data());
  const int64_t records =
      static_cast<int64_t>((entry.bytes.size() - kServiceBufferHeaderSize) / kBufferRecordSize);
  int number = -1;
  if (pool_.AllocateBuffer(was.bufferType, records, &number) != 0) return false;
  if (pool_.GiveBuffer(number, static_cast<uint16_t>(GetOwnPid())) != 0) {
    pool_.ReleaseBuffer(number);
    return false;
  }
  const BufferEntry fresh = pool_.Entry(number);
  uint8_t* bytes = static_cast<uint8_t*>(fresh.address);
  // Read before the old header is written over it, since the pool's fields must survive.
  ServiceBufferHeader now = DecodeServiceBufferHeader(bytes);
  std::memcpy(bytes + kServiceBufferHeaderSize, entry.bytes.data() + kServiceBufferHeaderSize,
              std::min(entry.bytes.size(), fresh.size) - kServiceBufferHeaderSize);
  was.bufferNumber = now.bufferNumber;
  was.bufferType = now.bufferType;
  was.bufferSize = now.bufferSize;
  was.holderPid = now.holderPid;
  was.holderSelector = now.holderSelector;
  was.timeGiven = now.timeGiven;
  EncodeServiceBufferHeader(was, bytes);
  // Set last, so a failure above leaves the slot at -1 and the next pump starts over with another
  // buffer.
  entry.slot = number;
  return true;
}

bool KeeperExchange::WriteLocked(Entry& entry) {
  const Writer write = writer_ != nullptr ? writer_ : WriteToKeeper;
  if (entry.number == 0) {
    if (write(entry.id, entry.codeTag, nullptr, 0) != 0) return false;
    entry.written = true;
    return true;
  }
  if (!HasBufferLocked(entry)) return false;
  const uint16_t keeper = KeeperPid();
  // Given before the write, so the buffer is already the keeper's when the element can be read
  // from the queue. A pid of 0 leaves the entry waiting with its buffer.
  if (keeper == 0 || pool_.GiveBuffer(entry.slot, keeper) != 0) return false;
  const BufferEntry lent = pool_.Entry(entry.slot);
  if (write(entry.id, entry.number, lent.address, lent.size) != 0) {
    // Not delivered: the buffer stays the service's for the next try.
    pool_.GiveBuffer(entry.slot, static_cast<uint16_t>(GetOwnPid()));
    return false;
  }
  entry.written = true;
  return true;
}

uint32_t KeeperExchange::TakeAnswer(uint32_t number, int slot) {
  if (number == 0) return 0;
  AnswerHook onAnswer;
  uint32_t askerTag = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [number](const Entry& e) { return e.number == number && e.written; });
    if (it == entries_.end()) return 0;
    askerTag = it->askerTag;
    // Only the entry's own buffer settles it. An element with no buffer, or with another one,
    // still gets the asker's tag, and the entry stays for a later call.
    if (slot >= 0 && slot == it->slot) {
      onAnswer = std::move(it->onAnswer);
      entries_.erase(it);
      ++answersSinceStart_;
    }
  }
  // Outside the lock: the hook may forward again.
  if (onAnswer) onAnswer(pool_.Entry(slot).address);
  return askerTag;
}

uint16_t KeeperExchange::AskerPid(uint32_t number) const {
  if (number == 0) return 0;
  std::lock_guard<std::mutex> hold(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.number == number) return entry.askerPid;
  }
  return 0;
}

// Only marks the entries; the next pump or forward writes them. A keeper that answered two
// requests and ended on a third gives false, as does one that ended with nothing written.
bool KeeperExchange::KeeperEnded() {
  std::lock_guard<std::mutex> hold(mutex_);
  bool inHand = false;
  for (Entry& entry : entries_) {
    if (!entry.written) continue;
    // Its buffer went back to the pool with the keeper's.
    inHand = true;
    entry.written = false;
    entry.slot = -1;
  }
  if (inHand) LogWithValue("Requests sent again to the next keeper: %d", static_cast<int>(entries_.size()));
  return inHand && answersSinceStart_ == 0;
}

void KeeperExchange::KeeperStarted() {
  std::lock_guard<std::mutex> hold(mutex_);
  answersSinceStart_ = 0;
}

void KeeperExchange::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const Entry& entry : entries_) {
    // Written entries are passed over: their buffers were given to the keeper.
    if (!entry.written && entry.slot >= 0) pool_.ReleaseBuffer(entry.slot);
  }
  entries_.clear();
}

}  // namespace olm
