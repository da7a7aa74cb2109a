#include "platform/system/queue.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/system/clock.h"
#include "platform/system/handle_table.h"
#include "platform/system/lock_file.h"
#include "platform/system/queue_pairing.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"
#include "platform/system/shared_buffer.h"
#include "platform/system/shared_buffer_transfer.h"

namespace sys {
namespace {

// ---- The datagram: 16 bytes, little-endian -------------------------------

constexpr uint32_t kWireMagic = 0x31455A51;  // "QZE1"

enum WireKind : uint8_t {
  kWireElement = 0,        // an element for the queue
  kWirePostSemaphore = 1,  // posts the queue's paired semaphore, adds nothing
};

struct WireElement {
  uint32_t magic;
  uint32_t requestId;
  uint32_t length;
  uint16_t writerPid;
  uint8_t priority;
  uint8_t kind;
};
static_assert(offsetof(WireElement, magic) == 0);
static_assert(offsetof(WireElement, requestId) == 4);
static_assert(offsetof(WireElement, length) == 8);
static_assert(offsetof(WireElement, writerPid) == 12);
static_assert(offsetof(WireElement, priority) == 14);
static_assert(offsetof(WireElement, kind) == 15);
constexpr size_t kWireSize = 16;
static_assert(sizeof(WireElement) == kWireSize);

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void EncodeWire(const WireElement& w, uint8_t* out) {
  PutU32(out + offsetof(WireElement, magic), w.magic);
  PutU32(out + offsetof(WireElement, requestId), w.requestId);
  PutU32(out + offsetof(WireElement, length), w.length);
  out[offsetof(WireElement, writerPid)] = static_cast<uint8_t>(w.writerPid);
  out[offsetof(WireElement, writerPid) + 1] = static_cast<uint8_t>(w.writerPid >> 8);
  out[offsetof(WireElement, priority)] = w.priority;
  out[offsetof(WireElement, kind)] = w.kind;
}

WireElement DecodeWire(const uint8_t* in) {
  WireElement w;
  w.magic = GetU32(in + offsetof(WireElement, magic));
  w.requestId = GetU32(in + offsetof(WireElement, requestId));
  w.length = GetU32(in + offsetof(WireElement, length));
  w.writerPid = static_cast<uint16_t>(in[offsetof(WireElement, writerPid)] |
                                      in[offsetof(WireElement, writerPid) + 1] << 8);
  w.priority = in[offsetof(WireElement, priority)];
  w.kind = in[offsetof(WireElement, kind)];
  return w;
}

constexpr uint8_t kMaxPriority = 15;
constexpr int64_t kWriteRoomWaitMs = 5000;  // longest a writer waits for room

// ---- Queue objects ---------------------------------------------------------

// An element waiting in the owner's list; its buffer is still a descriptor
// (made a view only when read, so a dropped queue maps nothing).
struct Pending {
  uint32_t requestId = 0;
  uint32_t length = 0;
  uint8_t priority = 0;
  ProcessId writerPid = 0;
  int32_t writerRealPid = 0;
  int fd = -1;
};

// A queue this process owns.
struct OwnedQueue {
  std::string name;
  std::string socketPath;
  std::string lockPath;
  int lockFd = -1;
  int socket = -1;
  ProcessId ownerPid = 0;
  std::thread drainThread;

  std::mutex mutex;  // guards what follows
  std::condition_variable arrived;
  std::deque<Pending> elements;
  std::shared_ptr<EventState> semaphore;  // posted by every arrival
  uint64_t dropped = 0;
  bool closed = false;

