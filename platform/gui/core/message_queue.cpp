// Message queues: sending, posting, getting, dispatching and timers.
#include "platform/gui/core/message_queue.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/hooks.h"
#include "platform/gui/core/message_trace.h"
#include "platform/gui/core/paint_internal.h"
#include "platform/gui/core/pointer_position.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"
#include "platform/gui/core/window_record.h"
#include "platform/system/clock.h"

namespace gui {
namespace {

// Posted messages beyond this many are refused, so a runaway poster cannot
// exhaust memory; the platform's queues refused far earlier.
constexpr size_t kMaxPosted = 1000000;

// While this is set, MessageClockNow answers from g_manual_now alone, so timers and message times
// move only when AdvanceMessageClock is called.
std::atomic<bool> g_manual_clock{false};
std::atomic<int64_t> g_manual_now{0};

// Finds queues by handle without owning them: the weak pointers let a queue go once its thread and
// windows drop it. Handles count up from 0x100, so a stale handle is not soon mistaken for a newer
// queue.
struct QueueRegistry {
  std::mutex mu;
  std::map<HMQ, std::weak_ptr<MessageQueue>> queues;
  HMQ next = 0x100;
};

// Allocated once and not deleted, so threads still running during static destruction can go on
// using it.
QueueRegistry& Registry() {
  static QueueRegistry* r = new QueueRegistry;
  return *r;
}

thread_local ThreadState t_thread;

// Both limits at 0 accept everything. The limits themselves are part of the range either way: with
// first 0x20 and last 0x10, both 0x20 and 0x10 pass and 0x18 does not.
bool InFilter(ULONG msg, ULONG first, ULONG last) {
  if (first == 0 && last == 0) return true;
  if (first <= last) return msg >= first && msg <= last;
  // A reversed range takes everything outside it.
  return msg >= first || msg <= last;
}

// The earliest due time of the queue's timers (mu held), or -1.
int64_t NextTimerDueLocked(const MessageQueue& q) {
  int64_t next = -1;
  for (const Timer& t : q.timers) {
    if (next < 0 || t.due < next) next = t.due;
  }
  return next;
}

POINTL CurrentPointer() {
  POINTL p;
  QueryPointerPosition(&p);
  return p;
}

// Takes the next message for the filter, in the documented order. Returns
// false when nothing is there. `remove` takes it out of the queue.
bool TakeMessage(const std::shared_ptr<MessageQueue>& q, QMSG* out, HWND hwndFilter, ULONG first, ULONG last,
                 bool remove) {
  // Sent messages and tasks run first, even for a mere look, and before any lock is taken, because
  // the window procedures called here may lock the tree or this queue themselves.
  ServeSends(q);
  // The filter window and all its descendants, gathered before q->mu is locked. If the filter
  // window no longer exists the set stays empty and no posted message matches.
  std::unordered_set<HWND> allowed;
  if (hwndFilter) {
    TreeGuard g;
    WindowPtr root = FindWindowLocked(hwndFilter);
    std::vector<WindowPtr> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
      WindowPtr w = stack.back();
      stack.pop_back();
      allowed.insert(w->hwnd);
      for (HWND c : w->children) {
        if (WindowPtr cw = FindWindowLocked(c)) stack.push_back(cw);
      }
    }
  }
  {
    std::lock_guard<std::mutex> lk(q->mu);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      const bool quit = it->msg == WM_QUIT;
      // Without a window filter WM_QUIT passes whatever the message range is, so a loop that asks
      // for a narrow range still ends. With a window filter it gets no special treatment.
      if (!(quit && hwndFilter == 0) && !InFilter(it->msg, first, last)) continue;
      if (hwndFilter && !allowed.count(it->hwnd)) continue;
      *out = *it;
      // The message was copied out first, and the loop returns below without using the erased
      // iterator again.
      if (remove) q->posted.erase(it);
      // The mark is cleared in the copy only. A look without removal therefore leaves the queued
      // key marked, and its window is chosen when it is really taken.
      if (out->reserved == kRouteWhenTaken) {
        out->reserved = 0;
        // The key target hook runs with q->mu held, so it must not post to this queue or wait on
        // it.
        if (remove) {
          // Keys go to the window that has the keyboard when they are taken.
          const HWND now = KeyTargetWindow();
          if (now) out->hwnd = now;
        }
      }
      return true;
    }
  }
  // Paint and timer messages are not stored in the posted list. They are made here on demand, and
  // only when no posted message matched, so a busy queue delays them.
  if (InFilter(WM_PAINT, first, last) && TakePaintMessage(q, hwndFilter, out)) return true;
  if (InFilter(WM_TIMER, first, last)) {
    const int64_t now = MessageClockNow();
    std::lock_guard<std::mutex> lk(q->mu);
    // Among the timers that are due the one waiting longest wins, and on a tie the one earlier in
    // the list. Here the window filter must match exactly; descendants do not count as they do for
    // posted messages.
    Timer* best = nullptr;
    for (Timer& t : q->timers) {
      if (t.due > now) continue;
      if (hwndFilter && t.hwnd != hwndFilter) continue;
      if (!best || t.due < best->due) best = &t;
    }
    if (best) {
      *out = QMSG{best->hwnd, WM_TIMER, MPFROMSHORT(static_cast<USHORT>(best->id)), nullptr,
                  static_cast<ULONG>(now), CurrentPointer(), 0};
      // Counts from now and not from the missed due time, so late ticks merge into one. An
      // interval of 100 due at 1000 but taken at 1350 gives one message and is next due at 1450. A
      // look without removal leaves the timer due.
      if (remove) best->due = now + best->interval;
      return true;
    }
  }
  return false;
}

