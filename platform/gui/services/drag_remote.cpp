// Drags between processes: the source's side of a modal drag over another
// process's surface, and the target's side that turns the datagrams into an
// incoming drag for its windows.
//
// Invariants:
// - The source's waits and its table of conversations to be ended are
//   guarded by `SourceState::mu`; the endpoint's reader thread only records
//   an answer there and wakes the waiting queue, or posts a task.
// - Everything of the target's side (the incoming remote drag, the
//   stand-in windows) lives on the window thread of the surfaces: the reader
//   thread hands each datagram over with PostTask.
// - A stand-in window stands for one window of one process instance; it
//   goes when the drag it was made for leaves, or when every item it stands
//   for had its conversation ended.
#include "platform/gui/services/drag_remote.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gui/core/hooks.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/system_classes.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/services/dde_internal.h"
#include "platform/gui/services/drag_external.h"
#include "platform/gui/services/drag_internal.h"
#include "platform/gui/services/drag_wire.h"

namespace gui {
namespace {

constexpr char kStandInClass[] = "Gui.DragStandIn";
constexpr ULONG kDestroyStandIn = WM_USER + 1;

bool SameInstance(const SurfaceTag& a, uint16_t pid, int32_t real_pid) {
  return a.pid == pid && a.real_pid == real_pid;
}

bool SendDrag(uint16_t pid, int32_t real_pid, DragWireMessage m) {
  m.sender = DdeEndpointProcessId();
  if (m.sender == 0) return false;
  const std::string bytes = EncodeDragWire(m);
  return !bytes.empty() && SendEndpointBytes(pid, real_pid, bytes);
}

// ---- the source's side ----

// An item of a drag that went to another process, whose conversation that
// process is to end.
struct Ending {
  uint16_t pid = 0;
  int32_t real_pid = 0;
  uint32_t window = 0;
  uint32_t id = 0;
};

struct SourceState {
  std::mutex mu;
  uint32_t next_drag = 1;
  // The answer awaited (drag 0: none).
  uint32_t drag = 0;
  uint32_t sequence = 0;
  uint16_t kind = 0;
  SurfaceTag from;
  bool arrived = false;
  DragWireMessage answer;
  std::shared_ptr<MessageQueue> waiter;
  std::vector<Ending> endings;
};

SourceState& Source() {
  static auto* s = new SourceState;
  return *s;
}

// Sends `m` to `to` and waits for its answer of kind `answer_kind`.
bool Ask(const SurfaceTag& to, const DragWireMessage& m, DragWireKind answer_kind, DragWireMessage* answer) {
  const std::shared_ptr<MessageQueue> q = CurrentQueue();
  if (!q) return false;
  SourceState& s = Source();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.drag = m.drag;
    s.sequence = m.sequence;
    s.kind = static_cast<uint16_t>(answer_kind);
    s.from = to;
    s.arrived = false;
    s.waiter = q;
  }
  const auto arrived = [&s] {
    std::lock_guard<std::mutex> lk(s.mu);
    return s.arrived;
  };
  // No deadline while the target lives (drag_remote.h).
  bool ok = SendDrag(to.pid, to.real_pid, m);
  while (ok && !WaitServingSends(q, kRemoteDragLivenessMs, arrived)) ok = IsLiveEndpointInstance(to.pid, to.real_pid);
  std::lock_guard<std::mutex> lk(s.mu);
  ok = ok && s.arrived;
  if (ok) *answer = s.answer;
  s.drag = 0;
  s.waiter.reset();
  return ok;
}

bool FillItems(PDRAGINFO info, DragWireMessage* m) {
  if (!IsUsableDragInfo(info)) return false;
  const ULONG count = DrgQueryDragitemCount(info);
  if (count == 0 || count > kDragWireMaxItems) return false;
  m->source_window = info->hwndSource;
  for (ULONG i = 0; i < count; ++i) {
    const DRAGITEM* item = DrgQueryDragitemPtr(info, i);
    if (!item) return false;
    DragWireItem w;
    w.window = item->hwndItem;
    w.id = item->ulItemID;
    StringOfHandle(item->hstrType, &w.type);
    StringOfHandle(item->hstrRMF, &w.rmf);
    StringOfHandle(item->hstrContainerName, &w.container);
    StringOfHandle(item->hstrSourceName, &w.source_name);
    StringOfHandle(item->hstrTargetName, &w.target_name);
    w.cx_offset = item->cxOffset;
    w.cy_offset = item->cyOffset;
    w.control = item->fsControl;
    w.supported = item->fsSupportedOps;
    m->items.push_back(std::move(w));
  }
  return true;
}

void SourceAnswer(const DragWireMessage& m, int32_t real_pid) {
  SourceState& s = Source();
  std::lock_guard<std::mutex> lk(s.mu);
  if (s.drag == 0 || m.drag != s.drag || m.sequence != s.sequence || m.kind != s.kind ||
      !SameInstance(s.from, m.sender, real_pid)) {
    return;  // late, or not the one awaited
  }
  s.answer = m;
  s.arrived = true;
  if (s.waiter) s.waiter->Wake();
}

void SourceEndConversation(const DragWireMessage& m, int32_t real_pid) {
  SourceState& s = Source();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.endings.begin();
    while (it != s.endings.end() &&
           !(it->pid == m.sender && it->real_pid == real_pid && it->window == m.window && it->id == m.value)) {
      ++it;
    }
    if (it == s.endings.end()) {
      CountDroppedDdeMessage();
      return;
    }
    s.endings.erase(it);
  }
  const HWND window = m.window;
  const ULONG id = m.value;
  const USHORT flags = m.flags & (DMFL_TARGETSUCCESSFUL | DMFL_TARGETFAIL);
  PostTask(window, [window, id, flags] { WinSendMsg(window, DM_ENDCONVERSATION, MPFROMLONG(id), MPFROMSHORT(flags)); });
}

