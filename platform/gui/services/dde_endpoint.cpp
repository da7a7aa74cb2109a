// The process's DDE endpoint: a Unix datagram socket in the runtime
// directory, the thread that reads it and watches partner processes for
// their end, partner handles, conversations and initiates in flight. The
// same socket carries the drag wire's datagrams (drag_wire.h), which go to
// the registered handler.
//
// Invariants:
// - Everything in `Endpoint` except the socket, the wake descriptor and the
//   thread is guarded by `mu`, which is never held while the tree lock is
//   taken or a window is called. The reader thread never waits for a window:
//   what must run on a window's thread is handed over with PostTask or
//   posted, so a busy or blocked window never stops the endpoint.
// - A datagram is believed only when the kernel says it comes from this
//   user and from the process that holds the process id it names.
// - A partner handle names one process instance (process id and kernel
//   pid): once that process ended, its handles stay dead even when a new
//   process takes the same id.
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gui/services/dde_internal.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"
#include "platform/system/datagram_receive.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace gui {
namespace {

constexpr size_t kMaxDatagram =
    std::max(kDdeWireHeaderSize + kDdeMaxBlockSize + 2 * (kDdeMaxNameLength + 2) + 64, kDragWireMaxSize);
constexpr int kSendTimeoutSeconds = 5;

using ProcessKey = std::pair<uint16_t, int32_t>;  // process id, kernel pid

struct Conversation {
  HWND local = 0;
  HWND partner = 0;
  bool terminate_sent = false;
  bool terminate_received = false;
};

struct PendingInitiate {
  std::shared_ptr<MessageQueue> waiter;
  std::set<uint16_t> waiting;  // processes that have not said done
};

// One opening of the socket, read by its own thread.
struct Socket {
  int fd = -1;
  int wake_fd = -1;
  std::string path;
  std::thread reader;
  std::atomic<bool> stop{false};