// Blocks until something may be there for the queue (or the nearest timer).
void WaitForWork(const std::shared_ptr<MessageQueue>& q) {
  // -1 means wait without limit, which stays the answer when the queue has no timers.
  int64_t timeout = -1;
  {
    std::lock_guard<std::mutex> lk(q->mu);
    const int64_t due = NextTimerDueLocked(*q);
    if (due >= 0) {
      // Real time says nothing about when a timer falls due on the manual clock, so the wait is
      // either zero or open-ended.
      if (g_manual_clock.load()) {
        timeout = due <= MessageClockNow() ? 0 : -1;  // woken by AdvanceMessageClock
      } else {
        timeout = std::max<int64_t>(0, due - MessageClockNow());
      }
    }
  }
  q->Wait(timeout, q->runs_backend_events);
}

// Keeps what WinQueryMsgTime and WinQueryMsgPos report. Callers use it only for messages actually
// removed, so looking ahead does not change the answers.
void RecordTaken(const std::shared_ptr<MessageQueue>& q, const QMSG& m) {
  q->msg_time = m.time;
  q->msg_pos = m.ptl;
}

}  // namespace

// ---- clock ----

int64_t MessageClockNow() {
  if (g_manual_clock.load()) return g_manual_now.load();
  return sys::MonotonicMilliseconds();
}

void SetManualMessageClock(int64_t start_ms) {
  // The start value is stored before the switch is turned on, so a thread that sees the manual
  // clock active also sees its start time.
  g_manual_now.store(start_ms);
  g_manual_clock.store(true);
  WakeAllQueues();
}

void AdvanceMessageClock(int64_t ms) {
  g_manual_now.fetch_add(ms);
  WakeAllQueues();
}

void UseMachineMessageClock() {
  g_manual_clock.store(false);
  // Queues that wait without limit under the manual clock must work out their timeout again in
  // machine time.
  WakeAllQueues();
}

// ---- threads and queues ----

ThreadState& CurrentThread() { return t_thread; }

// Null until the thread calls WinCreateMsgQueue, and again after WinDestroyMsgQueue.
std::shared_ptr<MessageQueue> CurrentQueue() { return t_thread.queue; }

std::shared_ptr<MessageQueue> FindQueue(HMQ hmq) {
  QueueRegistry& r = Registry();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.queues.find(hmq);
  if (it == r.queues.end()) return nullptr;
  return it->second.lock();
}

void WakeAllQueues() {
  // Strong references are collected under the registry lock and woken after it is released, so the
  // registry lock is never held while a queue's lock is taken or the backend is called.
  std::vector<std::shared_ptr<MessageQueue>> all;
  {
    QueueRegistry& r = Registry();
    std::lock_guard<std::mutex> lk(r.mu);
    for (auto& [h, w] : r.queues) {
      if (auto q = w.lock()) all.push_back(q);
    }
  }
  for (auto& q : all) q->Wake();
}

