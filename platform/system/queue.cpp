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

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/datagram_receive.h"
#include "platform/system/handle_table.h"
#include "platform/system/lock_file.h"
#include "platform/system/queue_pairing.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"
#include "platform/system/shared_buffer.h"
#include "platform/system/shared_buffer_transfer.h"
#include "platform/system/verified_writers.h"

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

void EncodeWire(const WireElement& w, uint8_t* out) {
  StoreU32(out + offsetof(WireElement, magic), w.magic);
  StoreU32(out + offsetof(WireElement, requestId), w.requestId);
  StoreU32(out + offsetof(WireElement, length), w.length);
  StoreU16(out + offsetof(WireElement, writerPid), w.writerPid);
  out[offsetof(WireElement, priority)] = w.priority;
  out[offsetof(WireElement, kind)] = w.kind;
}

WireElement DecodeWire(const uint8_t* in) {
  WireElement w;
  w.magic = LoadU32(in + offsetof(WireElement, magic));
  w.requestId = LoadU32(in + offsetof(WireElement, requestId));
  w.length = LoadU32(in + offsetof(WireElement, length));
  w.writerPid = LoadU16(in + offsetof(WireElement, writerPid));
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
  ReceivedBuffer buffer;  // fd -1 for a bare code
};

// A queue this process owns.
//
// Who takes datagrams off the socket: the thread that waits for the queue
// (a reader in ReadQueue, or a waiter on the attached semaphore) receives
// from the socket itself, so that a write wakes one thread, as on a bare
// socket. The kernel holds only a few datagrams, though, and the reader may
// be busy; a writer that finds the socket full rings the queue's bell (a
// second socket), and the drain thread, woken by the bell, empties the
// socket into the list. So a writer never waits for a slow reader, and
// costs nothing extra while the reader keeps up.
//
// Invariant: everything in the list arrived before anything still on the
// socket. Receiving and appending to the list happen together under
// receiveMutex, and a receiver that finds the list empty may hand out
// the socket's next datagram directly.
struct OwnedQueue : ArrivalWaiter {
  std::string name;
  std::string socketPath;
  std::string bellPath;
  std::string lockPath;
  int lockFd = -1;
  int socket = -1;
  int bell = -1;
  ProcessId ownerPid = 0;
  size_t largestBuffer = kDefaultLargestQueueBuffer;  // larger ones are dropped
  std::thread drainThread;

  // Held while receiving from the socket. Lock order: receiveMutex, then
  // mutex.
  std::timed_mutex receiveMutex;

  std::mutex mutex;  // guards what follows
  std::deque<Pending> elements;
  std::shared_ptr<EventState> semaphore;  // posted by every arrival
  uint64_t dropped = 0;
  bool closed = false;
  bool readerBlocked = false;  // a reader waits in recv: the socket is empty

  ~OwnedQueue() override {
    for (Pending& p : elements)
      if (p.buffer.fd >= 0) close(p.buffer.fd);
    if (socket >= 0) close(socket);
    if (bell >= 0) close(bell);
  }

  bool IsClosed() {
    std::lock_guard<std::mutex> hold(mutex);
    return closed;
  }

  int WaitForPost(EventState& state, int64_t timeoutMs) override;
};

// What a handle stands for: the owner's end (reads and writes), or a
// writer's socket connected to the queue (of this process or another).
struct QueueRef {
  std::shared_ptr<OwnedQueue> owned;  // set for the owner's handle only
  int socket = -1;                    // the writer's end
  int bell = -1;                      // connected on first need
  std::string bellPath;
  ProcessId ownerPid = 0;
  ProcessId writerPid = 0;  // this process's id, sent with each element
  std::mutex bellMutex;
  ~QueueRef() {
    if (socket >= 0) close(socket);
    if (bell >= 0) close(bell);
  }
};

HandleTable<QueueRef>& Queues() {
  // Never destroyed: threads of the layer may still use it while the
  // process exits.
  static HandleTable<QueueRef>* table = new HandleTable<QueueRef>;
  return *table;
}

// Queues owned here, by socket path (the name within its runtime
// directory), for pairing with semaphores.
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

enum class Received { kNothing, kTaken, kShutDown };