  ~OwnedQueue() {
    for (Pending& p : elements)
      if (p.fd >= 0) close(p.fd);
  }
};

// What a handle stands for: the owner's end (read and write), a writer's
// end in this process of a queue owned here (local), or a writer's
// connected socket to another process's queue.
struct QueueRef {
  bool owner = false;
  std::shared_ptr<OwnedQueue> local;
  int socket = -1;
  ProcessId ownerPid = 0;
  std::string name;
  ~QueueRef() {
    if (socket >= 0) close(socket);
  }
};

HandleTable<QueueRef>& Queues() {
  // Never destroyed: threads of the layer may still use it while the
  // process exits.
  static HandleTable<QueueRef>* table = new HandleTable<QueueRef>;
  return *table;
}

// Queues owned here, by socket path (the name within its runtime
// directory), for opens of one's own queue and for pairing.
struct OwnedRegistry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<OwnedQueue>> byPath;
};

OwnedRegistry& Owned() {
  static OwnedRegistry* registry = new OwnedRegistry;  // outlives exit-time users
  return *registry;
}

std::shared_ptr<OwnedQueue> FindOwned(const std::string& socketPath) {
  OwnedRegistry& registry = Owned();
  std::lock_guard<std::mutex> hold(registry.mutex);
  auto it = registry.byPath.find(socketPath);
  if (it == registry.byPath.end()) return nullptr;
  std::shared_ptr<OwnedQueue> queue = it->second.lock();
  if (queue == nullptr) registry.byPath.erase(it);
  return queue;
}

std::atomic<QueueDropHook> g_dropHook{nullptr};

void Drop(OwnedQueue& q, QueueDropReason reason, int32_t pid, uint32_t uid) {
  {
    std::lock_guard<std::mutex> hold(q.mutex);
    ++q.dropped;
  }
  if (QueueDropHook hook = g_dropHook.load()) hook(q.name, reason, pid, uid);
}

void Append(OwnedQueue& q, Pending&& p) {
  std::shared_ptr<EventState> semaphore;
  {
    std::lock_guard<std::mutex> hold(q.mutex);
    if (q.closed) {
      if (p.fd >= 0) close(p.fd);
      return;
    }
    q.elements.push_back(std::move(p));
    semaphore = q.semaphore;
  }
  q.arrived.notify_one();
  if (semaphore != nullptr) semaphore->Post();
}

// Receives datagrams until the queue is shut down. Each one is checked
// (sender's user, shape, attachment) before it joins the list.
void Drain(OwnedQueue* q) {
  const uid_t ownUid = geteuid();
  for (;;) {
    uint8_t data[kWireSize + 1];
    struct iovec iov = {data, sizeof data};
    // Room for the credentials and a few descriptors: a sender that
    // attaches more than one gets all of them closed and its element
    // dropped.
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct ucred)) + CMSG_SPACE(4 * sizeof(int))];
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(q->socket, &msg, MSG_CMSG_CLOEXEC);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::lock_guard<std::mutex> hold(q->mutex);
      if (q->closed) return;
      continue;  // ENOBUFS and the like: nothing was taken
    }
    if (n == 0 && (msg.msg_flags & MSG_CTRUNC) == 0 && msg.msg_controllen == 0) {
      std::lock_guard<std::mutex> hold(q->mutex);
      if (q->closed) return;  // shut down by CloseQueue
    }

    bool haveCredentials = false;
    struct ucred cred = {};
    int fds[8];
    int fdCount = 0;
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET) continue;
      if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len == CMSG_LEN(sizeof cred)) {
        memcpy(&cred, CMSG_DATA(c), sizeof cred);
        haveCredentials = true;
      } else if (c->cmsg_type == SCM_RIGHTS) {
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
          int fd;
          memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
          if (fdCount < 8) {
            fds[fdCount++] = fd;
          } else {
            close(fd);
          }
        }
      }
    }
    auto closeAll = [&] {
      for (int i = 0; i < fdCount; ++i) close(fds[i]);
    };

    if (!haveCredentials || cred.uid != ownUid) {
      closeAll();
      Drop(*q, QueueDropReason::kForeignUser, haveCredentials ? cred.pid : 0, haveCredentials ? cred.uid : ~0u);
      continue;
    }
    const WireElement w = DecodeWire(data);
    if (n != static_cast<ssize_t>(kWireSize) || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 ||
        w.magic != kWireMagic || w.priority > kMaxPriority || fdCount > 1 ||
        (w.kind != kWireElement && w.kind != kWirePostSemaphore)) {
      closeAll();
      Drop(*q, QueueDropReason::kMalformed, cred.pid, cred.uid);
      continue;
    }
    if (w.kind == kWirePostSemaphore) {
      closeAll();
      std::shared_ptr<EventState> semaphore;
      {
        std::lock_guard<std::mutex> hold(q->mutex);
        semaphore = q->semaphore;
      }
      if (semaphore != nullptr) semaphore->Post();
      continue;
    }
    if (fdCount == 0 && w.length != 0) {
      Drop(*q, QueueDropReason::kMalformed, cred.pid, cred.uid);
      continue;
    }
    if (fdCount == 1) {
      size_t size = 0;
      if (!IsSealedSharedBuffer(fds[0], &size) || w.length > size) {
        closeAll();
        Drop(*q, QueueDropReason::kBadBuffer, cred.pid, cred.uid);
        continue;
      }
    }
    Pending p;
    p.requestId = w.requestId;
    p.length = w.length;
    p.priority = w.priority;
    p.writerPid = w.writerPid;
    p.writerRealPid = cred.pid;
    p.fd = fdCount == 1 ? fds[0] : -1;
    Append(*q, std::move(p));
  }
}