void MessageQueue::Wake() {
  {
    std::lock_guard<std::mutex> lk(mu);
    // Waiters compare this number with one they read earlier, so a wake-up counts even if its
    // notification comes before they sleep on the condition variable.
    ++wake_serial;
  }
  cv.notify_all();
  // The backend's thread may be blocked in ProcessEvents and not on the condition variable, so it
  // needs its own wake-up.
  if (runs_backend_events) GetBackend().Wake();
}

void MessageQueue::Wait(int64_t timeout_ms, bool backend_events) {
  if (backend_events && GetBackend().HasEventLoop()) {
    // A Wake between our last look and this call makes ProcessEvents return
    // at once (the backend keeps the wake-up until it is consumed).
    GetBackend().ProcessEvents(timeout_ms);
    return;
  }
  std::unique_lock<std::mutex> lk(mu);
  const uint64_t seen = wake_serial;
  if (!posted.empty() || !sends.empty()) return;
  // The serial test sends the thread back to sleep after a spurious wake-up; only a Wake, or the
  // timeout when there is one, ends the wait.
  if (timeout_ms < 0) {
    cv.wait(lk, [&] { return wake_serial != seen; });
  } else {
    cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return wake_serial != seen; });
  }
}

// Waits until `done` is true, serving sends meanwhile so that other threads sending to this one
// are not stuck. The deadline runs on machine time even when the message clock is manual. Returns
// false when time runs out first.
bool WaitServingSends(const std::shared_ptr<MessageQueue>& q, int64_t timeout_ms, const std::function<bool()>& done) {
  const int64_t deadline = sys::DeadlineAfter(timeout_ms);
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lk(q->mu);
      // Read before `done` and the sends are looked at, so a Wake during either of them makes the
      // wait below return at once.
      seen = q->wake_serial;
    }
    // What is sent before `done` turns true is served before it is seen.
    const bool finished = done();
    ServeSends(q);
    if (finished) return true;
    const int64_t left = deadline - sys::MonotonicMilliseconds();
    // One last look, since the sends just served may have made the condition true.
    if (left <= 0) return done();
    std::unique_lock<std::mutex> lk(q->mu);
    q->cv.wait_for(lk, std::chrono::milliseconds(left), [&] { return q->wake_serial != seen || !q->sends.empty(); });
  }
}

// Runs everything in the sends list, oldest first, and tells whether there was anything. Each
// entry is taken out before it runs and the lock is released, so a handler can send, post or enter
// this function again without running an entry twice.
bool ServeSends(const std::shared_ptr<MessageQueue>& q) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lk(q->mu);
      if (q->sends.empty()) break;
      s = q->sends.front();
      q->sends.pop_front();
    }
    any = true;
    if (s->task) {
      s->task();
    } else {
      // A counter and not a flag, because a procedure may wait and serve further sends inside this
      // one. WinInSendMsg reads it; tasks do not raise it.
      ++q->in_send;
      s->result = CallWindowProcNow(s->hwnd, s->msg, s->mp1, s->mp2);
      --q->in_send;
    }
    // Set after the result is stored, since the sender reads the result as soon as it sees this.
    // Tasks from PostTask have no reply queue to wake.
    s->done.store(true);
    if (s->reply_to) s->reply_to->Wake();
  }
  return any;
}

// Copies the procedure and handle out under the tree lock and calls after releasing it, because a
// procedure may create, destroy or send to windows, and WinSendMsg aborts under that lock. Answers
// null when the window is gone or has no procedure.
MRESULT CallWindowProcNow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP proc = nullptr;
  HWND real = 0;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w) return nullptr;
    proc = w->proc;
    real = w->hwnd;
  }
  if (!proc) return nullptr;
  return proc(real, msg, mp1, mp2);
}

void ShutDownQueue(const std::shared_ptr<MessageQueue>& q) {
  // Destroy the thread's windows, top-level ones first (their children go
  // with them).
  std::vector<HWND> mine;
  {
    TreeGuard g;
    for (const WindowPtr& w : AllWindowsLocked()) {
      if (w->queue == q) {
        WindowPtr p = FindWindowLocked(w->parent);
        // Only windows whose parent is missing or belongs to another queue are listed. The rest go
        // when their parent is destroyed.
        if (!p || p->queue != q) mine.push_back(w->hwnd);
      }
    }
  }
  // Done while the queue still works, so procedures that run during destruction can still send and
  // post.
  for (HWND h : mine) WinDestroyWindow(h);
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard<std::mutex> lk(q->mu);
    // Set under the same lock that posters and senders hold when they test it, so nothing can be
    // added once the lists are emptied.
    q->destroyed = true;
    pending.swap(q->sends);
    q->posted.clear();
    q->timers.clear();
  }
  // Messages never delivered are marked done without a result, so their senders stop waiting for a
  // queue that is gone.
  for (auto& s : pending) {
    s->done.store(true);
    if (s->reply_to) s->reply_to->Wake();
  }
  {
    QueueRegistry& r = Registry();
    std::lock_guard<std::mutex> lk(r.mu);
    r.queues.erase(q->hmq);
  }
}