// Counts a dropped element and reports it to the hook.
void ReportDrop(OwnedQueue& q, QueueDropReason reason, int32_t writerRealPid, uint32_t writerUid) {
  {
    std::lock_guard<std::mutex> hold(q.mutex);
    ++q.dropped;
  }
  if (QueueDropHook hook = g_dropHook.load()) hook(q.name, reason, writerRealPid, writerUid);
}

// Takes one datagram off the socket (waiting for it when `wait`), checks
// it, and appends an element to the list. `writersLivedAfterSend`: the
// caller polled the socket and then WriterEndsDescriptor in one poll and
// found the socket readable and the ends not (verified_writers.h), so the
// datagram at the head of the socket was sent while every remembered
// writer lived. The caller holds q.receiveMutex.
Received ReceiveOne(OwnedQueue& q, bool wait, bool writersLivedAfterSend = false) {
  uint8_t data[kWireSize + 1];
  ReceivedDatagram d;
  const DatagramStatus status = ReceiveDatagram(q.socket, data, sizeof data, wait, &d);
  if (status == DatagramStatus::kNothing) return Received::kNothing;
  if (status == DatagramStatus::kShutDown) return Received::kShutDown;
  auto drop = [&](QueueDropReason reason) {
    d.CloseDescriptors();
    ReportDrop(q, reason, d.writerRealPid, d.writerUid);
    return Received::kTaken;
  };

  if (status == DatagramStatus::kForeign) return drop(QueueDropReason::kForeignUser);
  const WireElement w = DecodeWire(data);
  if (status != DatagramStatus::kAccepted || d.size != kWireSize || w.magic != kWireMagic ||
      w.priority > kMaxPriority || d.DescriptorCount() > 1 ||
      (w.kind != kWireElement && w.kind != kWirePostSemaphore) || (d.DescriptorCount() == 0 && w.length != 0)) {
    return drop(QueueDropReason::kMalformed);
  }
  Pending p;
  if (d.DescriptorCount() == 1) {
    // From here on the descriptor is this function's to close (p.buffer.fd
    // once examined).
    const int fd = d.TakeDescriptor(0);
    if (!ExamineReceivedBuffer(fd, &p.buffer) || w.length > p.buffer.size || p.buffer.size > q.largestBuffer) {
      close(fd);
      return drop(QueueDropReason::kBadBuffer);
    }
  }
  ProcessId writer = 0;
  if (w.kind == kWireElement &&
      !VerifyWriter(w.writerPid, d.writerRealPid, d.sentAtNs, writersLivedAfterSend, &writer)) {
    if (p.buffer.fd >= 0) close(p.buffer.fd);
    return drop(QueueDropReason::kFalseWriter);
  }
  std::shared_ptr<EventState> semaphore;
  {
    std::lock_guard<std::mutex> hold(q.mutex);
    semaphore = q.semaphore;
    if (w.kind == kWireElement) {
      p.requestId = w.requestId;
      p.length = w.length;
      p.priority = w.priority;
      p.writerPid = writer;
      p.writerRealPid = d.writerRealPid;
      q.elements.push_back(p);
      p.buffer.fd = -1;  // the list has it now
    }
  }
  if (p.buffer.fd >= 0) close(p.buffer.fd);
  if (semaphore != nullptr) semaphore->Post();
  return Received::kTaken;
}

// Receives everything waiting on the socket into the list. The caller
// holds q.receiveMutex.
void ReceiveAll(OwnedQueue& q) {
  while (ReceiveOne(q, false) == Received::kTaken) {
  }
}

// Milliseconds left until `deadline` (-1: none, stays kWaitForever).
int64_t Left(int64_t deadline) {
  if (deadline < 0) return kWaitForever;
  const int64_t left = deadline - MonotonicMilliseconds();
  return left > 0 ? left : 0;
}

bool LockUntil(std::timed_mutex& mutex, int64_t deadline) {
  if (deadline < 0) {
    mutex.lock();
    return true;
  }
  return mutex.try_lock_for(std::chrono::milliseconds(Left(deadline)));
}