// ---- the target's side (window thread) ----

struct StandIn {
  uint16_t pid = 0;
  int32_t real_pid = 0;
  uint32_t remote = 0;
  int ends_due = 0;
};

// The remote drag over this process's windows (pid 0: none) and the
// stand-ins made for it.
struct IncomingRemote {
  uint16_t pid = 0;
  int32_t real_pid = 0;
  uint32_t drag = 0;
  std::map<uint32_t, HWND> stand_ins;  // by the source's window
  std::vector<uint32_t> item_windows;  // the source's window of each item
};

struct TargetState {
  IncomingRemote incoming;
  std::map<HWND, StandIn> stand_ins;
};

TargetState& Target() {
  static auto* t = new TargetState;
  return *t;
}

HWND StandInFor(TargetState& t, uint32_t remote) {
  if (remote == 0) return 0;
  auto it = t.incoming.stand_ins.find(remote);
  if (it != t.incoming.stand_ins.end()) return it->second;
  const HWND w = WinCreateWindow(HWND_OBJECT, kStandInClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr, nullptr);
  if (!w) return 0;
  t.stand_ins[w] = StandIn{t.incoming.pid, t.incoming.real_pid, remote, 0};
  t.incoming.stand_ins[remote] = w;
  return w;
}

void DestroyStandIn(TargetState& t, HWND w) {
  t.stand_ins.erase(w);
  if (WinIsWindow(0, w)) WinDestroyWindow(w);
}

// Forgets the incoming remote drag; its stand-ins go unless an item they
// stand for still waits for the end of its conversation.
void ForgetIncoming(TargetState& t) {
  for (const auto& [remote, w] : t.incoming.stand_ins) {
    auto it = t.stand_ins.find(w);
    if (it == t.stand_ins.end() || it->second.ends_due <= 0) DestroyStandIn(t, w);
  }
  t.incoming = IncomingRemote();
}