int MakeAddress(const std::string& path, struct sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return kErrorFilenameExceedRange;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return kOk;
}

// Queue names live in the runtime directory as two files: the socket and
// the owner's lock file, which also tells openers the owner's ids.
int QueuePaths(const std::string& name, std::string* socketPath, std::string* lockPath) {
  int rc = RuntimeObjectPath(name, ".queue", socketPath);
  if (rc != kOk) return rc;
  return RuntimeObjectPath(name, ".qlock", lockPath);
}

// Reads "<process id> <real pid>\n" from an owner's lock file; false while
// the owner has not written it yet.
bool ReadOwner(const std::string& lockPath, ProcessId* ownerPid) {
  const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char text[32];
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  close(fd);
  if (n < 4 || text[n - 1] != '\n') return false;
  text[n] = '\0';
  char* end = nullptr;
  const unsigned long id = strtoul(text, &end, 10);
  if (end == text || *end != ' ' || id == 0 || id > 65535) return false;
  *ownerPid = static_cast<ProcessId>(id);
  return true;
}

// Many elements with buffers may wait in a list at once, each holding a
// descriptor; let the process use all the descriptors it may.
void RaiseDescriptorLimit() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &limit);
    }
  });
}

void ShutDown(const std::shared_ptr<OwnedQueue>& q) {
  {
    std::lock_guard<std::mutex> hold(q->mutex);
    if (q->closed) return;
    q->closed = true;
  }
  {
    OwnedRegistry& registry = Owned();
    std::lock_guard<std::mutex> hold(registry.mutex);
    auto it = registry.byPath.find(q->socketPath);
    if (it != registry.byPath.end() && it->second.lock() == q) registry.byPath.erase(it);
  }
  shutdown(q->socket, SHUT_RDWR);  // wakes the drain thread
  if (q->drainThread.joinable()) q->drainThread.join();
  q->arrived.notify_all();
  // The socket file goes before the lock: the name's next owner finds no
  // file of ours to trip over.
  unlink(q->socketPath.c_str());
  close(q->socket);
  q->socket = -1;
  ReleaseLockFile(q->lockPath, q->lockFd);
  q->lockFd = -1;
  std::deque<Pending> left;
  {
    std::lock_guard<std::mutex> hold(q->mutex);
    left.swap(q->elements);
  }
  for (Pending& p : left)
    if (p.fd >= 0) close(p.fd);
}