// Queues `s` for another thread's queue and waits for its reply, serving
// the messages sent to this thread meanwhile.
MRESULT SendAcross(const std::shared_ptr<MessageQueue>& target, const std::shared_ptr<SentMessage>& s) {
  ThreadState& t = CurrentThread();
  std::shared_ptr<MessageQueue> me = t.queue;
  if (!me) {
    // A thread without a message queue still needs something to sleep on until the reply comes.
    // This private queue is made once, kept for later sends, and not entered in the registry.
    if (!t.reply_queue) {
      t.reply_queue = std::make_shared<MessageQueue>();
      t.reply_queue->thread = std::this_thread::get_id();
    }
    me = t.reply_queue;
  }
  s->reply_to = me;
  {
    std::lock_guard<std::mutex> lk(target->mu);
    if (target->destroyed) return nullptr;
    target->sends.push_back(s);
  }
  target->Wake();
  while (!s->done.load()) {
    // Serving sends here lets two threads send to each other at the same time without blocking
    // each other for good.
    if (me->registered) ServeSends(me);
    if (s->done.load()) break;
    // The reply wakes this queue; sends from others wake it too.
    me->Wait(-1, false);
  }
  return s->result;
}

// Runs `fn` on the thread of the window and returns after that. It is called in place when that is
// this thread or the window has no queue. False means that the window does not exist.
bool CallOnWindowThread(HWND hwnd, const std::function<void()>& fn) {
  std::shared_ptr<MessageQueue> target;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w) return false;
    target = w->queue;
  }
  if (!target || target->thread == std::this_thread::get_id()) {
    fn();
    return true;
  }
  auto s = std::make_shared<SentMessage>();
  s->task = fn;
  SendAcross(target, s);
  return true;
}

// Queues the task even when the caller is already on the window's thread, and does not wait. It
// shares the list of sent messages, so it runs ahead of posted ones.
bool PostTask(HWND hwnd, std::function<void()> task) {
  std::shared_ptr<MessageQueue> q;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(hwnd);
    if (!w || !w->queue) return false;
    q = w->queue;
  }
  auto s = std::make_shared<SentMessage>();
  s->task = std::move(task);
  {
    std::lock_guard<std::mutex> lk(q->mu);
    if (q->destroyed) return false;
    q->sends.push_back(s);
  }
  q->Wake();
  return true;
}

// Dispatches messages until none is left, WM_QUIT turns up or the time is over, and returns how
// many it dispatched. The limit is machine time and is tested only between messages, so a slow
// handler can overrun it.
int PumpUntilIdle(int64_t max_ms) {
  auto q = CurrentQueue();
  if (!q) return 0;
  const int64_t deadline = sys::DeadlineAfter(max_ms);
  int n = 0;
  while (sys::MonotonicMilliseconds() < deadline) {
    if (q->runs_backend_events && GetBackend().HasEventLoop()) GetBackend().ProcessEvents(0);
    QMSG m;
    // Only looks, so that WM_QUIT can be recognised and left in place. Removal goes through
    // WinPeekMsg below, which also runs the message filters.
    if (!TakeMessage(q, &m, 0, 0, 0, false)) {
      // A send or task may have arrived from the backend's events.
      if (!ServeSends(q)) break;
      continue;
    }
    if (m.msg == WM_QUIT) break;  // left for the program's loop
    if (!WinPeekMsg(q->hab, &m, 0, 0, 0, PM_REMOVE)) continue;
    if (m.msg == WM_QUIT) {
      // Another thread posted WM_QUIT meanwhile; put it back at the front.
      std::lock_guard<std::mutex> lk(q->mu);
      q->posted.push_front(m);
      break;
    }
    WinDispatchMsg(q->hab, &m);
    ++n;
  }
  return n;
}

}  // namespace gui