PDRAGINFO MakeRemoteInfo(TargetState& t, const DragWireMessage& m) {
  PDRAGINFO info = DrgAllocDraginfo(static_cast<ULONG>(m.items.size()));
  if (!info) return nullptr;
  for (size_t i = 0; i < m.items.size(); ++i) {
    const DragWireItem& w = m.items[i];
    DRAGITEM item{};
    item.hwndItem = StandInFor(t, w.window);
    item.ulItemID = w.id;
    item.hstrType = DrgAddStrHandle(w.type.c_str());
    item.hstrRMF = DrgAddStrHandle(w.rmf.c_str());
    item.hstrContainerName = DrgAddStrHandle(w.container.c_str());
    item.hstrSourceName = w.source_name.empty() ? 0 : DrgAddStrHandle(w.source_name.c_str());
    item.hstrTargetName = DrgAddStrHandle(w.target_name.c_str());
    item.cxOffset = w.cx_offset;
    item.cyOffset = w.cy_offset;
    item.fsControl = w.control;
    item.fsSupportedOps = w.supported;
    DrgSetDragitem(info, &item, sizeof(item), static_cast<ULONG>(i));
  }
  return info;
}

std::string IdentityOf(uint16_t pid, int32_t real_pid, uint32_t drag) {
  return "remote:" + std::to_string(pid) + ":" + std::to_string(real_pid) + ":" + std::to_string(drag);
}

bool IsIncoming(const TargetState& t, const DragWireMessage& m, int32_t real_pid) {
  return t.incoming.pid == m.sender && t.incoming.real_pid == real_pid && t.incoming.drag == m.drag;
}

// Answers an Over with the target's indicator (low word) and operation
// (high word).
void SendStatus(const DragWireMessage& m, int32_t real_pid, ULONG answer) {
  DragWireMessage reply;
  reply.kind = static_cast<uint16_t>(DragWireKind::kStatus);
  reply.drag = m.drag;
  reply.sequence = m.sequence;
  reply.indicator = LOUSHORT(answer);
  reply.operation = HIUSHORT(answer);
  SendDrag(m.sender, real_pid, reply);
}

void TargetOver(const DragWireMessage& m, int32_t real_pid) {
  TargetState& t = Target();
  if (t.incoming.pid != 0 && !IsIncoming(t, m, real_pid)) {
    // Another drag: the one before ended without telling us.
    IncomingDragLeave();
    ForgetIncoming(t);
  }
  if (t.incoming.pid == 0) t.incoming = IncomingRemote{m.sender, real_pid, m.drag, {}, {}};
  t.incoming.item_windows.clear();
  for (const DragWireItem& item : m.items) t.incoming.item_windows.push_back(item.window);
  IncomingDrag drag;
  drag.identity = IdentityOf(m.sender, real_pid, m.drag);
  drag.source = StandInFor(t, m.source_window);
  drag.make = [&t, &m] { return MakeRemoteInfo(t, m); };
  SendStatus(m, real_pid, IncomingDragOver(drag, POINTL{m.x, m.y}, m.operation));
}

void TargetLeave(const DragWireMessage& m, int32_t real_pid) {
  TargetState& t = Target();
  if (!IsIncoming(t, m, real_pid)) return;
  IncomingDragLeave();
  ForgetIncoming(t);
}

void SendDropped(const DragWireMessage& m, int32_t real_pid, HWND taken) {
  DragWireMessage reply;
  reply.kind = static_cast<uint16_t>(DragWireKind::kDropped);
  reply.drag = m.drag;
  reply.sequence = m.sequence;
  reply.window = taken;
  SendDrag(m.sender, real_pid, reply);
}

void TargetDrop(const DragWireMessage& m, int32_t real_pid) {
  TargetState& t = Target();
  if (!IsIncoming(t, m, real_pid)) {
    SendDropped(m, real_pid, 0);
    return;
  }
  const HWND taken = IncomingDrop(POINTL{m.x, m.y}, m.operation);
  if (taken) {
    // Each item's stand-in waits for the end of that item's conversation
    // (which may have come already, from within DM_DROP).
    for (uint32_t remote : t.incoming.item_windows) {
      auto w = t.incoming.stand_ins.find(remote);
      if (w == t.incoming.stand_ins.end()) continue;
      auto it = t.stand_ins.find(w->second);
      if (it != t.stand_ins.end()) ++it->second.ends_due;
    }
  }
  SendDropped(m, real_pid, taken);
  ForgetIncoming(t);
}