int PollFor(struct pollfd* fds, int count, int64_t deadline) {
  const int64_t left = Left(deadline);
  const int wait = left < 0 ? -1 : static_cast<int>(std::min<int64_t>(left, 0x7fffffff));
  int n;
  do {
    n = poll(fds, static_cast<nfds_t>(count), wait);
  } while (n < 0 && errno == EINTR);
  return n;
}

int OwnedQueue::WaitForPost(EventState& state, int64_t timeoutMs) {
  const int wakeFd = state.WakeDescriptor();
  if (wakeFd < 0) return kErrorInvalidHandle;
  const int64_t deadline = timeoutMs < 0 ? -1 : DeadlineAfter(timeoutMs);
  if (!LockUntil(receiveMutex, deadline)) return state.PostCount() > 0 ? kOk : kErrorSemTimeout;
  std::lock_guard<std::timed_mutex> receiving(receiveMutex, std::adopt_lock);
  // Arrivals post `state` on this thread, while it receives (no other
  // thread receives from the socket while this one holds receiveMutex).
  // Only posts made elsewhere need the wake descriptor, so this thread
  // counts as a poller only while it polls: an arrival costs a poll and a
  // receive, with no write to the descriptor and no wake-up for nothing.
  // The socket is polled before it is received from: a reader that comes
  // here has just found the queue empty.
  bool socketReady = false;
  bool writersLived = false;
  for (;;) {
    // One element at a time, so that the post ends the wait at once and
    // later elements stay on the socket, behind those in the list.
    while (socketReady && state.PostCount() == 0) {
      socketReady = ReceiveOne(*this, false, writersLived) == Received::kTaken;
      writersLived = false;  // vouches for the socket's head only
    }
    if (state.PostCount() > 0) return kOk;
    if (IsClosed()) return kErrorInvalidHandle;  // the caller waits the plain way
    if (Left(deadline) == 0) return kErrorSemTimeout;
    state.AddPoller();
    // A post made before the count above was missed by the poster's test
    // of the pollers; it is seen here.
    if (state.PostCount() > 0) {
      state.RemovePoller();
      return kOk;
    }
    // The writers' ends after the socket: the poll looks at them in this
    // order (see ReceiveOne).
    struct pollfd fds[3] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}, {WriterEndsDescriptor(), POLLIN, 0}};
    PollFor(fds, 3, deadline);
    state.RemovePoller();
    // A post that came after the poll ended may leave the descriptor
    // readable: the next poll then comes back at once, and this clears it.
    if (fds[1].revents != 0) state.ClearWake();
    socketReady = fds[0].revents != 0;
    writersLived = socketReady && fds[2].revents == 0;
  }
}

// Empties the socket into the list whenever a writer rings the bell, until
// the queue is shut down.
void Drain(OwnedQueue* q) {
  for (;;) {
    char ring[8];
    const ssize_t n = recv(q->bell, ring, sizeof ring, 0);
    if (n < 0 && errno == EINTR) continue;
    if (q->IsClosed()) return;
    if (n < 0) continue;
    std::lock_guard<std::timed_mutex> receiving(q->receiveMutex);
    ReceiveAll(*q);
  }
}

int MakeAddress(const std::string& path, struct sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return kErrorFilenameExceedRange;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return kOk;
}

// Queue names live in the runtime directory as three files: the socket,
// the bell, and the owner's lock file, which also tells openers the
// owner's ids.
int QueuePaths(const std::string& name, std::string* socketPath, std::string* bellPath, std::string* lockPath) {
  std::string stem;
  const int rc = RuntimeObjectPath(name, "", &stem);
  if (rc != kOk) return rc;
  *socketPath = stem + ".queue";
  *bellPath = stem + ".qbell";
  *lockPath = stem + ".qlock";
  return kOk;
}