using gui::MessageQueue;

HMQ WinCreateMsgQueue(HAB hab, LONG) {
  gui::ThreadState& t = gui::CurrentThread();
  // A thread has at most one queue; a second request fails and leaves the first untouched.
  if (t.queue) {
    gui::SetLastError(PMERR_MSG_QUEUE_EXISTS);
    return 0;
  }
  auto q = std::make_shared<MessageQueue>();
  q->hab = hab ? hab : t.hab;
  q->thread = std::this_thread::get_id();
  q->registered = true;
  // Only the queue of the backend's thread pumps screen events; the others sleep on their
  // condition variable.
  q->runs_backend_events = gui::IsBackendThread();
  {
    gui::QueueRegistry& r = gui::Registry();
    std::lock_guard<std::mutex> lk(r.mu);
    q->hmq = r.next++;
    r.queues[q->hmq] = q;
  }
  // The registry holds only a weak pointer, so this reference keeps the queue alive. It is set
  // before the hooks run, so they find the queue through CurrentQueue.
  t.queue = q;
  gui::RunQueueCreatedHooks();  // DDE: windows of other processes can start conversations from now on
  return q->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  gui::ThreadState& t = gui::CurrentThread();
  // Only the thread that owns the queue can destroy it.
  if (!t.queue || t.queue->hmq != hmq) {
    gui::SetLastError(PMERR_INVALID_HMQ);
    return FALSE;
  }
  auto q = t.queue;
  // The thread keeps its queue until this returns, because window procedures called during the
  // shutdown may ask for the current queue.
  gui::ShutDownQueue(q);
  t.queue.reset();
  return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The window procedure may need the tree lock, here or on another thread that this one would
  // then wait for. Stopping at once shows the mistake where it is made.
  if (gui::TreeLockHeld()) {
    std::fprintf(stderr, "platform/gui: WinSendMsg(0x%x) while holding the tree lock\n", msg);
    std::abort();
  }
  std::shared_ptr<MessageQueue> target;
  {
    gui::TreeGuard g;
    gui::WindowPtr w = gui::FindWindowLocked(hwnd);
    if (!w) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return nullptr;
    }
    hwnd = w->hwnd;
    target = w->queue;
  }
  gui::TraceMessage(gui::TraceKind::kSend, hwnd, msg, mp1, mp2);
  // On the window's own thread the procedure is called directly, like a function. Otherwise the
  // call blocks until the other thread has served it.
  if (!target || target->thread == std::this_thread::get_id()) {
    return gui::CallWindowProcNow(hwnd, msg, mp1, mp2);
  }
  auto s = std::make_shared<gui::SentMessage>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->mp1 = mp1;
  s->mp2 = mp2;
  return gui::SendAcross(target, s);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<MessageQueue> q;
  // Without a window the message goes to the calling thread's own queue. WinDispatchMsg ignores
  // such messages, so the program's loop must handle them itself.
  if (hwnd == 0) {
    q = gui::CurrentQueue();
  } else {
    gui::TreeGuard g;
    gui::WindowPtr w = gui::FindWindowLocked(hwnd);
    if (!w) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    hwnd = w->hwnd;
    q = w->queue;
  }
  if (!q) {
    gui::SetLastError(PMERR_NO_MSG_QUEUE);
    return FALSE;
  }
  if (hwnd) gui::TraceMessage(gui::TraceKind::kPost, hwnd, msg, mp1, mp2);
  // Time and pointer position are those of the posting, not of the moment the message is taken.
  QMSG m{hwnd, msg, mp1, mp2, static_cast<ULONG>(gui::MessageClockNow()), gui::CurrentPointer(), 0};
  {
    std::lock_guard<std::mutex> lk(q->mu);
    if (q->destroyed || q->posted.size() >= gui::kMaxPosted) {
      gui::SetLastError(PMERR_HEAP_OUT_OF_MEMORY);
      return FALSE;
    }
    q->posted.push_back(m);
  }
  q->Wake();
  return TRUE;
}

