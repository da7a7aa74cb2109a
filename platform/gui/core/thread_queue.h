// The core's per-thread message queue and thread state.
//
// Invariants:
// - A queue's deques and timers are guarded by its own mutex `mu`, which is
//   never held together with the tree lock taken after it (the tree lock may
//   be held when `mu` is taken, never the other way round).
// - Messages sent across threads wait in `sends` until the owning thread
//   handles them; the sender waits on its own queue (which it keeps
//   serving), and the owning thread wakes it when the reply is ready.
// - A destroyed queue answers every pending and later send with 0.
#ifndef PLATFORM_GUI_CORE_THREAD_QUEUE_H_
#define PLATFORM_GUI_CORE_THREAD_QUEUE_H_

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gui/core/pm_types.h"

namespace gui {

class MessageQueue;

struct SentMessage {
  HWND hwnd = 0;
  ULONG msg = 0;
  MPARAM mp1 = nullptr;
  MPARAM mp2 = nullptr;
  std::function<void()> task;  // PostTask: run instead of a message
  MRESULT result = nullptr;
  std::atomic<bool> done{false};
  std::shared_ptr<MessageQueue> reply_to;  // null for tasks
};

struct Timer {
  HWND hwnd = 0;
  ULONG id = 0;
  ULONG interval = 0;
  int64_t due = 0;
};

class MessageQueue {
 public:
  HMQ hmq = 0;
  HAB hab = 0;
  std::thread::id thread;
  bool registered = false;        // made by WinCreateMsgQueue (not a reply-only queue)
  bool runs_backend_events = false;

  std::mutex mu;
  std::condition_variable cv;
  uint64_t wake_serial = 0;
  std::deque<QMSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sends;
  std::vector<Timer> timers;
  bool destroyed = false;
  std::atomic<bool> maybe_paint{false};

  // Used only by the owning thread.
  ULONG msg_time = 0;
  POINTL msg_pos{0, 0};
  int in_send = 0;

  // Wakes the owning thread (any thread may call).
  void Wake();
  // Waits on the owning thread until woken or timeout_ms passes (-1: no
  // limit). With `backend_events` the backend's events run meanwhile.
  void Wait(int64_t timeout_ms, bool backend_events);
};

struct ThreadState {
  HAB hab = 0;
  std::shared_ptr<MessageQueue> queue;        // WinCreateMsgQueue's
  std::shared_ptr<MessageQueue> reply_queue;  // for threads without one
};

ThreadState& CurrentThread();
// The calling thread's queue, or null.
std::shared_ptr<MessageQueue> CurrentQueue();
std::shared_ptr<MessageQueue> FindQueue(HMQ hmq);
void WakeAllQueues();

// Calls the window's current procedure on the calling thread (which must own
// the window). 0 when the window is gone.
MRESULT CallWindowProcNow(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Handles every send waiting for the queue; true when one was handled.
bool ServeSends(const std::shared_ptr<MessageQueue>& q);
// Waits on the owning thread of `q` until `done` is true, handling the
// sends that reach it meanwhile (posted messages stay queued), for up to
// timeout_ms of the monotonic clock. Whoever makes `done` true wakes `q`.
// The last answer of `done`.
bool WaitServingSends(const std::shared_ptr<MessageQueue>& q, int64_t timeout_ms, const std::function<bool()>& done);
// Destroys the windows of a queue's thread and answers its sends (used by
// WinDestroyMsgQueue and WinTerminate).
void ShutDownQueue(const std::shared_ptr<MessageQueue>& q);

// Posts a keyboard message whose window is decided again when it is taken
// from the queue (QMSG.reserved marks it): the window the key target hook
// (hooks.h) names then, or `target` while none is registered.
void PostKeyMessage(HWND target, ULONG msg, MPARAM mp1, MPARAM mp2);
inline constexpr ULONG kRouteWhenTaken = 0x4B455953;

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_THREAD_QUEUE_H_