// A datagram socket bound to `path` (a stale file of a dead owner is
// replaced).
int BindSocket(const std::string& path, int* fd) {
  struct sockaddr_un address;
  int rc = MakeAddress(path, &address);
  if (rc != kOk) return rc;
  unlink(path.c_str());
  *fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (*fd < 0) return ResultFromErrno(errno, kErrorOpenFailed);
  if (bind(*fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0)
    return ResultFromErrno(errno, kErrorOpenFailed);
  return kOk;
}

// A datagram socket connected to `path`: kErrorQueueNameNotExist when no
// live socket is bound there.
int ConnectSocket(const std::string& path, int* fd) {
  *fd = -1;
  struct sockaddr_un address;
  int rc = MakeAddress(path, &address);
  if (rc != kOk) return rc;
  const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return ResultFromErrno(errno, kErrorOpenFailed);
  // Only a live owner's socket accepts a connection: the kernel closed the
  // socket of a dead one, whose file reads as refused.
  if (connect(s, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
    const int err = errno;
    close(s);
    if (err == ENOENT || err == ECONNREFUSED) return kErrorQueueNameNotExist;
    return ResultFromErrno(err, kErrorOpenFailed);
  }
  *fd = s;
  return kOk;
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
  // Wakes the drain thread and every waiter, and refuses writers. The
  // descriptors themselves stay open until the last user of the queue
  // object lets go, so that no waiter uses a number reused for another file.
  shutdown(q->socket, SHUT_RDWR);
  shutdown(q->bell, SHUT_RDWR);
  if (q->drainThread.joinable()) q->drainThread.join();
  // The socket files go before the lock: the name's next owner finds no
  // file of ours to trip over.
  unlink(q->socketPath.c_str());
  unlink(q->bellPath.c_str());
  ReleaseLockFile(q->lockPath, q->lockFd);
  q->lockFd = -1;
  std::deque<Pending> left;
  {
    std::lock_guard<std::mutex> hold(q->mutex);
    left.swap(q->elements);
  }
  for (Pending& p : left)
    if (p.buffer.fd >= 0) close(p.buffer.fd);
}

// Rings the owner's bell: its drain thread then empties the socket.
void RingBell(QueueRef& ref) {
  std::lock_guard<std::mutex> hold(ref.bellMutex);
  if (ref.bell < 0 && ConnectSocket(ref.bellPath, &ref.bell) != kOk) return;
  const char ring = 1;
  // A full bell is ringing already.
  send(ref.bell, &ring, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
}

int SendWire(QueueRef& ref, const WireElement& w, int fd, RoomWait room) {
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
  const int64_t deadline = DeadlineAfter(kWriteRoomWaitMs);
  for (;;) {
    if (sendmsg(ref.socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(kWireSize)) return kOk;
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN) {
      // The owner's socket is full: its reader is busy. The drain thread
      // makes room once the bell rings. Wait for room, but not forever (an
      // owner that is stopped).
      RingBell(ref);
      if (room == RoomWait::kNoWait || Left(deadline) == 0) return kErrorQueueNoMemory;
      struct pollfd p = {ref.socket, POLLOUT, 0};
      PollFor(&p, 1, std::min(deadline, DeadlineAfter(100)));
      continue;
    }
    if (err == ECONNREFUSED || err == ENOTCONN || err == EPIPE || err == ECONNRESET) return kErrorQueueNameNotExist;
    if (err == ETOOMANYREFS || err == EMFILE || err == ENFILE) return kErrorTooManyOpenFiles;
    return ResultFromErrno(err, kErrorWriteFault);
  }
}

// Attaches `state` to `q`: arrivals post it, and its waits go through q.
void AttachLocked(const std::shared_ptr<OwnedQueue>& q, const std::shared_ptr<EventState>& state) {
  q->semaphore = state;
  if (state != nullptr) state->SetArrivalWaiter(q);
}

}  // namespace

int CreateQueue(const std::string& name, QueueHandle* handle, size_t largestBuffer) {
  *handle = kNoQueue;
  auto q = std::make_shared<OwnedQueue>();
  q->name = name;
  q->largestBuffer = largestBuffer;
  int rc = QueuePaths(name, &q->socketPath, &q->bellPath, &q->lockPath);
  if (rc != kOk) return rc;
  struct sockaddr_un address;
  if ((rc = MakeAddress(q->socketPath, &address)) != kOk || (rc = MakeAddress(q->bellPath, &address)) != kOk)
    return rc;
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
  if (rc != kOk && rc != kErrorSharingViolation && RecheckRuntimeDirectoryAfter(rc))
    rc = AcquireLockFile(q->lockPath, &q->lockFd);
  if (rc == kErrorSharingViolation) return kErrorQueueDuplicate;
  if (rc != kOk) return rc;

  auto fail = [&](int code) {
    unlink(q->socketPath.c_str());
    unlink(q->bellPath.c_str());
    ReleaseLockFile(q->lockPath, q->lockFd);
    q->lockFd = -1;
    return code;  // the descriptors go with q
  };
  // A lock file left by an owner that was killed still names that owner:
  // its ids go before the name is bound, or an opener that connects to the
  // new socket would take the dead owner for the living one.
  if (ftruncate(q->lockFd, 0) != 0) return fail(ResultFromErrno(errno, kErrorWriteFault));
  if ((rc = BindSocket(q->bellPath, &q->bell)) != kOk) return fail(rc);
  if ((rc = BindSocket(q->socketPath, &q->socket)) != kOk) return fail(rc);
  // The kernel's word on each writer: who it is, and when it sent (see
  // verified_writers.h).
  const int on = 1;
  if (setsockopt(q->socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      setsockopt(q->socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0)
    return fail(ResultFromErrno(errno, kErrorOpenFailed));

  // The owner's ids go into the lock file last: an opener that can connect
  // but finds them missing is early, and sees "does not exist" yet.
  const std::string owner = std::to_string(q->ownerPid) + " " + std::to_string(getpid()) + "\n";
  if (pwrite(q->lockFd, owner.data(), owner.size(), 0) != static_cast<ssize_t>(owner.size()))
    return fail(ResultFromErrno(errno, kErrorWriteFault));

  {
    std::lock_guard<std::mutex> attach(q->mutex);
    AttachLocked(q, FindPairedSemaphore(name));
  }
  try {
    q->drainThread = std::thread(Drain, q.get());
  } catch (...) {
    return fail(kErrorNotEnoughMemory);
  }
  registry.byPath[q->socketPath] = q;
  hold.unlock();

  auto ref = std::make_shared<QueueRef>();
  ref->owned = q;
  ref->ownerPid = q->ownerPid;
  ref->writerPid = q->ownerPid;
  ref->bellPath = q->bellPath;
  *handle = Queues().Add(std::move(ref));
  return kOk;
}

int OpenQueue(const std::string& name, QueueHandle* handle, ProcessId* ownerPid) {
  *handle = kNoQueue;
  if (ownerPid != nullptr) *ownerPid = 0;
  auto ref = std::make_shared<QueueRef>();
  std::string socketPath, lockPath;
  int rc = QueuePaths(name, &socketPath, &ref->bellPath, &lockPath);
  if (rc != kOk) return rc;
  // Writes to a queue of this process go through its socket as well: its
  // waiting reader listens there.
  rc = ConnectSocket(socketPath, &ref->socket);
  if (rc != kOk) return rc;
  if (!ReadOwner(lockPath, &ref->ownerPid)) return kErrorQueueNameNotExist;
  ref->writerPid = OwnProcessId();
  if (ownerPid != nullptr) *ownerPid = ref->ownerPid;
  *handle = Queues().Add(std::move(ref));
  return kOk;
}

int QueueHolderRealPid(const std::string& name, int32_t* realPid) {
  *realPid = 0;
  std::string socketPath, bellPath, lockPath;
  const int rc = QueuePaths(name, &socketPath, &bellPath, &lockPath);
  if (rc != kOk) return rc;
  const int found = LockFileHolder(lockPath, realPid);
  if (found == kErrorFileNotFound || (found == kErrorInvalidProcessId && !IsLockFileHeld(lockPath))) {
    return kErrorQueueNameNotExist;
  }
  return found;
}

int WriteQueue(QueueHandle handle, uint32_t requestId, uint32_t length, void* buffer, uint8_t priority,
               RoomWait room) {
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
  if (ref->owned != nullptr) {
    // The owner writes to its own queue through a socket of its own, made
    // on first use (a reader may be waiting on the queue's socket).
    if (ref->owned->IsClosed()) return kErrorQueueNameNotExist;
    std::lock_guard<std::mutex> hold(ref->bellMutex);
    if (ref->socket < 0) {
      const int rc = ConnectSocket(ref->owned->socketPath, &ref->socket);
      if (rc != kOk) return rc;
    }
  }
  WireElement w = {};
  w.magic = kWireMagic;
  w.requestId = requestId;
  w.length = length;
  w.writerPid = ref->writerPid;
  w.priority = priority;
  w.kind = kWireElement;
  return SendWire(*ref, w, fd, room);
}

// Takes what waits on the socket into the list. Another thread may be
// receiving: the drain thread lets go in a moment, and a reader blocked in
// recv proves the socket empty.
void CatchUp(OwnedQueue& q) {
  for (;;) {
    if (q.receiveMutex.try_lock_for(std::chrono::milliseconds(1))) {
      std::lock_guard<std::timed_mutex> receiving(q.receiveMutex, std::adopt_lock);
      ReceiveAll(q);
      return;
    }
    std::lock_guard<std::mutex> hold(q.mutex);
    if (q.readerBlocked || q.closed) return;
  }
}

// One read; *dropped tells that the element read had to be dropped (and
// the caller reads on).
static int ReadOnce(QueueHandle handle, QueueElement* element, int64_t waitMs, EventSemaphoreHandle semaphore,
             bool* dropped) {
  *element = QueueElement();
  *dropped = false;
  std::shared_ptr<QueueRef> ref = Queues().Get(handle);
  if (ref == nullptr) return kErrorQueueInvalidHandle;
  if (ref->owned == nullptr) return kErrorQueueNotOwned;
  OwnedQueue& q = *ref->owned;
  if (semaphore != kNoSemaphore) {
    std::shared_ptr<EventState> state = EventStateOfHandle(semaphore);
    if (state == nullptr) return kErrorInvalidHandle;
    std::lock_guard<std::mutex> hold(q.mutex);
    AttachLocked(ref->owned, state);
  }

  const int64_t deadline = waitMs < 0 ? -1 : DeadlineAfter(waitMs);
  auto takeFirst = [&q](Pending* p) {
    std::lock_guard<std::mutex> hold(q.mutex);
    if (q.elements.empty()) return false;
    *p = q.elements.front();
    q.elements.pop_front();
    return true;
  };
  Pending p;
  if (!takeFirst(&p)) {
    // Nothing in the list: receive from the socket.
    if (waitMs == 0) {
      CatchUp(q);
      if (!takeFirst(&p)) return q.IsClosed() ? kErrorQueueInvalidHandle : kErrorQueueEmpty;
    } else if (!LockUntil(q.receiveMutex, deadline)) {
      // Another thread kept receiving for the whole wait.
      if (!takeFirst(&p)) return q.IsClosed() ? kErrorQueueInvalidHandle : kErrorTimeout;
    } else {
      std::lock_guard<std::timed_mutex> receiving(q.receiveMutex, std::adopt_lock);
      for (;;) {
        if (takeFirst(&p)) break;
        if (q.IsClosed()) return kErrorQueueInvalidHandle;
        if (waitMs < 0) {
          {
            std::lock_guard<std::mutex> hold(q.mutex);
            q.readerBlocked = true;
          }
          ReceiveOne(q, true);  // blocks; shutting the queue down ends it
          std::lock_guard<std::mutex> hold(q.mutex);
          q.readerBlocked = false;
          continue;
        }
        // A timed wait: poll first (it returns at once when something is
        // there), then take it. The writers' ends are polled after the
        // socket (see ReceiveOne).
        struct pollfd fds[2] = {{q.socket, POLLIN, 0}, {WriterEndsDescriptor(), POLLIN, 0}};
        PollFor(fds, 2, deadline);
        const bool writersLived = fds[0].revents != 0 && fds[1].revents == 0;
        if (ReceiveOne(q, false, writersLived) == Received::kTaken) continue;
        if (Left(deadline) == 0) return kErrorTimeout;
      }
    }
  }

  element->requestId = p.requestId;
  element->length = p.length;
  element->priority = p.priority;
  element->writerPid = p.writerPid;
  element->writerRealPid = p.writerRealPid;
  if (p.buffer.fd >= 0) {
    const int rc = AdoptSharedBuffer(p.buffer, &element->buffer, &element->bufferSize);
    if (rc != kOk) {
      // The checks on arrival leave only a lack of memory here. It is the
      // element's fault as far as the reader is concerned: it is dropped
      // and the read goes on, so no writer can make reads fail.
      *element = QueueElement();
      ReportDrop(q, QueueDropReason::kBadBuffer, p.writerRealPid, static_cast<uint32_t>(geteuid()));
      *dropped = true;
    }
  }
  return kOk;
}

int ReadQueue(QueueHandle handle, QueueElement* element, int64_t waitMs, EventSemaphoreHandle semaphore) {
  const int64_t deadline = waitMs < 0 ? -1 : DeadlineAfter(waitMs);
  for (;;) {
    bool dropped = false;
    const int rc = ReadOnce(handle, element, waitMs < 0 ? waitMs : Left(deadline), semaphore, &dropped);
    if (!dropped) return rc;
  }
}

// The owned queue behind `handle`, with what waits on its socket taken into
// its list, for the owner's queries.
int CaughtUpOwnedQueue(QueueHandle handle, std::shared_ptr<OwnedQueue>* queue) {
  std::shared_ptr<QueueRef> ref = Queues().Get(handle);
  if (ref == nullptr) return kErrorQueueInvalidHandle;
  if (ref->owned == nullptr) return kErrorQueueNotOwned;
  CatchUp(*ref->owned);
  *queue = ref->owned;
  return kOk;
}

int QueryQueue(QueueHandle handle, uint32_t* count) {
  *count = 0;
  std::shared_ptr<OwnedQueue> q;
  if (int rc = CaughtUpOwnedQueue(handle, &q); rc != kOk) return rc;
  std::lock_guard<std::mutex> hold(q->mutex);
  *count = static_cast<uint32_t>(q->elements.size());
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
  if (ref->owned != nullptr) ShutDown(ref->owned);
  return kOk;
}

void SetQueueDropHook(QueueDropHook hook) { g_dropHook.store(hook); }

int QueryDroppedElements(QueueHandle handle, uint64_t* count) {
  *count = 0;
  std::shared_ptr<OwnedQueue> q;
  if (int rc = CaughtUpOwnedQueue(handle, &q); rc != kOk) return rc;
  std::lock_guard<std::mutex> hold(q->mutex);
  *count = q->dropped;
  return kOk;
}

int WatchForQueue(const std::string& name, DirectoryWatch* watch) {
  std::string socketPath, bellPath, lockPath;
  const int rc = QueuePaths(name, &socketPath, &bellPath, &lockPath);
  if (rc != kOk) return rc;
  // The owner writes its ids into the lock file last (see CreateQueue).
  return watch->WatchRuntimeDirectory(lockPath.substr(lockPath.rfind('/') + 1));
}

void PairWithOwnedQueue(const std::string& semaphoreName, const std::shared_ptr<EventState>& state) {
  const std::string prefix = kSemaphorePrefix;
  if (semaphoreName.compare(0, prefix.size(), prefix) != 0) return;
  std::string socketPath, bellPath, lockPath;
  if (QueuePaths(semaphoreName.substr(prefix.size()), &socketPath, &bellPath, &lockPath) != kOk) return;
  if (std::shared_ptr<OwnedQueue> q = FindOwned(socketPath)) {
    std::lock_guard<std::mutex> hold(q->mutex);
    AttachLocked(q, state);
  }
}

int PostThroughQueue(const std::string& semaphoreName) {
  const std::string prefix = kSemaphorePrefix;
  if (semaphoreName.compare(0, prefix.size(), prefix) != 0) return kErrorInvalidHandle;
  QueueHandle queue = kNoQueue;
  int rc = OpenQueue(semaphoreName.substr(prefix.size()), &queue, nullptr);
  if (rc != kOk) return kErrorInvalidHandle;
  std::shared_ptr<QueueRef> ref = Queues().Get(queue);
  WireElement w = {};
  w.magic = kWireMagic;
  w.writerPid = ref->writerPid;
  w.kind = kWirePostSemaphore;
  rc = SendWire(*ref, w, -1, RoomWait::kWait);
  CloseQueue(queue);
  return rc;
}

}  // namespace sys
