// The service's pool of shared buffers: the only place where the memory
// that travels with requests is allocated.
//
// The pool is a fixed list of entries (normally 100). An entry is free or
// given; a given entry holds the service's own view of one ServiceBuffer
// and names the process that holds the buffer now. A buffer is allocated
// for one process, passes from holder to holder as it is forwarded, and
// becomes free again when its holder gives it back (request 10), when the
// service has finished with a request's buffer, when a send fails, or when
// the holder disconnects or dies.
//
// Promises:
//  - Entry numbers run from 0 to Capacity() - 1 and are the bufferNumber
//    of the buffer's header. The pool never allocates beyond the shared
//    memory of the buffers themselves.
//  - A buffer is given only to a process instance that holds the id
//    (GiveBuffer fails for an id no process holds), and the entry remembers
//    that instance, so freeing the buffers of a process that ended never
//    frees those of a later process that took the same 16-bit id. The
//    holder of an id is looked up in the id files once and remembered
//    until FreeClientBuffers (the holder left or ended) or NoteWriter (an
//    element of another instance under that id) says it may have changed:
//    a give costs no system call. A holder that ends between its last
//    element and a give is given the buffer all the same; the holder
//    watch then frees it, as it frees everything a holder leaves.
//  - EntryOfView finds the entry of a received buffer by the address of
//    the view (the platform maps a buffer once per process, so a buffer
//    that comes back arrives at the address the pool holds): a buffer made
//    by anyone else is never taken for one of the pool's.
//  - No process is lent more than its share of the pool (ShareOf: a fifth)
//    at once, except this process and the one process exempted (the
//    keeper, which holds every request it is handling and borrows the
//    buffers of every push). A process that stops reading (stopped,
//    hung, swapped out) keeps what was lent to it until it reads again or
//    ends; the share keeps that from taking the buffers every other
//    process needs. A give beyond the share fails with
//    kErrorShareUsed, logged once until the process is lent one again.
//  - Part of each share (OwnReserveOf) is kept for the process's own
//    requests and their answers: what is pushed to it unasked (the pieces
//    of its views) goes only while it holds less than PushShareOf
//    (HasPushRoom), so pieces waiting to be read never take the buffer
//    of an answer the process waits for.
//  - Every operation is thread-safe: the request loop, the timer thread
//    and the holder watch use the pool at once.
#ifndef SERVICE_BUFFER_POOL_H_
#define SERVICE_BUFFER_POOL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "foundation/service_buffer_header.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"

namespace olm {

constexpr int kDefaultBufferCount = 100;
// Posting stops while this many or fewer entries are free.
constexpr int kLowFreeBufferCount = 10;
// The most notes a type-2 buffer is made for: the largest count a header
// can carry (about 15 MB). Larger wants are refused.
constexpr uint32_t kMaxBufferNotes = kMaxHeaderCount;
// The result of a give to a process that holds its share: it takes no
// more now, as a full queue takes no more.
constexpr int kErrorShareUsed = sys::kErrorQueueNoMemory;

enum BufferStatus : uint8_t {
  kBufferFree = 0,
  kBufferGiven = 2,
};

struct BufferEntry {
  uint8_t status = kBufferFree;
  uint16_t holderPid = 0;      // the process that holds the buffer now
  int32_t holderRealPid = 0;   // the kernel's pid of that process instance
  void* address = nullptr;     // the service's own view
  void* givenAddress = nullptr;  // as given to the holder (null after a failed give)
  uint32_t timeGiven = 0;
  size_t size = 0;             // bytes of the view
};

// A buffer just allocated (and given), as the callers use it.
struct LentBuffer {
  int number = -1;
  void* address = nullptr;
  size_t size = 0;
};

// The bytes a buffer of `type` for `count` records is made of: 520 for
// types 1, 3 and 5; 40 + 480 x count for type 2 (520 when count is below 1).
size_t BufferSizeForType(uint16_t type, int64_t count);

// The number of notes a LargeBuffer request for `bytes` asks for:
// (bytes + 21) / 480 + 1, which leaves room for bytes + 22 after the header.
int64_t NotesForLargeBuffer(int64_t bytes);

class BufferPool {
 public:
  // Called, outside the pool's lock, whenever a buffer is given to a
  // process other than this one (the holder watch starts watching it).
  using GiveHook = std::function<void(uint16_t pid, int32_t realPid)>;