namespace gui {

// Here `target` decides which queue gets the key. The mark in the last field makes TakeMessage
// replace the window with the keyboard's holder at removal. With no window or no queue the key is
// dropped silently.
void PostKeyMessage(HWND target, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::shared_ptr<MessageQueue> q;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(target);
    if (!w || !w->queue) return;
    target = w->hwnd;
    q = w->queue;
  }
  QMSG m{target, msg, mp1, mp2, static_cast<ULONG>(MessageClockNow()), CurrentPointer(), kRouteWhenTaken};
  {
    std::lock_guard<std::mutex> lk(q->mu);
    if (q->destroyed) return;
    q->posted.push_back(m);
  }
  q->Wake();
}

}  // namespace gui

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto q = gui::FindQueue(hmq);
  if (!q) {
    gui::SetLastError(PMERR_INVALID_HMQ);
    return FALSE;
  }
  QMSG m{0, msg, mp1, mp2, static_cast<ULONG>(gui::MessageClockNow()), gui::CurrentPointer(), 0};
  {
    std::lock_guard<std::mutex> lk(q->mu);
    if (q->destroyed) return FALSE;
    q->posted.push_back(m);
  }
  q->Wake();
  return TRUE;
}

BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf) {
  std::vector<HWND> targets;
  {
    gui::TreeGuard g;
    gui::WindowPtr p = gui::FindWindowLocked(hwndParent);
    if (!p) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    // Children are pushed in reverse so they come off the stack in their own order, each followed
    // by its descendants before its next sibling.
    std::vector<HWND> stack(p->children.rbegin(), p->children.rend());
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      gui::WindowPtr w = gui::FindWindowLocked(h);
      if (!w) continue;
      const bool is_frame = w->cls && w->cls->name == "#1";
      // A window left out by BMSG_FRAMEONLY is still searched below, so frames nested in other
      // windows are reached.
      if (!(rgf & BMSG_FRAMEONLY) || is_frame) targets.push_back(h);
      if (rgf & BMSG_DESCENDANTS) {
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
      }
    }
  }
  // Delivery starts after the tree lock is released. A window destroyed by an earlier handler
  // merely fails its own send or post, and the result stays TRUE.
  for (HWND h : targets) {
    if (rgf & BMSG_SEND) {
      WinSendMsg(h, msg, mp1, mp2);
    } else {
      WinPostMsg(h, msg, mp1, mp2);
    }
  }
  return TRUE;
}

BOOL WinInSendMsg(HAB) {
  auto q = gui::CurrentQueue();
  return q && q->in_send > 0;
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
  auto q = gui::CurrentQueue();
  if (!q) {
    gui::SetLastError(PMERR_NO_MSG_QUEUE);
    return FALSE;
  }
  if (q->runs_backend_events && gui::GetBackend().HasEventLoop()) gui::GetBackend().ProcessEvents(0);
  QMSG m;
  const bool remove = fl & PM_REMOVE;
  if (!gui::TakeMessage(q, &m, hwndFilter, first, last, remove)) return FALSE;
  // Time, position and filters belong to the taking of a message, so repeated looks at the same
  // message do not run the filters again.
  if (remove) {
    gui::RecordTaken(q, m);
    gui::RunMessageFilters(&m);
  }
  if (pqmsg) *pqmsg = m;
  return TRUE;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
  auto q = gui::CurrentQueue();
  if (!q) {
    gui::SetLastError(PMERR_NO_MSG_QUEUE);
    // Gives a caller without a queue a WM_QUIT and FALSE, so an ordinary message loop ends and
    // does not spin on stale data.
    if (pqmsg) *pqmsg = QMSG{0, WM_QUIT, nullptr, nullptr, 0, {0, 0}, 0};
    return FALSE;
  }
  QMSG m;
  for (;;) {
    if (q->runs_backend_events && gui::GetBackend().HasEventLoop()) gui::GetBackend().ProcessEvents(0);
    if (gui::TakeMessage(q, &m, hwndFilter, first, last, true)) break;
    gui::WaitForWork(q);
  }
  gui::RecordTaken(q, m);
  gui::RunMessageFilters(&m);
  if (pqmsg) *pqmsg = m;
  // Tested after the filters, which get a pointer to the message, so it is the message as they
  // leave it that decides.
  return m.msg != WM_QUIT;
}