void TargetHelp(const DragWireMessage& m, int32_t real_pid) {
  TargetState& t = Target();
  if (!IsIncoming(t, m, real_pid)) return;
  IncomingDropHelp();
  ForgetIncoming(t);
}

MRESULT StandInProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case DM_ENDCONVERSATION: {
      TargetState& t = Target();
      auto it = t.stand_ins.find(hwnd);
      if (it == t.stand_ins.end()) return 0;
      DragWireMessage m;
      m.kind = static_cast<uint16_t>(DragWireKind::kEndConversation);
      m.window = it->second.remote;
      m.value = LONGFROMMP(mp1);
      m.flags = SHORT1FROMMP(mp2);
      SendDrag(it->second.pid, it->second.real_pid, m);
      bool in_use = false;  // by the drag still over this process
      for (const auto& [remote, w] : t.incoming.stand_ins) in_use |= w == hwnd;
      if (--it->second.ends_due <= 0 && !in_use) WinPostMsg(hwnd, kDestroyStandIn, MPVOID, MPVOID);
      return 0;
    }
    case kDestroyStandIn:
      DestroyStandIn(Target(), hwnd);
      return 0;
    case DM_DISCARDOBJECT:
    case DM_PRINTOBJECT:
      return MRFROMLONG(DRR_ABORT);
    case DM_RENDERPREPARE:
    case DM_RENDER:
      return MRFROMLONG(FALSE);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// A step of the target's side handed to the window thread. The source
// waits for the answer to an Over or a Drop for as long as this process
// lives, so a step that never runs (no such surface, or the window thread
// ended first) still answers: the drag cannot go on here, nothing was
// taken.
struct PendingStep {
  PendingStep(const DragWireMessage& message, int32_t sender_real_pid) : m(message), real_pid(sender_real_pid) {}
  ~PendingStep() {
    if (ran) return;
    if (m.kind == static_cast<uint16_t>(DragWireKind::kOver)) {
      SendStatus(m, real_pid, MAKELONG(DOR_NEVERDROP, 0));
    } else if (m.kind == static_cast<uint16_t>(DragWireKind::kDrop)) {
      SendDropped(m, real_pid, 0);
    }
  }
  PendingStep(const PendingStep&) = delete;
  PendingStep& operator=(const PendingStep&) = delete;

  const DragWireMessage m;
  const int32_t real_pid;
  bool ran = false;  // set on the window thread, read when the last copy goes
};

// The endpoint's reader thread: answers go to the waiting source, the
// rest to the window thread of the surface named.
void HandleDragDatagram(const DragWireMessage& m, int32_t real_pid) {
  switch (static_cast<DragWireKind>(m.kind)) {
    case DragWireKind::kStatus:
    case DragWireKind::kDropped:
      SourceAnswer(m, real_pid);
      return;
    case DragWireKind::kEndConversation:
      SourceEndConversation(m, real_pid);
      return;
    case DragWireKind::kOver:
    case DragWireKind::kLeave:
    case DragWireKind::kDrop:
    case DragWireKind::kHelp:
      break;
  }
  void (*step)(const DragWireMessage&, int32_t) = nullptr;
  switch (static_cast<DragWireKind>(m.kind)) {
    case DragWireKind::kOver:
      step = &TargetOver;
      break;
    case DragWireKind::kLeave:
      step = &TargetLeave;
      break;
    case DragWireKind::kDrop:
      step = &TargetDrop;
      break;
    default:
      step = &TargetHelp;
      break;
  }
  const HWND surface = m.window;
  auto pending = std::make_shared<PendingStep>(m, real_pid);
  if (WinIsWindow(0, surface) && PostTask(surface, [step, pending] {
        pending->ran = true;
        step(pending->m, pending->real_pid);
      })) {
    return;
  }
  // No such surface here.
  CountDroppedDdeMessage();
}

void RegisterStandInClass() { RegisterSystemClass(kStandInClass, &StandInProc, 0, 0); }

}  // namespace

