#include "foundation/transport.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "platform/system/clock.h"
#include "platform/system/event_semaphore.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace olm {

namespace {

ElementWriter g_elementWriter = nullptr;  // see SetElementWriter

// The data word of an element: the request id in the low byte, the tag
// above it.
uint32_t ElementWord(RequestId id, uint32_t tag) { return id | (tag & kMaxElementTag) << 8; }

// A target queue for one write: a held handle, or a name to open for this
// write only.
struct WriteTarget {
  sys::QueueHandle held = sys::kNoQueue;
  std::string name;
  bool to_self = false;
};

// Roles 28 and 14 are reached through their network counterparts (with
// pid 0: the fixed queue) while the own role is the network service.
void MapRoleForNetworkService(Role* role, int* pid) {
  if (GetServiceConnection().own_role != kRoleNetService) return;
  if (*role == kRoleAgent) {
    *role = kRoleNetAgent;
    *pid = 0;
  } else if (*role == kRoleKeeper) {
    *role = kRoleNetKeeper;
    *pid = 0;
  }
}

WriteTarget ChooseTarget(int kind, Role role, int pid) {
  ServiceConnection& c = GetServiceConnection();
  WriteTarget t;
  if (kind == kResponseQueue) {
    if (IsServiceRole(role)) t.held = ServiceQueueHandle();
  } else if (IsServiceRole(c.own_role)) {
    if (IsServiceRole(role)) {
      t.held = ServiceQueueHandle();
    } else if (role == kRoleKeeper || role == kRoleNetKeeper) {
      t.held = c.keeper.handle;
    } else if (role == kRoleReporter) {
      t.held = c.reporter.handle;
    }
  } else if (IsServiceRole(role)) {
    t.held = ServiceQueueHandle();
  } else if (pid == c.own_pid && c.request_queue.handle != sys::kNoQueue) {
    t.held = c.request_queue.handle;
    t.to_self = true;
  }
  // A partner not held (a stand-in connection, or a partner that was never
  // opened) is written to by name.
  if (t.held == sys::kNoQueue) MakeQueueName(&t.name, kind, role, pid);
  return t;
}

// Queues of other processes written to by name, and the paired semaphores
// a write holds open, kept open from one write to the next: opening a queue
// costs a connect and a read of its owner's lock file, opening a semaphore a
// look at its lock, and the service writes every reply by name.
//
// A kept queue handle stays connected to the owner that was there when it
// was opened. When that owner ends or closes its queue, the next write on
// the handle reports the queue gone (343) without delivering anything; the
// handle is then dropped and the queue opened afresh by name, so a partner
// that was started again under the same name gets the element, as it would
// from a write that opened the name itself. A semaphore handle is kept
// with the queue entry and dropped with it; one that could not be opened is
// tried again on the next write. At most kHeldTargetLimit entries are kept,
// the least recently used going first. The connection's close drops them
// all.
//
// Writers on several threads (the service's request loop and timer) share
// the entries: they are looked up and opened under the mutex, and written
// outside it; a handle another thread closed meanwhile reads as invalid and
// is dealt with as one whose queue went.
constexpr size_t kHeldTargetLimit = 32;

struct HeldTarget {
  sys::QueueHandle queue = sys::kNoQueue;  // opened here by name
  sys::ProcessId owner = 0;                // the queue's owner when opened
  sys::EventSemaphoreHandle semaphore = sys::kNoSemaphore;
  uint64_t lastUse = 0;
};

struct HeldTargets {
  std::mutex mutex;
  std::map<std::string, HeldTarget> byQueueName;
  uint64_t uses = 0;
};

HeldTargets& Targets() {
  static HeldTargets* targets = new HeldTargets;  // outlives exit-time writers
  return *targets;
}

void CloseTarget(const HeldTarget& t) {
  if (t.queue != sys::kNoQueue) sys::CloseQueue(t.queue);
  if (t.semaphore != sys::kNoSemaphore) sys::CloseEventSemaphore(t.semaphore);
}

// The entry for `queue_name`, made when missing (the least recently used
// going when there are too many). The caller holds targets.mutex.
HeldTarget& TargetLocked(HeldTargets& targets, const std::string& queue_name) {
  auto found = targets.byQueueName.find(queue_name);
  if (found == targets.byQueueName.end()) {
    if (targets.byQueueName.size() >= kHeldTargetLimit) {
      auto oldest = targets.byQueueName.begin();
      for (auto it = targets.byQueueName.begin(); it != targets.byQueueName.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
      CloseTarget(oldest->second);
      targets.byQueueName.erase(oldest);
    }
    found = targets.byQueueName.emplace(queue_name, HeldTarget{}).first;
  }
  found->second.lastUse = ++targets.uses;
  return found->second;
}

// Drops the entry of `queue_name` when its queue handle is still `stale`
// (another thread may have replaced it already), or, for a queue held by
// the connection (`stale` kNoQueue), the entry's semaphore.
void DropTarget(const std::string& queue_name, sys::QueueHandle stale) {
  HeldTargets& targets = Targets();
  std::lock_guard<std::mutex> hold(targets.mutex);
  auto found = targets.byQueueName.find(queue_name);
  if (found == targets.byQueueName.end() || found->second.queue != stale) return;
  CloseTarget(found->second);
  targets.byQueueName.erase(found);
}

// Makes sure the paired semaphore of `queue_name` is open in `t` (when it
// can be: a failure leaves the write to go on without it).
void OpenTargetSemaphoreLocked(HeldTarget& t, const std::string& queue_name) {
  if (t.semaphore != sys::kNoSemaphore) return;
  std::string semaphore_name;
  MakeSemaphoreNameFromQueue(queue_name, &semaphore_name);
  if (sys::OpenEventSemaphore(semaphore_name, &t.semaphore) != 0) t.semaphore = sys::kNoSemaphore;
}

// Writes one element to a queue the connection holds (`held`) or, without
// one, to the queue of that name, holding open the queue's paired semaphore
// when `with_semaphore`. Logs as the design's writers do; the result is
// 0 or that of the open or the write.
int WriteToTarget(const std::string& queue_name, sys::QueueHandle held, bool with_semaphore, uint32_t word,
                  size_t length, void* buffer, uint8_t priority, sys::RoomWait room) {
  HeldTargets& targets = Targets();
  for (int attempt = 0;; ++attempt) {
    sys::QueueHandle queue = held;
    sys::ProcessId owner = 0;
    if (held == sys::kNoQueue || with_semaphore) {
      std::lock_guard<std::mutex> hold(targets.mutex);
      HeldTarget& t = TargetLocked(targets, queue_name);
      if (with_semaphore) OpenTargetSemaphoreLocked(t, queue_name);
      if (held == sys::kNoQueue) {
        if (t.queue == sys::kNoQueue) {
          const int rc = sys::OpenQueue(queue_name, &t.queue, &t.owner);
          if (rc != 0) {
            t.queue = sys::kNoQueue;
            LogWithValue("For process: %d", t.owner);
            LogWithValue("Queue open error: %d", rc);
            if (t.semaphore == sys::kNoSemaphore) targets.byQueueName.erase(queue_name);
            return rc;
          }
        }
        queue = t.queue;
        owner = t.owner;
      }
    }
    const int rc = sys::WriteQueue(queue, word, static_cast<uint32_t>(length), buffer, priority, room);
    if (rc == 0) return 0;
    const bool gone = rc == sys::kErrorQueueNameNotExist || rc == sys::kErrorQueueInvalidHandle;
    if (gone) DropTarget(queue_name, held == sys::kNoQueue ? queue : sys::kNoQueue);
    // Nothing was delivered: a partner started again under the name gets
    // the element through a fresh open.
    if (gone && held == sys::kNoQueue && attempt == 0) continue;
    if (held == sys::kNoQueue) {
      LogWithValue("For process: %d", owner);
      LogWithValue("Queue write error: %d", rc);
    }
    return rc;
  }
}

// The wait of a read in milliseconds for a connection's wait in seconds
// (0: none, read without a time-out: -1; below 0: 1 ms).
int64_t WaitMilliseconds(int wait_seconds) {
  if (wait_seconds == 0) return -1;
  return wait_seconds < 0 ? 1 : static_cast<int64_t>(wait_seconds) * 1000;
}

// Called for every element an ordinary process reads, before it is handed
// on: once the service the connection holds has ended, an element written
// by anyone else may be the next service's (a buffer it lends, the context
// it hands the reporter it takes up), and what the reader sends for it,
// the buffer given back above all, belongs to that service. So the service
// that runs now is taken up first. An element the held service wrote
// before it ended leaves the connection as it is: its buffer was that
// service's. While the held service lives, nothing is looked at beyond the
// writer.
void FollowNewService(int writer_pid, int writer_real_pid) {
  if (IsServiceRole(GetServiceConnection().own_role)) return;
  if (IsHeldService(writer_pid, writer_real_pid) || !ServiceHasEnded()) return;
  ReopenServiceQueue();
}

// Waits for an element of an own queue as the connection's settings say,
// at most `wait_ms` (-1: without a time-out). `semaphore` is the queue's
// paired semaphore slot (created on first use).
int ReadOwnQueue(sys::QueueHandle queue, int64_t wait_ms, sys::EventSemaphoreHandle* semaphore,
                 const std::string& semaphore_name, const char* create_error, const char* reset_error,
                 ReceivedElement* out) {
  *out = ReceivedElement{};
  ServiceConnection& c = GetServiceConnection();
  bool timed = false;
  if (c.use_queue_semaphores && wait_ms >= 0) {
    int rc = 0;
    if (*semaphore == sys::kNoSemaphore) {
      rc = sys::CreateEventSemaphore(semaphore_name, false, semaphore);
      if (rc != 0) {
        *semaphore = sys::kNoSemaphore;
        LogWithValue(create_error, rc);
        c.use_queue_semaphores = false;
      }
    }
    if (rc == 0) {
      rc = sys::ResetEventSemaphore(*semaphore);
      if (rc == 0 || rc == sys::kErrorAlreadyReset) {
        timed = true;
      } else {
        LogWithValue(reset_error, rc);
        c.use_queue_semaphores = false;
      }
    }
  }

  sys::QueueElement element;
  int rc;
  if (timed) {
    rc = sys::ReadQueue(queue, &element, 0, *semaphore);
    if (rc == sys::kErrorQueueEmpty) {
      rc = sys::WaitEventSemaphore(*semaphore, wait_ms);
      // A post means an element arrived. The read after it is bounded all
      // the same, so that a post without an element cannot hang the reader.
      if (rc == 0) rc = sys::ReadQueue(queue, &element, wait_ms, *semaphore);
    }
    if (rc == sys::kErrorTimeout || rc == sys::kErrorSemTimeout) {
      rc = sys::ReadQueue(queue, &element, 0, *semaphore);
      if (rc == sys::kErrorQueueEmpty) rc = sys::kErrorTimeout;
    }
  } else {
    rc = sys::ReadQueue(queue, &element, sys::kWaitForever);
  }
  if (rc != 0) {
    if (rc != sys::kErrorTimeout && rc != sys::kErrorQueueEmpty) LogWithValue("Queue read error: %d", rc);
    return rc;
  }
  out->id = static_cast<RequestId>(element.requestId & 0xFF);
  out->tag = element.requestId >> 8;
  out->sender_pid = element.writerPid;
  out->sender_real_pid = element.writerRealPid;
  out->buffer = element.buffer;
  out->length = element.buffer != nullptr ? element.bufferSize : 0;
  FollowNewService(out->sender_pid, out->sender_real_pid);
  return 0;
}

// Gives back a buffer that arrived where none was expected.
void GiveBackUnexpected(const ReceivedElement& reply) {
  LogWithValue("Unexpected reply ID: %d", reply.id);
  if (reply.buffer != nullptr) {
    int rc = ReturnServiceBuffer(reply.buffer, reply.length);
    if (rc != 0) LogWithValue("Buffer release error: %d", rc);
  }
}

// Reads the service's answer to a buffer request `id` tagged `tag` from
// the response queue (a failure logged with `read_error`) and hands its
// buffer out. A reply with another id is given back and gives -1.
int ReadBufferReply(RequestId id, uint32_t tag, const char* read_error, void** buffer, size_t* length) {
  ReceivedElement reply;
  int rc = ReadReplyTagged(tag, &reply);
  if (rc != 0) {
    LogWithValue(read_error, rc);
    return rc;
  }
  if (reply.id != ExpectedReplyId(id)) {
    GiveBackUnexpected(reply);
    return -1;
  }
  *buffer = reply.buffer;
  *length = reply.length;
  return 0;
}

}  // namespace

uint32_t NewRequestTag() {
  static std::atomic<uint32_t> last{0};
  for (;;) {
    const uint32_t tag = (last.fetch_add(1, std::memory_order_relaxed) + 1) & kMaxElementTag;
    if (tag != 0) return tag;
  }
}

RequestId ExpectedReplyId(RequestId request) {
  if (request == kGetTwoNoteBuffer || request == kGetThreeNoteBuffer) return kGetNoteBuffer;
  return request;
}

int SendDatagram(const std::string& queue_name, RequestId id, size_t length, void* buffer, uint8_t priority) {
  return WriteToTarget(queue_name, sys::kNoQueue, false, id, length, buffer, priority, sys::RoomWait::kWait);
}

void ForgetWriteTargets() {
  HeldTargets& targets = Targets();
  std::map<std::string, HeldTarget> dropped;
  {
    std::lock_guard<std::mutex> hold(targets.mutex);
    dropped.swap(targets.byQueueName);
  }
  for (const auto& entry : dropped) CloseTarget(entry.second);
}

ElementWriter SetElementWriter(ElementWriter writer) {
  ElementWriter previous = g_elementWriter;
  g_elementWriter = writer;
  return previous;
}

int ForwardBuffer(RequestId id, int kind, void* buffer, size_t length, Role role, int pid, uint8_t priority,
                  const ElementOptions& options) {
  ServiceConnection& c = GetServiceConnection();
  if (buffer == nullptr) length = 0;
  if (length > 0) {
    ServiceBufferHeader header;
    if (ReadServiceBufferHeader(buffer, &header) == 0) {
      header.senderRole = static_cast<uint16_t>(c.own_role);
      header.senderPid = static_cast<uint16_t>(c.own_pid);
      WriteServiceBufferHeader(buffer, header);
    }
  }
  if (g_elementWriter != nullptr) return g_elementWriter(id, kind, buffer, length, role, pid, priority, options);
  return WriteElement(id, kind, buffer, length, role, pid, priority, options);
}

int WriteElement(RequestId id, int kind, void* buffer, size_t length, Role role, int pid, uint8_t priority,
                 const ElementOptions& options) {
  ServiceConnection& c = GetServiceConnection();
  if (buffer == nullptr) length = 0;
  const uint32_t word = ElementWord(id, options.tag);
  const sys::RoomWait room = options.waitForRoom ? sys::RoomWait::kWait : sys::RoomWait::kNoWait;

  WriteTarget target = ChooseTarget(kind, role, pid);
  const bool ordinary = !IsServiceRole(c.own_role);
  const bool to_service = IsServiceRole(role);  // its request queue answers both kinds

  // The target's paired semaphore is held open around the write (kept
  // open, see HeldTargets), except when an ordinary process writes to the
  // service or to itself.
  const bool with_semaphore = !(ordinary && (to_service || target.to_self));
  std::string queue_name = target.name;
  if (queue_name.empty() && with_semaphore) MakeQueueName(&queue_name, kind, role, pid);

  int rc;
  if (target.held != sys::kNoQueue) {
    rc = with_semaphore ? WriteToTarget(queue_name, target.held, true, word, length, buffer, priority, room)
                        : sys::WriteQueue(target.held, word, static_cast<uint32_t>(length), buffer, priority, room);
    const bool gone = rc == sys::kErrorQueueNameNotExist || rc == sys::kErrorQueueInvalidHandle;
    if (gone && ordinary && to_service && ReopenServiceQueue() == 0 && buffer == nullptr) {
      // The service ended without a shutdown and another runs now (or
      // another thread took it up already): a bare code goes to it. A
      // buffer is never sent on: the service that ended lent it, the new
      // one would drop it as not its own, and the caller must learn that
      // it was not delivered.
      rc = sys::WriteQueue(ServiceQueueHandle(), word, 0, nullptr, priority, room);
    }
    if (rc != 0) LogWithValue("Queue write error forwarding buffer: %d", rc);
  } else {
    rc = WriteToTarget(queue_name, sys::kNoQueue, with_semaphore, word, length, buffer, priority, room);
    if (rc != 0) LogWithValue("Datagram error forwarding buffer: %d", rc);
  }

  // The buffer now belongs to the receiver (or, after a failed write, to
  // nobody here: the service frees what its holder never gives back).
  if (ordinary && !target.to_self && buffer != nullptr) {
    int free_rc = sys::FreeSharedBuffer(buffer);
    if (free_rc != 0) rc |= free_rc;
  }
  return rc;
}

int SendBufferToService(RequestId id, void* buffer, size_t length, const ElementOptions& options) {
  return ForwardBuffer(id, kRequestQueue, buffer, length, ServiceRoleFor(GetServiceConnection().own_role), 0,
                       kBufferPriority, options);
}

int SendBufferToRole(RequestId id, void* buffer, size_t length, Role role, int pid, const ElementOptions& options) {
  MapRoleForNetworkService(&role, &pid);
  return ForwardBuffer(id, kRequestQueue, buffer, length, role, pid, kBufferPriority, options);
}

int SendCodeToService(RequestId id, const ElementOptions& options) {
  return ForwardBuffer(id, kRequestQueue, nullptr, 0, ServiceRoleFor(GetServiceConnection().own_role), 0,
                       kBareCodePriority, options);
}

int SendCodeToRole(RequestId id, Role role, int pid, const ElementOptions& options) {
  MapRoleForNetworkService(&role, &pid);
  return ForwardBuffer(id, kRequestQueue, nullptr, 0, role, pid, kBareCodePriority, options);
}

int SendReplyToService(RequestId id, void* buffer, size_t length, const ElementOptions& options) {
  return ForwardBuffer(id, kResponseQueue, buffer, length, ServiceRoleFor(GetServiceConnection().own_role), 0,
                       kBufferPriority, options);
}

int SendReplyToRole(RequestId id, void* buffer, size_t length, Role role, int pid, const ElementOptions& options) {
  MapRoleForNetworkService(&role, &pid);
  return ForwardBuffer(id, kResponseQueue, buffer, length, role, pid, kBufferPriority, options);
}

int ReturnServiceBuffer(void* buffer, size_t length, const ElementOptions& options) {
  return SendBufferToService(kReturnBuffer, buffer, length, options);
}

int ReadRequestQueue(ReceivedElement* element) {
  ServiceConnection& c = GetServiceConnection();
  return ReadOwnQueue(c.request_queue.handle, WaitMilliseconds(c.request_wait), &c.request_semaphore,
                      c.request_semaphore_name, "Can't create request queue semaphore: %d",
                      "Can't (re)set Request Queue semaphore: %d", element);
}

int ReadRequestQueueFor(int64_t wait_ms, ReceivedElement* element) {
  ServiceConnection& c = GetServiceConnection();
  return ReadOwnQueue(c.request_queue.handle, wait_ms, &c.request_semaphore, c.request_semaphore_name,
                      "Can't create request queue semaphore: %d", "Can't (re)set Request Queue semaphore: %d",
                      element);
}

namespace {

int ReadResponseQueueFor(int64_t wait_ms, ReceivedElement* element) {
  ServiceConnection& c = GetServiceConnection();
  return ReadOwnQueue(c.response_queue.handle, wait_ms, &c.response_semaphore, c.response_semaphore_name,
                      "Can't create response queue semaphore: %d", "Can't (re)set Response Queue semaphore: %d",
                      element);
}

}  // namespace

int ReadResponseQueue(ReceivedElement* element) {
  return ReadResponseQueueFor(WaitMilliseconds(GetServiceConnection().response_wait), element);
}

int ReadReplyTagged(uint32_t tag, ReceivedElement* element) {
  const int64_t wait_ms = WaitMilliseconds(GetServiceConnection().response_wait);
  const int64_t deadline = wait_ms < 0 ? -1 : sys::DeadlineAfter(wait_ms);
  for (;;) {
    const int64_t left = deadline < 0 ? -1 : std::max<int64_t>(deadline - sys::MonotonicMilliseconds(), 0);
    const int64_t slice = left < 0 ? kReplyWatchMs : std::min(left, kReplyWatchMs);
    const int rc = ReadResponseQueueFor(slice, element);
    // A slice ran out with more of the wait left (or no end to it).
    if (rc == sys::kErrorTimeout && (left < 0 || slice < left)) {
      if (ServiceHasEnded()) return sys::kErrorInvalidProcessId;
      continue;
    }
    if (rc != 0 || element->tag == tag) return rc;
    // The answer to a request whose asker stopped waiting for it.
    LogWithValue("Late reply dropped: %d", element->id);
    if (element->buffer != nullptr) {
      const int released = ReturnServiceBuffer(element->buffer, element->length);
      if (released != 0) LogWithValue("Buffer release error: %d", released);
    }
    *element = ReceivedElement{};
  }
}

int PurgeResponseQueue() {
  ServiceConnection& c = GetServiceConnection();
  for (;;) {
    uint32_t waiting = 0;
    int rc = sys::QueryQueue(c.response_queue.handle, &waiting);
    if (rc != 0 || waiting == 0) return rc;
    sys::EventSemaphoreHandle semaphore = sys::kNoSemaphore;
    if (c.use_queue_semaphores && c.response_wait > 0 && c.response_semaphore != sys::kNoSemaphore) {
      sys::ResetEventSemaphore(c.response_semaphore);
      semaphore = c.response_semaphore;
    }
    sys::QueueElement element;
    rc = sys::ReadQueue(c.response_queue.handle, &element, 0, semaphore);
    if (rc != 0) {
      LogWithValue("Error purging response queue: %d", rc);
      return rc;
    }
    LogWithValue("Response queue message purged: ID: %d", static_cast<int>(element.requestId & 0xFF));
    FollowNewService(element.writerPid, element.writerRealPid);
    if (element.buffer != nullptr) ReturnServiceBuffer(element.buffer, element.bufferSize);
  }
}

int RequestServiceBuffer(RequestId id, void** buffer, size_t* length) {
  *buffer = nullptr;
  *length = 0;
  PurgeResponseQueue();
  const uint32_t tag = NewRequestTag();
  int rc = SendCodeToService(id, {.tag = tag});
  if (rc != 0) {
    LogWithValue("Can't request buffer: %d", rc);
    return rc;
  }
  return ReadBufferReply(id, tag, "No service request received: %d", buffer, length);
}

int RequestServiceBufferOfSize(RequestId id, uint32_t wanted, void** buffer, size_t* length) {
  *buffer = nullptr;
  *length = 0;
  PurgeResponseQueue();
  void* small = nullptr;
  size_t small_length = 0;
  int rc = RequestServiceBuffer(kGetBuffer, &small, &small_length);
  if (rc != 0) {
    LogWithValue("Buffer request error: %d", rc);
    return rc;
  }
  ServiceBufferHeader header;
  if (ReadServiceBufferHeader(small, &header) != 0) {
    LogWithValue("Bad service buffer header: %d", static_cast<int>(small_length));
    ReturnServiceBuffer(small, small_length);
    return -1;
  }
  SetWantedCount(&header, wanted);
  WriteServiceBufferHeader(small, header);
  const uint32_t tag = NewRequestTag();
  rc = SendBufferToService(id, small, small_length, {.tag = tag});
  if (rc != 0) {
    LogWithValue("Can't forward buffer request: %d", rc);
    return rc;
  }
  return ReadBufferReply(id, tag, "No buffer received: %d", buffer, length);
}

int RequestExtendedBuffer(RequestId id, uint32_t wanted, void** buffer, size_t* length) {
  return RequestServiceBufferOfSize(id, wanted, buffer, length);
}

int RequestServiceBuffersOfSize(RequestId id, const uint32_t* wanted, size_t count, void** buffers, size_t* lengths) {
  for (size_t i = 0; i < count; ++i) {
    buffers[i] = nullptr;
    lengths[i] = 0;
  }
  PurgeResponseQueue();
  int result = 0;
  // First step: the one-note buffers that carry the wanted sizes. Every
  // request written is answered, and every answer is read, whatever fails.
  // One tag for the step: the service answers the requests of one asker
  // in the order they came.
  size_t asked = 0;
  const uint32_t smallTag = NewRequestTag();
  for (; asked < count; ++asked) {
    if (const int rc = SendCodeToService(kGetBuffer, {.tag = smallTag})) {
      LogWithValue("Can't request buffer: %d", rc);
      result = rc;
      break;
    }
  }
  std::vector<void*> small(count, nullptr);
  std::vector<size_t> smallLengths(count, 0);
  for (size_t i = 0; i < asked; ++i) {
    const int rc =
        ReadBufferReply(kGetBuffer, smallTag, "No service request received: %d", &small[i], &smallLengths[i]);
    if (rc != 0 && result == 0) result = rc;
  }
  // Second step: each carrier goes back as the request for its buffer.
  size_t forwarded = 0;
  const uint32_t bufferTag = NewRequestTag();
  for (size_t i = 0; i < count && result == 0; ++i, ++forwarded) {
    ServiceBufferHeader header;
    if (ReadServiceBufferHeader(small[i], &header) != 0) {
      LogWithValue("Bad service buffer header: %d", static_cast<int>(smallLengths[i]));
      result = -1;
      break;
    }
    SetWantedCount(&header, wanted[i]);
    WriteServiceBufferHeader(small[i], header);
    const int rc = SendBufferToService(id, small[i], smallLengths[i], {.tag = bufferTag});
    small[i] = nullptr;  // the service's now, whether or not the send worked
    if (rc != 0) {
      // Not delivered: no answer will come for it.
      LogWithValue("Can't forward buffer request: %d", rc);
      result = rc;
      break;
    }
  }
  for (size_t i = 0; i < forwarded; ++i) {
    const int rc = ReadBufferReply(id, bufferTag, "No buffer received: %d", &buffers[i], &lengths[i]);
    if (rc != 0 && result == 0) result = rc;
  }
  if (result == 0) return 0;
  // Nothing half done: whatever came is given back.
  for (size_t i = 0; i < count; ++i) {
    if (small[i] != nullptr) ReturnServiceBuffer(small[i], smallLengths[i]);
    if (buffers[i] != nullptr) ReturnServiceBuffer(buffers[i], lengths[i]);
    buffers[i] = nullptr;
    lengths[i] = 0;
  }
  return result;
}

}  // namespace olm