  void Wake() const {
    const uint64_t one = 1;
    if (wake_fd >= 0) (void)!::write(wake_fd, &one, sizeof(one));
  }
  // Stops the reader (never called with the endpoint's lock held: the
  // reader takes it) and removes the socket.
  ~Socket() {
    stop = true;
    Wake();
    if (reader.joinable()) reader.join();
    if (fd >= 0) ::close(fd);
    if (wake_fd >= 0) ::close(wake_fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

struct Endpoint {
  std::mutex mu;
  bool attempted = false;
  std::string dir;  // the runtime directory chosen when it was opened
  std::unique_ptr<Socket> socket;
  int fd = -1;  // socket->fd, or -1
  uint16_t pid = 0;
  uint64_t dropped = 0;

  std::map<std::tuple<uint16_t, int32_t, HWND>, HWND> partner_by_remote;
  std::map<HWND, DdePartner> partners;
  std::map<uint16_t, int32_t> known_real_pid;  // senders already checked
  std::vector<Conversation> conversations;
  std::map<ProcessKey, sys::ProcessWatch> watches;
  std::map<uint32_t, PendingInitiate> initiates;
  uint32_t next_serial = 1;
  DragDatagramHandler drag_handler = nullptr;

  // The reader stops before the tables it uses go.
  ~Endpoint() { socket.reset(); }

  void Wake() const {
    if (socket) socket->Wake();
  }
};

Endpoint& TheEndpoint() {
  static Endpoint endpoint;  // destroyed at exit: the thread stops, the socket goes
  return endpoint;
}

bool SocketPath(uint16_t pid, std::string* path) {
  return sys::RuntimeObjectPath("\\DDE\\" + std::to_string(pid), ".sock", path) == sys::kOk;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// ---- the reader thread's work (no lock held unless said) ----

void HandleDeath(Endpoint& e, ProcessKey key) {
  std::vector<Conversation> ended;
  {
    std::lock_guard<std::mutex> lk(e.mu);
    e.watches.erase(key);
    for (auto it = e.conversations.begin(); it != e.conversations.end();) {
      auto found = e.partners.find(it->partner);
      if (found != e.partners.end() && found->second.pid == key.first && found->second.real_pid == key.second) {
        ended.push_back(*it);
        it = e.conversations.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [h, p] : e.partners) {
      if (p.pid == key.first && p.real_pid == key.second) p.dead = true;
    }
    for (auto& [serial, pending] : e.initiates) {
      if (pending.waiting.erase(key.first)) pending.waiter->Wake();
    }
    e.known_real_pid.erase(key.first);
  }
  for (const Conversation& c : ended) {
    if (!c.terminate_received) WinPostMsg(c.local, WM_DDE_TERMINATE, MPFROMHWND(c.partner), MPVOID);
  }
}

void SendDone(uint16_t to_pid, int32_t to_real_pid, uint32_t serial) {
  DdeWireMessage done;
  done.header.kind = static_cast<uint16_t>(DdeWireKind::kInitiateDone);
  done.header.serial = serial;
  SendDdeDatagram(to_pid, to_real_pid, done);
}

void HandleMessage(Endpoint& e, const DdeWireMessage& m, int32_t sender_real_pid) {
  const uint16_t sender = m.header.sender;
  switch (static_cast<DdeWireKind>(m.header.kind)) {
    case DdeWireKind::kInitiate: {
      const HWND client = PartnerHandleFor(sender, sender_real_pid, m.header.from);
      const std::vector<HWND> targets = DdeInitiateTargets(0);
      const uint32_t serial = m.header.serial;
      const DdeInitiatePayload payload = m.initiate;
      auto task = [targets, client, payload, sender, sender_real_pid, serial] {
        for (HWND t : targets) {
          if (WinIsWindow(0, t)) SendDdeInitiateMessage(t, WM_DDE_INITIATE, client, payload);
        }
        SendDone(sender, sender_real_pid, serial);
      };
      if (targets.empty() || !PostTask(targets.front(), task)) SendDone(sender, sender_real_pid, serial);
      return;
    }
    case DdeWireKind::kInitiateAck: {
      const HWND client = static_cast<HWND>(m.header.to);
      if (!WinIsWindow(0, client)) {
        CountDroppedDdeMessage();
        return;
      }
      const HWND server = PartnerHandleFor(sender, sender_real_pid, m.header.from);
      NoteConversation(client, server);
      const DdeInitiatePayload payload = m.initiate;
      PostTask(client, [client, server, payload] {
        SendDdeInitiateMessage(client, WM_DDE_INITIATEACK, server, payload);
      });
      return;
    }
    case DdeWireKind::kInitiateDone: {
      std::lock_guard<std::mutex> lk(e.mu);
      auto it = e.initiates.find(m.header.serial);
      if (it != e.initiates.end() && it->second.waiting.erase(sender)) it->second.waiter->Wake();
      return;
    }
    case DdeWireKind::kPost: {
      const HWND to = static_cast<HWND>(m.header.to);
      const ULONG msg = m.header.msg;
      if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST || msg == WM_DDE_INITIATE || msg == WM_DDE_INITIATEACK ||
          (!m.block.empty() && !IsValidDdeBlock(m.block.data(), m.block.size())) || !WinIsWindow(0, to)) {
        CountDroppedDdeMessage();
        return;
      }
      const HWND from = PartnerHandleFor(sender, sender_real_pid, m.header.from);
      if (msg == WM_DDE_TERMINATE) NoteTerminateReceived(to, from);
      if (!PostDdeCopy(to, msg, from, m.block)) CountDroppedDdeMessage();
      return;
    }
    case DdeWireKind::kActivate: {
      // Only a partner in a conversation may bring a window forward.
      const HWND to = static_cast<HWND>(m.header.to);
      if (!WinIsWindow(0, to) || !InConversationWith(to, sender)) {
        CountDroppedDdeMessage();
        return;
      }
      PostTask(to, [to] { WinSetActiveWindow(HWND_DESKTOP, to); });
      return;
    }
  }
}

// The kernel's word on the sender (its real pid; the receive has checked
// that it is of this user), checked against the process id the datagram
// names.
bool BelievableSender(Endpoint& e, uint16_t sender, int32_t real_pid) {
  if (sender == 0) return false;
  {
    std::lock_guard<std::mutex> lk(e.mu);
    auto it = e.known_real_pid.find(sender);
    if (it != e.known_real_pid.end() && it->second == real_pid) return true;
  }
  if (!IsLiveEndpointInstance(sender, real_pid)) return false;
  std::lock_guard<std::mutex> lk(e.mu);
  e.known_real_pid[sender] = real_pid;
  return true;
}

// Reads every datagram waiting. What the receive does not accept (no
// credentials, another user, cut short) is dropped and counted.
// Descriptors are never part of a message: whatever came along is closed
// with `d`.
void ReadDatagrams(Endpoint& e, int fd, std::string& buffer) {
  for (;;) {
    sys::ReceivedDatagram d;
    const sys::DatagramStatus status = sys::ReceiveDatagram(fd, buffer.data(), buffer.size(), false, &d);
    if (status == sys::DatagramStatus::kNothing || status == sys::DatagramStatus::kShutDown) return;
    std::string bytes(buffer.data(), status == sys::DatagramStatus::kAccepted ? d.size : 0);
    if (status == sys::DatagramStatus::kAccepted && IsDragWire(bytes)) {
      DragDatagramHandler handler;
      {
        std::lock_guard<std::mutex> lk(e.mu);
        handler = e.drag_handler;
      }
      DragWireMessage message;
      if (!handler || !DecodeDragWire(bytes, &message) || !BelievableSender(e, message.sender, d.writerRealPid)) {
        CountDroppedDdeMessage();
        continue;
      }
      handler(message, d.writerRealPid);
      continue;
    }
    DdeWireMessage m;
    if (status != sys::DatagramStatus::kAccepted || !DecodeDdeWire(bytes, &m)) {
      CountDroppedDdeMessage();
      continue;
    }
    if (!BelievableSender(e, m.header.sender, d.writerRealPid)) {
      CountDroppedDdeMessage();
      continue;
    }
    HandleMessage(e, m, d.writerRealPid);
  }
}

void ReaderLoop(Endpoint* e, Socket* socket) {
  std::string buffer(kMaxDatagram, '\0');
  while (!socket->stop) {
    std::vector<pollfd> fds = {{socket->fd, POLLIN, 0}, {socket->wake_fd, POLLIN, 0}};
    std::vector<ProcessKey> keys;
    {
      std::lock_guard<std::mutex> lk(e->mu);
      for (auto& [key, watch] : e->watches) {
        fds.push_back({watch.PollHandle(), POLLIN, 0});
        keys.push_back(key);
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) {
      uint64_t v;
      (void)!::read(socket->wake_fd, &v, sizeof(v));
    }
    if (socket->stop) return;
    if (fds[0].revents) ReadDatagrams(*e, socket->fd, buffer);
    for (size_t i = 0; i < keys.size(); ++i) {
      if (fds[2 + i].revents) HandleDeath(*e, keys[i]);
    }
  }
}

// Starts watching a partner's process (lock held).
void WatchLocked(Endpoint& e, const DdePartner& p, std::vector<ProcessKey>* already_dead) {
  const ProcessKey key{p.pid, p.real_pid};
  if (e.watches.count(key)) return;
  sys::ProcessWatch watch;
  if (watch.WatchRealPid(p.real_pid) != sys::kOk || !IsLiveEndpointInstance(p.pid, p.real_pid)) {
    already_dead->push_back(key);
    return;
  }
  e.watches.emplace(key, std::move(watch));
  e.Wake();
}

}  // namespace

void StartDdeEndpoint() {
  Endpoint& e = TheEndpoint();
  const std::string choice = sys::RuntimeDirectoryChoice();
  std::unique_ptr<Socket> old;
  {
    std::lock_guard<std::mutex> lk(e.mu);
    if (e.attempted && e.dir == choice) return;
    // First use, or the runtime directory changed (as between tests): what
    // belonged to the old directory ends.
    e.attempted = true;
    e.dir = choice;
    old = std::move(e.socket);
    e.fd = -1;
    e.pid = 0;
  }
  old.reset();  // its reader has stopped polling the watches when this returns
  {
    std::lock_guard<std::mutex> lk(e.mu);
    e.conversations.clear();
    e.watches.clear();
    e.known_real_pid.clear();
    for (auto& [handle, partner] : e.partners) partner.dead = true;  // in the old directory
  }
  std::string dir, path;
  const uint16_t pid = sys::OwnProcessId();
  if (pid == 0 || sys::GetRuntimeDirectory(&dir) != sys::kOk || !SocketPath(pid, &path)) return;
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) return;
  auto socket = std::make_unique<Socket>();
  socket->fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  socket->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (socket->fd < 0 || socket->wake_fd < 0) return;
  // The id is ours alone: a socket file under it is left from a dead process.
  ::unlink(path.c_str());
  const int on = 1;
  const int buffer_size = static_cast<int>(4 * kMaxDatagram);
  const timeval send_timeout{kSendTimeoutSeconds, 0};
  if (::bind(socket->fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return;
  socket->path = path;
  if (::chmod(path.c_str(), 0600) != 0 || ::setsockopt(socket->fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0) {
    return;
  }
  ::setsockopt(socket->fd, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof(buffer_size));
  ::setsockopt(socket->fd, SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof(buffer_size));
  ::setsockopt(socket->fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof(send_timeout));
  socket->reader = std::thread(ReaderLoop, &e, socket.get());
  std::lock_guard<std::mutex> lk(e.mu);
  e.fd = socket->fd;
  e.pid = pid;
  e.socket = std::move(socket);
}

bool IsLiveEndpointInstance(uint16_t pid, int32_t real_pid) {
  int32_t now = 0;
  return sys::RealPidOfProcessId(pid, &now) == sys::kOk && now == real_pid;
}

uint16_t DdeEndpointProcessId() {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  return e.fd >= 0 ? e.pid : 0;
}

std::vector<DdeEndpointAddress> OtherDdeEndpoints() {
  std::vector<DdeEndpointAddress> out;
  const uint16_t own = DdeEndpointProcessId();
  std::string dir;
  if (own == 0 || sys::GetRuntimeDirectory(&dir) != sys::kOk) return out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* entry = ::readdir(d)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, "DDE.", 4) != 0) continue;
    unsigned long n = 0;
    const char* p = name + 4;
    if (*p < '0' || *p > '9') continue;
    while (*p >= '0' && *p <= '9' && n <= 65535) n = n * 10 + static_cast<unsigned long>(*p++ - '0');
    if (std::strcmp(p, ".sock") != 0 || n == 0 || n > 65535 || n == own) continue;
    int32_t real_pid = 0;
    if (sys::RealPidOfProcessId(static_cast<uint16_t>(n), &real_pid) != sys::kOk) continue;
    out.push_back(DdeEndpointAddress{static_cast<uint16_t>(n), real_pid});
  }
  ::closedir(d);
  return out;
}

bool SendDdeDatagram(uint16_t pid, int32_t real_pid, const DdeWireMessage& message) {
  DdeWireMessage m = message;
  m.header.sender = DdeEndpointProcessId();
  return SendEndpointBytes(pid, real_pid, EncodeDdeWire(m));
}

void SetDragDatagramHandler(DragDatagramHandler handler) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  e.drag_handler = handler;
}

bool SendEndpointBytes(uint16_t pid, int32_t real_pid, const std::string& bytes) {
  Endpoint& e = TheEndpoint();
  int fd;
  {
    std::lock_guard<std::mutex> lk(e.mu);
    fd = e.fd;
  }
  std::string path;
  sockaddr_un addr;
  if (fd < 0 || !SocketPath(pid, &path) || !FillAddress(path, &addr)) return false;
  if (real_pid != 0 && !IsLiveEndpointInstance(pid, real_pid)) return false;
  if (bytes.empty() || bytes.size() > kMaxDatagram) return false;
  for (;;) {
    const ssize_t n = ::sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                               sizeof(addr));
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(bytes.size());
  }
}

HWND PartnerHandleFor(uint16_t pid, int32_t real_pid, HWND remote) {
  Endpoint& e = TheEndpoint();
  const auto key = std::make_tuple(pid, real_pid, remote);
  {
    std::lock_guard<std::mutex> lk(e.mu);
    auto it = e.partner_by_remote.find(key);
    if (it != e.partner_by_remote.end()) return it->second;
  }
  // A number no window of this process will ever have.
  HWND handle;
  {
    TreeGuard g;
    handle = NewWindowHandle();
  }
  std::lock_guard<std::mutex> lk(e.mu);
  auto it = e.partner_by_remote.find(key);
  if (it != e.partner_by_remote.end()) return it->second;
  e.partner_by_remote[key] = handle;
  e.partners[handle] = DdePartner{pid, real_pid, remote, false};
  return handle;
}

bool LookupPartner(HWND handle, DdePartner* partner) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  auto it = e.partners.find(handle);
  if (it == e.partners.end()) return false;
  *partner = it->second;
  return true;
}

bool IsDdePartnerHandle(HWND hwnd) {
  DdePartner p;
  return LookupPartner(hwnd, &p);
}

uint32_t BeginInitiate(const std::shared_ptr<MessageQueue>& waiter) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  const uint32_t serial = e.next_serial++;
  e.initiates[serial].waiter = waiter;
  return serial;
}