RemoteDragSource::RemoteDragSource() {
  SourceState& s = Source();
  std::lock_guard<std::mutex> lk(s.mu);
  drag_ = s.next_drag++;
  if (s.next_drag == 0) s.next_drag = 1;
}

RemoteDragSource::~RemoteDragSource() { Leave(); }

bool RemoteDragSource::SurfaceAt(POINTL pos, SurfaceTag* tag) {
  return GetBackend().ForeignSurfaceAt(pos, tag) && tag->pid != 0 && tag->window != 0;
}

ULONG RemoteDragSource::Over(const SurfaceTag& surface, PDRAGINFO info, POINTL pos, USHORT operation) {
  if (active() && (!SameInstance(target_, surface.pid, surface.real_pid) || target_.window != surface.window)) {
    Leave();
  }
  target_ = surface;
  DragWireMessage m;
  m.kind = static_cast<uint16_t>(DragWireKind::kOver);
  m.drag = drag_;
  m.sequence = ++sequence_;
  m.window = surface.window;
  m.x = pos.x;
  m.y = pos.y;
  m.operation = operation;
  if (!FillItems(info, &m)) return MAKELONG(DOR_NEVERDROP, 0);
  DragWireMessage answer;
  if (!Ask(surface, m, DragWireKind::kStatus, &answer)) return MAKELONG(DOR_NODROP, 0);
  return MAKELONG(answer.indicator, answer.operation);
}

void RemoteDragSource::Leave() {
  if (!active()) return;
  DragWireMessage m;
  m.kind = static_cast<uint16_t>(DragWireKind::kLeave);
  m.drag = drag_;
  m.window = target_.window;
  SendDrag(target_.pid, target_.real_pid, m);
  target_ = SurfaceTag();
}

HWND RemoteDragSource::Drop(PDRAGINFO info, POINTL pos, USHORT operation) {
  if (!active()) return 0;
  const SurfaceTag target = target_;
  target_ = SurfaceTag();
  // The conversations may end before the answer to the drop is read: the
  // items are expected first and forgotten again when nothing took them.
  std::vector<Ending> expected;
  const ULONG count = IsUsableDragInfo(info) ? DrgQueryDragitemCount(info) : 0;
  for (ULONG i = 0; i < count; ++i) {
    if (const DRAGITEM* item = DrgQueryDragitemPtr(info, i); item && item->hwndItem) {
      expected.push_back(Ending{target.pid, target.real_pid, item->hwndItem, item->ulItemID});
    }
  }
  SourceState& s = Source();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.endings.insert(s.endings.end(), expected.begin(), expected.end());
  }
  DragWireMessage m;
  m.kind = static_cast<uint16_t>(DragWireKind::kDrop);
  m.drag = drag_;
  m.sequence = ++sequence_;
  m.window = target.window;
  m.x = pos.x;
  m.y = pos.y;
  m.operation = operation;
  DragWireMessage answer;
  const bool taken = Ask(target, m, DragWireKind::kDropped, &answer) && answer.window != 0;
  if (!taken) {
    std::lock_guard<std::mutex> lk(s.mu);
    for (const Ending& e : expected) {
      for (auto it = s.endings.begin(); it != s.endings.end(); ++it) {
        if (it->pid == e.pid && it->real_pid == e.real_pid && it->window == e.window && it->id == e.id) {
          s.endings.erase(it);
          break;
        }
      }
    }
    return 0;
  }
  return PartnerHandleFor(target.pid, target.real_pid, answer.window);
}

void RemoteDragSource::Help() {
  if (!active()) return;
  DragWireMessage m;
  m.kind = static_cast<uint16_t>(DragWireKind::kHelp);
  m.drag = drag_;
  m.window = target_.window;
  SendDrag(target_.pid, target_.real_pid, m);
  target_ = SurfaceTag();
}

void InstallRemoteDrags() {
  SetDragDatagramHandler(&HandleDragDatagram);
  AddClassRegistrar(&RegisterStandInClass);
}

}  // namespace gui
