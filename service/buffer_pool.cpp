#include "service/buffer_pool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "foundation/service_buffer.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace olm {

namespace {

constexpr int kSmallestBufferList = 11;

// The 16-bit tiled selector the header has always carried: the address
// shifted right by 13 with the low three bits set.
uint16_t SelectorOf(const void* address) {
  return static_cast<uint16_t>((reinterpret_cast<uintptr_t>(address) >> 13) | 7);
}

}  // namespace

size_t BufferSizeForType(uint16_t type, int64_t count) {
  if (type != kBufferTypeNotes || count < 1) return kOneNoteBufferSize;
  return kServiceBufferHeaderSize + kBufferRecordSize * static_cast<size_t>(count);
}

int64_t NotesForLargeBuffer(int64_t bytes) { return (bytes + 21) / 480 + 1; }

BufferPool::~BufferPool() {
  for (BufferEntry& e : entries_) {
    if (e.status == kBufferGiven && e.address != nullptr) sys::FreeSharedBuffer(e.address);
  }
}

void BufferPool::SetGiveHook(GiveHook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  giveHook_ = std::move(hook);
}

void BufferPool::ExemptFromShare(uint16_t pid) {
  std::lock_guard<std::mutex> lock(mutex_);
  shareExempt_ = pid;
}

int BufferPool::InitBufferList(int n) {
  if (n <= 10) n = kDefaultBufferCount;
  std::lock_guard<std::mutex> lock(mutex_);
  for (; n >= kSmallestBufferList; --n) {
    try {
      entries_.assign(static_cast<size_t>(n), BufferEntry{});
      return 0;
    } catch (const std::bad_alloc&) {
      entries_.clear();
    }
  }
  LogMessage("No space for buffer list!", -1);
  return -1;
}

int BufferPool::Capacity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(entries_.size());
}

int BufferPool::AllocateBuffer(uint16_t type, int64_t count, int* number) {
  *number = -1;
  // The search and the marking happen under one hold of the lock, so the
  // request loop and the timer thread never take the same entry.
  std::lock_guard<std::mutex> lock(mutex_);
  auto free_entry = std::find_if(entries_.begin(), entries_.end(),
                                 [](const BufferEntry& e) { return e.status == kBufferFree; });
  if (free_entry == entries_.end()) {
    LogMessage("Buffer list full!", -1);
    return -1;
  }
  if (type == kBufferTypeNotes && count > static_cast<int64_t>(kMaxBufferNotes)) {
    // More than a header can count: refused as memory that cannot be had.
    LogWithValue("Segment allocation error: %d", sys::kErrorNotEnoughMemory);
    return sys::kErrorNotEnoughMemory;
  }
  const size_t size = BufferSizeForType(type, count);
  void* address = nullptr;
  int rc = sys::AllocateSharedBuffer(size, &address);
  if (rc != 0) {
    LogWithValue("Segment allocation error: %d", rc);
    return rc;
  }
  const int index = static_cast<int>(free_entry - entries_.begin());
  const int16_t header_count =
      type == kBufferTypeNotes ? static_cast<int16_t>(std::clamp<int64_t>(count, 0, kMaxHeaderCount))
                               : static_cast<int16_t>(std::clamp<int64_t>(count, 0, 1));
  WriteServiceBufferHeader(address, MakeFreshServiceBufferHeader(static_cast<uint16_t>(index), type,
                                                                 static_cast<uint32_t>(size), header_count));
  *free_entry = BufferEntry{};
  free_entry->status = kBufferGiven;
  free_entry->address = address;
  free_entry->size = size;
  *number = index;
  return 0;
}

int BufferPool::ResolveHolder(uint16_t pid, int32_t* realPid) {
  *realPid = 0;
  if (pid == 0) return sys::kErrorInvalidProcessId;
  if (pid == GetOwnPid()) {
    *realPid = sys::OwnRealPid();
    return 0;
  }
  std::lock_guard<std::mutex> lock(holdersMutex_);
  auto known = knownHolders_.find(pid);
  if (known != knownHolders_.end()) {
    *realPid = known->second;
    return 0;
  }
  int rc = sys::RealPidOfProcessId(pid, realPid);
  if (rc != 0) return rc;
  knownHolders_[pid] = *realPid;
  return 0;
}