void ExpectInitiateDone(uint32_t serial, uint16_t pid) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  auto it = e.initiates.find(serial);
  if (it != e.initiates.end()) it->second.waiting.insert(pid);
}

void ForgetInitiateDone(uint32_t serial, uint16_t pid) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  auto it = e.initiates.find(serial);
  if (it != e.initiates.end()) it->second.waiting.erase(pid);
}

bool InitiateComplete(uint32_t serial) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  auto it = e.initiates.find(serial);
  return it == e.initiates.end() || it->second.waiting.empty();
}

void EndInitiate(uint32_t serial) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  e.initiates.erase(serial);
}

void NoteConversation(HWND local, HWND partner) {
  Endpoint& e = TheEndpoint();
  // Conversations of windows that are gone end here (looked up without the
  // endpoint's lock: the tree lock is never taken under it).
  std::vector<HWND> locals;
  {
    std::lock_guard<std::mutex> lk(e.mu);
    for (const Conversation& c : e.conversations) locals.push_back(c.local);
  }
  std::set<HWND> gone;
  for (HWND h : locals) {
    if (!WinIsWindow(0, h)) gone.insert(h);
  }
  std::vector<ProcessKey> dead;
  {
    std::lock_guard<std::mutex> lk(e.mu);
    auto p = e.partners.find(partner);
    if (p == e.partners.end()) return;
    for (auto it = e.conversations.begin(); it != e.conversations.end();) {
      it = gone.count(it->local) ? e.conversations.erase(it) : it + 1;
    }
    bool found = false;
    for (Conversation& c : e.conversations) {
      if (c.local == local && c.partner == partner) {
        c.terminate_sent = c.terminate_received = false;
        found = true;
      }
    }
    if (!found) e.conversations.push_back(Conversation{local, partner, false, false});
    WatchLocked(e, p->second, &dead);
  }
  for (const ProcessKey& key : dead) HandleDeath(e, key);
}

namespace {

void NoteTerminate(HWND local, HWND partner, bool sent) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  for (auto it = e.conversations.begin(); it != e.conversations.end(); ++it) {
    if (it->local != local || it->partner != partner) continue;
    (sent ? it->terminate_sent : it->terminate_received) = true;
    if (it->terminate_sent && it->terminate_received) e.conversations.erase(it);
    return;
  }
}

}  // namespace

void NoteTerminateSent(HWND local, HWND partner) { NoteTerminate(local, partner, true); }

bool InConversationWith(HWND local, uint16_t pid) {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  for (const Conversation& c : e.conversations) {
    if (c.local != local) continue;
    auto p = e.partners.find(c.partner);
    if (p != e.partners.end() && p->second.pid == pid && !p->second.dead) return true;
  }
  return false;
}
void NoteTerminateReceived(HWND local, HWND partner) { NoteTerminate(local, partner, false); }

void CountDroppedDdeMessage() {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  ++e.dropped;
}

uint64_t DroppedDdeMessageCount() {
  Endpoint& e = TheEndpoint();
  std::lock_guard<std::mutex> lk(e.mu);
  return e.dropped;
}

}  // namespace gui
