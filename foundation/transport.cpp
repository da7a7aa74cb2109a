#include "foundation/transport.h"

#include "foundation/diagnostic_log.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "platform/system/event_semaphore.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace olm {

namespace {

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
    if (IsServiceRole(role)) t.held = c.service.handle;
  } else if (IsServiceRole(c.own_role)) {
    if (IsServiceRole(role)) {
      t.held = c.service.handle;
    } else if (role == kRoleKeeper || role == kRoleNetKeeper) {
      t.held = c.keeper.handle;
    } else if (role == kRoleReporter) {
      t.held = c.reporter.handle;
    }
  } else if (IsServiceRole(role)) {
    t.held = c.service.handle;
  } else if (pid == c.own_pid && c.request_queue.handle != sys::kNoQueue) {
    t.held = c.request_queue.handle;
    t.to_self = true;
  }
  // A partner not held (a stand-in connection, or a partner that was never
  // opened) is written to by name.
  if (t.held == sys::kNoQueue) MakeQueueName(&t.name, kind, role, pid);
  return t;
}

// Waits for an element of an own queue as the connection's settings say.
// `semaphore` is the queue's paired semaphore slot (created on first use).
int ReadOwnQueue(sys::QueueHandle queue, int wait_seconds, sys::EventSemaphoreHandle* semaphore,
                 const std::string& semaphore_name, const char* create_error, const char* reset_error,
                 ReceivedElement* out) {
  *out = ReceivedElement{};
  ServiceConnection& c = GetServiceConnection();
  bool timed = false;
  if (c.use_queue_semaphores && wait_seconds != 0) {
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
    const int64_t wait_ms = wait_seconds < 0 ? 1 : static_cast<int64_t>(wait_seconds) * 1000;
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
  out->sender_pid = element.writerPid;
  out->buffer = element.buffer;
  out->length = element.buffer != nullptr ? element.bufferSize : 0;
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

// Reads the service's answer to a buffer request `id` from the response
// queue (a failure logged with `read_error`) and hands its buffer out. A
// reply with another id is given back and gives -1.
int ReadBufferReply(RequestId id, const char* read_error, void** buffer, size_t* length) {
  ReceivedElement reply;
  int rc = ReadResponseQueue(&reply);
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

RequestId ExpectedReplyId(RequestId request) {
  if (request == kGetTwoNoteBuffer || request == kGetThreeNoteBuffer) return kGetNoteBuffer;
  return request;
}

int SendDatagram(const std::string& queue_name, RequestId id, size_t length, void* buffer, uint8_t priority) {
  sys::QueueHandle queue = sys::kNoQueue;
  sys::ProcessId owner = 0;
  int rc = sys::OpenQueue(queue_name, &queue, &owner);
  if (rc != 0) {
    LogWithValue("For process: %d", owner);
    LogWithValue("Queue open error: %d", rc);
    return rc;
  }
  rc = sys::WriteQueue(queue, id, static_cast<uint32_t>(length), buffer, priority);
  if (rc != 0) {
    LogWithValue("For process: %d", owner);
    LogWithValue("Queue write error: %d", rc);
  }
  sys::CloseQueue(queue);
  return rc;
}

int ForwardBuffer(RequestId id, int kind, void* buffer, size_t length, Role role, int pid, uint8_t priority) {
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

  WriteTarget target = ChooseTarget(kind, role, pid);
  const bool ordinary = !IsServiceRole(c.own_role);
  const bool to_service = IsServiceRole(role);  // its request queue answers both kinds

  // The target's paired semaphore is held open around the write, except
  // when an ordinary process writes to the service or to itself.
  sys::EventSemaphoreHandle semaphore = sys::kNoSemaphore;
  if (!(ordinary && (to_service || target.to_self))) {
    std::string queue_name = target.name;
    if (queue_name.empty()) MakeQueueName(&queue_name, kind, role, pid);
    std::string semaphore_name;
    MakeSemaphoreNameFromQueue(queue_name, &semaphore_name);
    if (sys::OpenEventSemaphore(semaphore_name, &semaphore) != 0) semaphore = sys::kNoSemaphore;
  }

  int rc;
  if (target.held != sys::kNoQueue) {
    rc = sys::WriteQueue(target.held, id, static_cast<uint32_t>(length), buffer, priority);
    if (rc != 0) LogWithValue("Queue write error forwarding buffer: %d", rc);
  } else {
    rc = SendDatagram(target.name, id, length, buffer, priority);
    if (rc != 0) LogWithValue("Datagram error forwarding buffer: %d", rc);
  }

  if (semaphore != sys::kNoSemaphore) sys::CloseEventSemaphore(semaphore);

  // The buffer now belongs to the receiver (or, after a failed write, to
  // nobody here: the service frees what its holder never gives back).
  if (ordinary && !target.to_self && buffer != nullptr) {
    int free_rc = sys::FreeSharedBuffer(buffer);
    if (free_rc != 0) rc |= free_rc;
  }
  return rc;
}

int SendBufferToService(RequestId id, void* buffer, size_t length) {
  return ForwardBuffer(id, kRequestQueue, buffer, length, ServiceRoleFor(GetServiceConnection().own_role), 0,
                       kBufferPriority);
}

int SendBufferToRole(RequestId id, void* buffer, size_t length, Role role, int pid) {
  MapRoleForNetworkService(&role, &pid);
  return ForwardBuffer(id, kRequestQueue, buffer, length, role, pid, kBufferPriority);
}

int SendCodeToService(RequestId id) {
  return ForwardBuffer(id, kRequestQueue, nullptr, 0, ServiceRoleFor(GetServiceConnection().own_role), 0,
                       kBareCodePriority);
}

int SendCodeToRole(RequestId id, Role role, int pid) {
  MapRoleForNetworkService(&role, &pid);
  return ForwardBuffer(id, kRequestQueue, nullptr, 0, role, pid, kBareCodePriority);
}

int SendReplyToService(RequestId id, void* buffer, size_t length) {
  return ForwardBuffer(id, kResponseQueue, buffer, length, ServiceRoleFor(GetServiceConnection().own_role), 0,
                       kBufferPriority);
}

int SendReplyToRole(RequestId id, void* buffer, size_t length, Role role, int pid) {
  MapRoleForNetworkService(&role, &pid);
  return ForwardBuffer(id, kResponseQueue, buffer, length, role, pid, kBufferPriority);
}

int ReturnServiceBuffer(void* buffer, size_t length) { return SendBufferToService(kReturnBuffer, buffer, length); }

int ReadRequestQueue(ReceivedElement* element) {
  ServiceConnection& c = GetServiceConnection();
  return ReadOwnQueue(c.request_queue.handle, c.request_wait, &c.request_semaphore, c.request_semaphore_name,
                      "Can't create request queue semaphore: %d", "Can't (re)set Request Queue semaphore: %d",
                      element);
}

int ReadResponseQueue(ReceivedElement* element) {
  ServiceConnection& c = GetServiceConnection();
  return ReadOwnQueue(c.response_queue.handle, c.response_wait, &c.response_semaphore, c.response_semaphore_name,
                      "Can't create response queue semaphore: %d", "Can't (re)set Response Queue semaphore: %d",
                      element);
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
    if (element.buffer != nullptr) ReturnServiceBuffer(element.buffer, element.bufferSize);
  }
}

int RequestServiceBuffer(RequestId id, void** buffer, size_t* length) {
  *buffer = nullptr;
  *length = 0;
  PurgeResponseQueue();
  int rc = SendCodeToService(id);
  if (rc != 0) {
    LogWithValue("Can't request buffer: %d", rc);
    return rc;
  }
  return ReadBufferReply(id, "No service request received: %d", buffer, length);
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
  rc = SendBufferToService(id, small, small_length);
  if (rc != 0) {
    LogWithValue("Can't forward buffer request: %d", rc);
    return rc;
  }
  return ReadBufferReply(id, "No buffer received: %d", buffer, length);
}

int RequestExtendedBuffer(RequestId id, uint32_t wanted, void** buffer, size_t* length) {
  return RequestServiceBufferOfSize(id, wanted, buffer, length);
}

}  // namespace olm