void BufferPool::NoteWriter(uint16_t pid, int32_t realPid) {
  if (pid == 0 || realPid == 0) return;
  std::lock_guard<std::mutex> lock(holdersMutex_);
  auto known = knownHolders_.find(pid);
  if (known != knownHolders_.end() && known->second != realPid) knownHolders_.erase(known);
}

void BufferPool::ForgetHolder(uint16_t pid, int32_t realPid) {
  std::lock_guard<std::mutex> lock(holdersMutex_);
  auto known = knownHolders_.find(pid);
  if (known != knownHolders_.end() && (realPid == 0 || known->second == realPid)) knownHolders_.erase(known);
}

int BufferPool::GiveBuffer(int number, uint16_t pid) {
  // Memory here needs no grant: it reaches the holder with the element.
  // What the give must establish is that a live process holds `pid`, and
  // which instance of it, so that its buffers are freed when it ends.
  int32_t real_pid = 0;
  int rc = ResolveHolder(pid, &real_pid);
  if (rc != 0) {
    LogWithUnsigned("GiveBuffer error; PID: %u ", pid);
    LogWithValue("GiveBuffer error; Buffer Number: %d ", number);
    LogWithValue("Memory access grant error: %d", rc);
    return rc;
  }
  GiveHook hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (number < 0 || number >= static_cast<int>(entries_.size()) || entries_[number].status != kBufferGiven) {
      LogWithUnsigned("GiveBuffer error; PID: %u ", pid);
      LogWithValue("GiveBuffer error; Buffer Number: %d ", number);
      LogWithValue("Memory access grant error: %d", sys::kErrorInvalidParameter);
      return sys::kErrorInvalidParameter;
    }
    if (ShareUsedLocked(pid, number)) {
      // Said once: a process that reads no more is refused every push
      // until it reads again.
      if (refused_.insert(pid).second) LogWithUnsigned("Buffer share used, PID: %u", pid);
      return kErrorShareUsed;
    }
    refused_.erase(pid);
    BufferEntry& e = entries_[number];
    const uint32_t now = static_cast<uint32_t>(sys::Now());
    e.holderPid = pid;
    e.holderRealPid = real_pid;
    e.givenAddress = e.address;
    e.timeGiven = now;
    ServiceBufferHeader header;
    if (ReadServiceBufferHeader(e.address, &header) == 0) {
      header.holderPid = pid;
      header.holderSelector = SelectorOf(e.address);
      header.timeGiven = now;
      WriteServiceBufferHeader(e.address, header);
    }
    if (pid != GetOwnPid()) hook = giveHook_;
  }
  if (hook) hook(pid, real_pid);
  return 0;
}

int BufferPool::FindAndGiveBuffer(uint16_t type, int64_t count, uint16_t pid, LentBuffer* buffer) {
  *buffer = LentBuffer{};
  int number = -1;
  int rc = AllocateBuffer(type, count, &number);
  if (rc != 0) {
    LogWithUnsigned("FindAndGiveBuffer error to PID: %u ", pid);
    LogWithValue("No buffer available: %d", rc);
    return rc;
  }
  rc = GiveBuffer(number, pid);
  if (rc != 0) {
    if (rc != kErrorShareUsed) {
      LogWithUnsigned("FindAndGiveBuffer error to PID: %u ", pid);
      LogWithValue("Can't give allocated buffer: %d", rc);
    }
    ReleaseBuffer(number);
    return rc;
  }
  BufferEntry e = Entry(number);
  buffer->number = number;
  buffer->address = e.address;
  buffer->size = e.size;
  return 0;
}

int BufferPool::TakeAndGiveBuffer(int number, uint16_t pid) {
  int rc = GiveBuffer(number, pid);
  if (rc != 0) {
    if (rc != kErrorShareUsed) LogWithValue("Can't take and give allocated buffer: %d", rc);
    ReleaseBuffer(number);
  }
  return rc;
}