  // The most buffers one process is lent at once from a pool of
  // `capacity` entries: a fifth, so that a few processes that stop reading
  // leave the others most of the pool.
  static int ShareOf(int capacity) { return capacity / 5; }
  // The part of a share that pushes leave to the process's own requests
  // and their answers: a quarter (at least one), more than a window has
  // requests under way at once.
  static int OwnReserveOf(int capacity) { return ShareOf(capacity) / 4 > 1 ? ShareOf(capacity) / 4 : 1; }
  // The most a process holds while it is pushed more.
  static int PushShareOf(int capacity) { return ShareOf(capacity) - OwnReserveOf(capacity); }

  BufferPool() = default;
  ~BufferPool();
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  void SetGiveHook(GiveHook hook);

  // The process not held to its share (0: none): the keeper.
  void ExemptFromShare(uint16_t pid);

  // Makes the list: n of 10 or less means 100. Result 0, or -1 ("No space
  // for buffer list!") when no list down to 11 entries could be made.
  int InitBufferList(int n);
  int Capacity() const;

  // Allocates a buffer of `type` for `count` records in the first free
  // entry and fills its header. Result 0 with *number, or -1 ("Buffer list
  // full!") / the allocation's error ("Segment allocation error: %d").
  int AllocateBuffer(uint16_t type, int64_t count, int* number);

  // Gives an allocated buffer to process `pid`. Result 0, kErrorShareUsed
  // when `pid` holds its share already, or the error when no live process
  // holds `pid` (logged; the entry is not changed).
  int GiveBuffer(int number, uint16_t pid);

  // AllocateBuffer and GiveBuffer; a failed give releases the new buffer.
  int FindAndGiveBuffer(uint16_t type, int64_t count, uint16_t pid, LentBuffer* buffer);

  // Gives an existing buffer to another process; when that fails the
  // buffer is released and the error returned.
  int TakeAndGiveBuffer(int number, uint16_t pid);

  // Frees the entry, whose holder is done with the buffer: the memory is
  // kept and lent again by a later allocation of the same size
  // (RecycleSharedBuffer). ReleaseBuffer always gives 0; FreeBuffer gives
  // the result of freeing the view. Numbers outside the list give
  // kErrorInvalidParameter.
  int ReleaseBuffer(int number);
  int FreeBuffer(int number);

  // Releases every given entry held by `pid`; with `realPid` not 0 only
  // those given to that instance of the process. Gives the number freed.
  // Their memory is never lent again (the holder may still send it). The
  // remembered holder of `pid` (that instance, or any with 0) is forgotten.
  int FreeClientBuffers(uint16_t pid, int32_t realPid = 0);

  // An element verified as written by instance `realPid` of `pid` (the
  // queue layer's word): a remembered holder of `pid` that is another
  // instance is forgotten, so the next give looks the holder up again.
  void NoteWriter(uint16_t pid, int32_t realPid);

  // True unless more than 10 entries are free.
  bool IsFreeBufferCountLow() const;
  int FreeCount() const;
  // Entries given to process `pid` now.
  int CountHeldBy(uint16_t pid) const;
  // Whether `pid` may be lent one more buffer now (its share is not used).
  bool HasShareLeft(uint16_t pid) const;
  // Whether `pid` may be pushed one more piece now: it holds less than
  // PushShareOf (always for this process and the exempt one).
  bool HasPushRoom(uint16_t pid) const;

  // The kernel's pid of the process instance that holds `pid` (as a give
  // to it would find it); 0 when no live process holds it.
  int32_t HolderRealPid(uint16_t pid);

  // The entry whose view starts at `view`, or -1.
  int EntryOfView(const void* view) const;

  // A copy of an entry (status free for a number outside the list).
  BufferEntry Entry(int number) const;

  // Request 1: five log lines per entry, while the log is open.
  void DumpBufferList() const;

 private:
  void ReleaseLocked(int number, bool holderDone, int* freeResult);
  // The process instance that holds `pid`: this process for its own id,
  // else the remembered holder, else the one the id files name.
  int ResolveHolder(uint16_t pid, int32_t* realPid);
  void ForgetHolder(uint16_t pid, int32_t realPid);
  // Whether `pid` holds `most` buffers (or more), the entry `except` not
  // counted; never for this process and the exempt one. The caller holds
  // mutex_.
  bool HoldsLocked(uint16_t pid, int most, int except) const;
  bool ShareUsedLocked(uint16_t pid, int except) const;

  mutable std::mutex mutex_;
  std::vector<BufferEntry> entries_;
  GiveHook giveHook_;
  uint16_t shareExempt_ = 0;
  // Processes refused for their share and not lent anything since: the
  // refusal is logged once.
  std::set<uint16_t> refused_;

  std::mutex holdersMutex_;
  std::map<uint16_t, int32_t> knownHolders_;  // id -> real pid of its holder
};

}  // namespace olm

#endif  // SERVICE_BUFFER_POOL_H_