int SendWire(int socket, const WireElement& w, int fd) {
  uint8_t data[kWireSize];
  EncodeWire(w, data);
  struct iovec iov = {data, sizeof data};
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  struct msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  const int64_t deadline = MonotonicMilliseconds() + kWriteRoomWaitMs;
  for (;;) {
    if (sendmsg(socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(kWireSize)) return kOk;
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN) {
      // The owner's socket is full for a moment: its drain thread empties
      // it. Wait for room, but not forever (a stopped owner).
      const int64_t left = deadline - MonotonicMilliseconds();
      if (left <= 0) return kErrorQueueNoMemory;
      struct pollfd p = {socket, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(left));
      continue;
    }
    if (err == ECONNREFUSED || err == ENOTCONN || err == EPIPE || err == ECONNRESET) return kErrorQueueNameNotExist;
    if (err == ETOOMANYREFS || err == EMFILE || err == ENFILE) return kErrorTooManyOpenFiles;
    return ResultFromErrno(err, kErrorWriteFault);
  }
}

}  // namespace

int CreateQueue(const std::string& name, QueueHandle* handle) {
  *handle = kNoQueue;
  auto q = std::make_shared<OwnedQueue>();
  q->name = name;
  int rc = QueuePaths(name, &q->socketPath, &q->lockPath);
  if (rc != kOk) return rc;
  struct sockaddr_un address;
  rc = MakeAddress(q->socketPath, &address);
  if (rc != kOk) return rc;
  rc = AcquireProcessId(&q->ownerPid);
  if (rc != kOk) return rc;
  RaiseDescriptorLimit();

  // Registered under the registry's lock, so that two threads of this
  // process cannot both believe they created it.
  OwnedRegistry& registry = Owned();
  std::unique_lock<std::mutex> hold(registry.mutex);
  auto it = registry.byPath.find(q->socketPath);
  if (it != registry.byPath.end() && !it->second.expired()) return kErrorQueueDuplicate;
  rc = AcquireLockFile(q->lockPath, &q->lockFd);
  if (rc == kErrorSharingViolation) return kErrorQueueDuplicate;
  if (rc != kOk) return rc;

  auto fail = [&](int code) {
    if (q->socket >= 0) close(q->socket);
    q->socket = -1;
    unlink(q->socketPath.c_str());
    ReleaseLockFile(q->lockPath, q->lockFd);
    q->lockFd = -1;
    return code;
  };
  // A socket file of a dead owner may be in the way.
  unlink(q->socketPath.c_str());
  q->socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (q->socket < 0) return fail(ResultFromErrno(errno, kErrorOpenFailed));
  const int on = 1;
  if (setsockopt(q->socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
    return fail(ResultFromErrno(errno, kErrorOpenFailed));
  if (bind(q->socket, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0)
    return fail(ResultFromErrno(errno, kErrorOpenFailed));

  // The owner's ids go into the lock file last: an opener that can connect
  // but finds them missing is early, and sees "does not exist" yet.
  const std::string owner = std::to_string(q->ownerPid) + " " + std::to_string(getpid()) + "\n";
  if (ftruncate(q->lockFd, 0) != 0 ||
      pwrite(q->lockFd, owner.data(), owner.size(), 0) != static_cast<ssize_t>(owner.size()))
    return fail(ResultFromErrno(errno, kErrorWriteFault));

  q->semaphore = FindPairedSemaphore(name);
  try {
    q->drainThread = std::thread(Drain, q.get());
  } catch (...) {
    return fail(kErrorNotEnoughMemory);
  }
  registry.byPath[q->socketPath] = q;
  hold.unlock();

  auto ref = std::make_shared<QueueRef>();
  ref->owner = true;
  ref->local = q;
  ref->ownerPid = q->ownerPid;
  ref->name = name;
  *handle = Queues().Add(std::move(ref));
  return kOk;
}

int OpenQueue(const std::string& name, QueueHandle* handle, ProcessId* ownerPid) {
  *handle = kNoQueue;
  if (ownerPid != nullptr) *ownerPid = 0;
  auto ref = std::make_shared<QueueRef>();
  ref->name = name;
  std::string socketPath, lockPath;
  int rc = QueuePaths(name, &socketPath, &lockPath);
  if (rc != kOk) return rc;
  if (std::shared_ptr<OwnedQueue> own = FindOwned(socketPath)) {
    ref->local = own;
    ref->ownerPid = own->ownerPid;
  } else {
    struct sockaddr_un address;
    rc = MakeAddress(socketPath, &address);
    if (rc != kOk) return rc;
    ref->socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (ref->socket < 0) return ResultFromErrno(errno, kErrorOpenFailed);
    // Only a live owner's socket accepts a connection: the kernel closed
    // the socket of a dead one, whose file reads as refused.
    if (connect(ref->socket, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
      const int err = errno;
      if (err == ENOENT || err == ECONNREFUSED) return kErrorQueueNameNotExist;
      return ResultFromErrno(err, kErrorOpenFailed);
    }
    if (!ReadOwner(lockPath, &ref->ownerPid)) return kErrorQueueNameNotExist;
  }
  if (ownerPid != nullptr) *ownerPid = ref->ownerPid;
  *handle = Queues().Add(std::move(ref));
  return kOk;
}

int WriteQueue(QueueHandle handle, uint32_t requestId, uint32_t length, void* buffer, uint8_t priority) {
  std::shared_ptr<QueueRef> ref = Queues().Get(handle);
  if (ref == nullptr) return kErrorQueueInvalidHandle;
  if (priority > kMaxPriority) return kErrorInvalidParameter;
  int fd = -1;
  if (buffer != nullptr) {
    size_t size = 0;
    const int rc = SharedBufferDescriptor(buffer, &fd, &size);
    if (rc != kOk) return rc;
    if (length > size) return kErrorInvalidParameter;
  } else if (length != 0) {
    return kErrorInvalidParameter;
  }

  if (ref->local != nullptr) {
    // A write to a queue of this process: straight into its list.
    Pending p;
    p.requestId = requestId;
    p.length = length;
    p.priority = priority;
    p.writerPid = OwnProcessId();
    p.writerRealPid = OwnRealPid();
    if (fd >= 0) {
      p.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (p.fd < 0) return kErrorTooManyOpenFiles;
    }
    {
      std::lock_guard<std::mutex> hold(ref->local->mutex);
      if (ref->local->closed) {
        if (p.fd >= 0) close(p.fd);
        return kErrorQueueNameNotExist;
      }
    }
    Append(*ref->local, std::move(p));
    return kOk;
  }

  WireElement w = {};
  w.magic = kWireMagic;
  w.requestId = requestId;
  w.length = length;
  w.writerPid = OwnProcessId();
  w.priority = priority;
  w.kind = kWireElement;
  return SendWire(ref->socket, w, fd);
}

int ReadQueue(QueueHandle handle, QueueElement* element, int64_t waitMs, EventSemaphoreHandle semaphore) {
  *element = QueueElement();
  std::shared_ptr<QueueRef> ref = Queues().Get(handle);
  if (ref == nullptr) return kErrorQueueInvalidHandle;
  if (!ref->owner) return kErrorQueueNotOwned;
  OwnedQueue& q = *ref->local;
  std::shared_ptr<EventState> state;
  if (semaphore != kNoSemaphore) {
    state = EventStateOfHandle(semaphore);
    if (state == nullptr) return kErrorInvalidHandle;
  }

  Pending p;
  {
    std::unique_lock<std::mutex> hold(q.mutex);
    if (state != nullptr) q.semaphore = state;
    auto ready = [&q] { return !q.elements.empty() || q.closed; };
    if (waitMs < 0) {
      q.arrived.wait(hold, ready);
    } else if (waitMs > 0) {
      q.arrived.wait_for(hold, std::chrono::milliseconds(waitMs), ready);
    }
    if (q.closed) return kErrorQueueInvalidHandle;
    if (q.elements.empty()) return waitMs == 0 ? kErrorQueueEmpty : kErrorTimeout;
    p = std::move(q.elements.front());
    q.elements.pop_front();
  }

  element->requestId = p.requestId;
  element->length = p.length;
  element->priority = p.priority;
  element->writerPid = p.writerPid;
  element->writerRealPid = p.writerRealPid;
  if (p.fd >= 0) {
    const int rc = AdoptSharedBuffer(p.fd, &element->buffer, &element->bufferSize);
    if (rc != kOk) {
      *element = QueueElement();
      return rc;
    }
  }
  return kOk;
}

int QueryQueue(QueueHandle handle, uint32_t* count) {
  *count = 0;
  std::shared_ptr<QueueRef> ref = Queues().Get(handle);
  if (ref == nullptr) return kErrorQueueInvalidHandle;
  if (!ref->owner) return kErrorQueueNotOwned;
  std::lock_guard<std::mutex> hold(ref->local->mutex);
  *count = static_cast<uint32_t>(ref->local->elements.size());
  return kOk;
}

int QueueOwner(QueueHandle handle, ProcessId* ownerPid) {
  *ownerPid = 0;
  std::shared_ptr<QueueRef> ref = Queues().Get(handle);
  if (ref == nullptr) return kErrorQueueInvalidHandle;
  *ownerPid = ref->ownerPid;
  return kOk;
}

int CloseQueue(QueueHandle handle) {
  std::shared_ptr<QueueRef> ref = Queues().Remove(handle);
  if (ref == nullptr) return kErrorQueueInvalidHandle;
  if (ref->owner) ShutDown(ref->local);
  return kOk;
}

void SetQueueDropHook(QueueDropHook hook) { g_dropHook.store(hook); }

int QueryDroppedElements(QueueHandle handle, uint64_t* count) {
  *count = 0;
  std::shared_ptr<QueueRef> ref = Queues().Get(handle);
  if (ref == nullptr) return kErrorQueueInvalidHandle;
  if (!ref->owner) return kErrorQueueNotOwned;
  std::lock_guard<std::mutex> hold(ref->local->mutex);
  *count = ref->local->dropped;
  return kOk;
}

void PairWithOwnedQueue(const std::string& semaphoreName, const std::shared_ptr<EventState>& state) {
  const std::string prefix = kSemaphorePrefix;
  if (semaphoreName.compare(0, prefix.size(), prefix) != 0) return;
  std::string socketPath, lockPath;
  if (QueuePaths(semaphoreName.substr(prefix.size()), &socketPath, &lockPath) != kOk) return;
  if (std::shared_ptr<OwnedQueue> q = FindOwned(socketPath)) {
    std::lock_guard<std::mutex> hold(q->mutex);
    q->semaphore = state;
  }
}

int PostThroughQueue(const std::string& semaphoreName) {
  const std::string prefix = kSemaphorePrefix;
  if (semaphoreName.compare(0, prefix.size(), prefix) != 0) return kErrorInvalidHandle;
  QueueHandle queue = kNoQueue;
  int rc = OpenQueue(semaphoreName.substr(prefix.size()), &queue, nullptr);
  if (rc != kOk) return kErrorInvalidHandle;
  std::shared_ptr<QueueRef> ref = Queues().Get(queue);
  if (ref->local != nullptr) {
    std::shared_ptr<EventState> semaphore;
    {
      std::lock_guard<std::mutex> hold(ref->local->mutex);
      semaphore = ref->local->semaphore;
    }
    rc = semaphore != nullptr ? semaphore->Post() : kErrorInvalidHandle;
  } else {
    WireElement w = {};
    w.magic = kWireMagic;
    w.writerPid = OwnProcessId();
    w.kind = kWirePostSemaphore;
    rc = SendWire(ref->socket, w, -1);
  }
  CloseQueue(queue);
  return rc;
}

}  // namespace sys