void BufferPool::ReleaseLocked(int number, bool holderDone, int* freeResult) {
  BufferEntry& e = entries_[number];
  int rc = 0;
  if (e.status == kBufferGiven && e.address != nullptr) {
    // A buffer its holder is done with (given back, handled, or never
    // delivered) is lent again without being mapped afresh. One whose
    // holder ended or left may still come in late with an element of that
    // holder: its memory is never lent again, so such an element can only
    // be refused as not the pool's.
    rc = holderDone ? sys::RecycleSharedBuffer(e.address) : sys::FreeSharedBuffer(e.address);
    if (rc != 0) LogWithValue("Can't free buffer: %d", rc);
  }
  // Marked free even when the view could not be freed: an entry that can
  // never be freed would shrink the pool for good.
  e = BufferEntry{};
  if (freeResult != nullptr) *freeResult = rc;
}

int BufferPool::ReleaseBuffer(int number) {
  return FreeBuffer(number) == sys::kErrorInvalidParameter ? sys::kErrorInvalidParameter : 0;
}

int BufferPool::FreeBuffer(int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (number < 0 || number >= static_cast<int>(entries_.size())) return sys::kErrorInvalidParameter;
  int rc = 0;
  ReleaseLocked(number, true, &rc);
  return rc;
}

int BufferPool::FreeClientBuffers(uint16_t pid, int32_t realPid) {
  // The instance has left or ended: the next give to `pid` asks the id
  // files again.
  ForgetHolder(pid, realPid);
  std::lock_guard<std::mutex> lock(mutex_);
  refused_.erase(pid);
  int freed = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const BufferEntry& e = entries_[i];
    if (e.status != kBufferGiven || e.holderPid != pid) continue;
    if (realPid != 0 && e.holderRealPid != realPid) continue;
    ReleaseLocked(static_cast<int>(i), false, nullptr);
    ++freed;
  }
  return freed;
}

int BufferPool::FreeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const BufferEntry& e) { return e.status != kBufferGiven; }));
}

bool BufferPool::IsFreeBufferCountLow() const { return FreeCount() <= kLowFreeBufferCount; }

int BufferPool::CountHeldBy(uint16_t pid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [pid](const BufferEntry& e) {
    return e.status == kBufferGiven && e.holderPid == pid;
  }));
}

bool BufferPool::HoldsLocked(uint16_t pid, int most, int except) const {
  if (pid == GetOwnPid() || pid == shareExempt_) return false;
  int held = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const BufferEntry& e = entries_[i];
    if (static_cast<int>(i) != except && e.status == kBufferGiven && e.holderPid == pid) ++held;
  }
  return held >= most;
}

bool BufferPool::ShareUsedLocked(uint16_t pid, int except) const {
  return HoldsLocked(pid, ShareOf(static_cast<int>(entries_.size())), except);
}

bool BufferPool::HasShareLeft(uint16_t pid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !ShareUsedLocked(pid, -1);
}

bool BufferPool::HasPushRoom(uint16_t pid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !HoldsLocked(pid, PushShareOf(static_cast<int>(entries_.size())), -1);
}

int32_t BufferPool::HolderRealPid(uint16_t pid) {
  int32_t realPid = 0;
  return ResolveHolder(pid, &realPid) == 0 ? realPid : 0;
}

int BufferPool::EntryOfView(const void* view) const {
  if (view == nullptr) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].status == kBufferGiven && entries_[i].address == view) return static_cast<int>(i);
  }
  return -1;
}

BufferEntry BufferPool::Entry(int number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (number < 0 || number >= static_cast<int>(entries_.size())) return BufferEntry{};
  return entries_[number];
}

void BufferPool::DumpBufferList() const {
  if (!IsLogOpen()) return;
  // The lock order is the pool's lock, then the critical section (log
  // entries take it): the list is copied first, then written whole inside
  // the critical section so that no other entry falls between its lines.
  std::vector<BufferEntry> entries;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entries = entries_;
  }
  sys::CriticalSection section;
  for (size_t i = 0; i < entries.size(); ++i) {
    const BufferEntry& e = entries[i];
    LogWithValue("Buffer number\n", static_cast<int32_t>(i));
    LogWithValue("  status\n", e.status);
    LogWithUnsigned("  holder PID\n", e.holderPid);
    // Only the low 32 bits of an address fit the log's number.
    LogWithUnsigned("  address\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.address)));
    LogWithUnsigned("  address\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.givenAddress)));
  }
}

}  // namespace olm
