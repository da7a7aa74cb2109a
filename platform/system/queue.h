// Named queues: how the programs of the organizer send each other requests.
//
// A queue has one owner, the process that created it and alone reads it;
// any process of the same user may open it by name and write elements to
// it. An element carries a request id (the data word), a priority, a length
// and optionally a shared buffer (shared_buffer.h), and the reader learns
// the writer's process id.
//
// Under the name lies a Unix datagram socket and a lock file in the runtime
// directory. The queue exists exactly while its owner holds the lock and
// the socket: a socket left behind by a killed owner reads as "does not
// exist" (kErrorQueueNameNotExist, 343), and the name can be created again
// at once. A waiting reader takes elements straight off the socket; when
// the reader is busy and the socket fills, the owner's drain thread moves
// what waits there into an unbounded list, so a writer never waits for a
// slow reader.
//
// Promises:
//  - Elements are read first in, first out. Priorities travel with the
//    elements and are given back to the reader, but do not reorder them:
//    the programs create their queues first-in first-out.
//  - Creating a name whose owner is alive gives kErrorQueueDuplicate (332).
//  - A buffer written with an element reaches the reader as a view of the
//    same memory (the writer keeps its own view until it frees it), with
//    the real size of the view. An element whose length exceeds its
//    buffer, or that carries anything but a shared buffer sealed against
//    shrinking and open to writing, or a buffer larger than the queue
//    takes, is dropped on arrival: whatever a writer sends, a read never
//    fails because of it.
//  - The writer's process id comes from the kernel: the id an element
//    names counts only when the process the kernel names held it when it
//    wrote (verified_writers.h). An element naming an id that another
//    live process held when it was sent is dropped.
//  - Elements written by a process of another user are dropped; every
//    dropped element is counted and reported to the drop hook.
//  - Reads: kWaitForever, 0 (kErrorQueueEmpty, 342, when empty) or a number
//    of milliseconds (kErrorTimeout, 121, when nothing came). A read given
//    an event semaphore attaches it to the queue: every later arrival posts
//    it (see event_semaphore.h).
//  - A write to a queue whose owner has gone gives kErrorQueueNameNotExist.
//    Handles are checked: a closed handle gives kErrorQueueInvalidHandle
//    and is never reused by this process.
#ifndef PLATFORM_SYSTEM_QUEUE_H_
#define PLATFORM_SYSTEM_QUEUE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/directory_watch.h"
#include "platform/system/event_semaphore.h"
#include "platform/system/process_id.h"

namespace sys {

using QueueHandle = uint32_t;
constexpr QueueHandle kNoQueue = 0;

struct QueueElement {
  uint32_t requestId = 0;     // the data word
  uint32_t length = 0;        // as the writer gave it; 0 for a bare code
  uint8_t priority = 0;       // as the writer gave it (0..15)
  void* buffer = nullptr;     // this process's view of the buffer, or null
  size_t bufferSize = 0;      // real size of that view
  ProcessId writerPid = 0;    // the writer's 16-bit process id, verified
  int32_t writerRealPid = 0;  // the writer's real pid, from the kernel
};

// The largest buffer a queue takes unless its creator says otherwise.
constexpr size_t kDefaultLargestQueueBuffer = size_t{64} << 20;

// Creates and owns a queue that takes buffers of up to `largestBuffer`
// bytes. Result 0, kErrorQueueDuplicate, or a result code of the runtime
// directory or of the name.
int CreateQueue(const std::string& name, QueueHandle* handle, size_t largestBuffer = kDefaultLargestQueueBuffer);

// Opens a queue for writing; gives its owner's process id. Result 0 or
// kErrorQueueNameNotExist.
int OpenQueue(const std::string& name, QueueHandle* handle, ProcessId* ownerPid);

// Whether a write to a full queue waits for its owner to make room.
enum class RoomWait {
  kWait,    // a few seconds at most
  kNoWait,  // not at all: the owner is asked to make room, the write fails
};

// Writes an element. `buffer` is null for a bare code, else the start of a
// shared buffer view of this process with `length` no larger than the
// view. Result 0, kErrorQueueNameNotExist (the owner has gone),
// kErrorInvalidAddress, kErrorInvalidParameter, or kErrorQueueNoMemory
// when the owner took more than a few seconds to make room (with kNoWait:
// when there was no room at once; nothing was written then).
int WriteQueue(QueueHandle handle, uint32_t requestId, uint32_t length, void* buffer, uint8_t priority,
               RoomWait room = RoomWait::kWait);

// Reads the first element (owner only: kErrorQueueNotOwned otherwise).
// `waitMs`: kWaitForever, 0 for no wait, or milliseconds. `semaphore`, when
// given, is attached to the queue (see above).
int ReadQueue(QueueHandle handle, QueueElement* element, int64_t waitMs,
              EventSemaphoreHandle semaphore = kNoSemaphore);

// The number of elements waiting (owner only).
int QueryQueue(QueueHandle handle, uint32_t* count);

// The owner's process id.
int QueueOwner(QueueHandle handle, ProcessId* ownerPid);

// The real pid of the process that holds queue `name`, as the kernel
// records the holder of its lock (never as the queue's files or the
// process id registry say: an owner's id may have been given up and taken
// by another process). Result 0, kErrorQueueNameNotExist when no one holds
// the name, or kErrorInvalidProcessId when the holder is not to be named
// (see LockFileHolder).
int QueueHolderRealPid(const std::string& name, int32_t* realPid);

// Closes a handle. Closing the owner's handle ends the queue: waiting
// elements are dropped and their buffers released, and the name is free.
int CloseQueue(QueueHandle handle);

// Why an element was dropped.
enum class QueueDropReason {
  kForeignUser,  // written by a process of another user
  kMalformed,    // not an element of this layer
  kBadBuffer,    // the attachment is not a sealed shared buffer, too small,
                 // too large, sealed against writing, or could not be mapped
  kFalseWriter,  // names a process id that another live process holds
};

// Called (on the queue's drain thread) for every dropped element. The hook
// must not call back into this layer. nullptr removes it.
using QueueDropHook = void (*)(const std::string& queueName, QueueDropReason reason, int32_t writerRealPid,
                               uint32_t writerUid);
void SetQueueDropHook(QueueDropHook hook);

// Elements dropped on a queue since it was created (owner only).
int QueryDroppedElements(QueueHandle handle, uint64_t* count);

// Starts `watch` (directory_watch.h) on the file whose change tells that
// queue `name` may now be opened: its waits end when that queue's owner
// has made it. Result 0 or the error of the name or of the watch.
int WatchForQueue(const std::string& name, DirectoryWatch* watch);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_QUEUE_H_