// Returns once a matching message is there but leaves it for a later get or peek.
BOOL WinWaitMsg(HAB, ULONG first, ULONG last) {
  auto q = gui::CurrentQueue();
  if (!q) {
    gui::SetLastError(PMERR_NO_MSG_QUEUE);
    return FALSE;
  }
  QMSG m;
  while (!gui::TakeMessage(q, &m, 0, first, last, false)) gui::WaitForWork(q);
  return TRUE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* pqmsg) {
  if (!pqmsg || !pqmsg->hwnd) return nullptr;
  gui::TraceMessage(gui::TraceKind::kDispatch, pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
  // Painting has its own dispatch path and skips the thread check below.
  if (pqmsg->msg == WM_PAINT) return gui::DispatchPaint(pqmsg->hwnd);
  {
    gui::TreeGuard g;
    gui::WindowPtr w = gui::FindWindowLocked(pqmsg->hwnd);
    if (!w) return nullptr;
    // A procedure runs only on the thread that owns its window; a message carried to another
    // thread's loop is refused.
    if (w->queue && w->queue->thread != std::this_thread::get_id()) {
      gui::SetLastError(PMERR_CALL_FROM_WRONG_THREAD);
      return nullptr;
    }
  }
  return gui::CallWindowProcNow(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

ULONG WinQueryMsgTime(HAB) {
  auto q = gui::CurrentQueue();
  return q ? q->msg_time : 0;
}

BOOL WinQueryMsgPos(HAB, PPOINTL pptl) {
  auto q = gui::CurrentQueue();
  if (!q || !pptl) return FALSE;
  *pptl = q->msg_pos;
  return TRUE;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
  std::shared_ptr<MessageQueue> q;
  if (hwnd) {
    gui::TreeGuard g;
    gui::WindowPtr w = gui::FindWindowLocked(hwnd);
    if (!w) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return 0;
    }
    hwnd = w->hwnd;
    q = w->queue;
  } else {
    q = gui::CurrentQueue();
  }
  if (!q) {
    gui::SetLastError(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  const int64_t now = gui::MessageClockNow();
  {
    std::lock_guard<std::mutex> lk(q->mu);
    if (!hwnd) {
      // The layer picks an id not in use by another window-less timer.
      ULONG id = 1;
      // Passes repeat until one finds no clash, because raising the id can hit a timer already
      // passed. With ids 2 and 1 in the list, the first pass gives 2, the second 3, and the third
      // confirms 3.
      for (bool clash = true; clash;) {
        clash = false;
        for (const gui::Timer& t : q->timers) {
          if (!t.hwnd && t.id == id) {
            ++id;
            clash = true;
          }
        }
      }
      idTimer = id;
    } else if (idTimer > TID_USERMAX) {
      gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
    }
    // Starting a timer that already runs changes its interval and restarts its countdown, so a
    // window never has two timers with the same id.
    bool replaced = false;
    for (gui::Timer& t : q->timers) {
      if (t.hwnd == hwnd && t.id == idTimer) {
        t.interval = dtTimeout;
        t.due = now + dtTimeout;
        replaced = true;
      }
    }
    if (!replaced) q->timers.push_back(gui::Timer{hwnd, idTimer, dtTimeout, now + dtTimeout});
  }
  // A thread already waiting must shorten its timeout to take in the new due time.
  q->Wake();
  return idTimer;
}

// TRUE only when such a timer was running. Since timer messages are made when taken, none of them
// is left in the posted list afterwards.
BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
  std::shared_ptr<MessageQueue> q;
  if (hwnd) {
    gui::TreeGuard g;
    gui::WindowPtr w = gui::FindWindowLocked(hwnd);
    if (!w) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    hwnd = w->hwnd;
    q = w->queue;
  } else {
    q = gui::CurrentQueue();
  }
  if (!q) return FALSE;
  std::lock_guard<std::mutex> lk(q->mu);
  for (auto it = q->timers.begin(); it != q->timers.end(); ++it) {
    if (it->hwnd == hwnd && it->id == idTimer) {
      q->timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

ULONG WinGetCurrentTime(HAB) { return static_cast<ULONG>(gui::MessageClockNow()); }

namespace gui {

// Timers of a dying window go with it.
void StopWindowTimers(const std::shared_ptr<MessageQueue>& q, HWND hwnd) {
  if (!q) return;
  std::lock_guard<std::mutex> lk(q->mu);
  for (auto it = q->timers.begin(); it != q->timers.end();) {
    // Erasing returns the following element, so the loop steps forward only when it keeps the
    // timer.
    it = it->hwnd == hwnd ? q->timers.erase(it) : it + 1;
  }
}

}  // namespace gui
