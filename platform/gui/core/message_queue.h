// Message queues and timers: one queue per thread, sending (blocking across
// threads), posting (from any thread), getting, peeking, dispatching, quit,
// and timers on the layer's message clock.
//
// Order in which WinGetMsg and WinPeekMsg deliver: messages sent by other
// threads are handled first (they are never returned); then posted messages
// and input in the order they arrived; then WM_PAINT for windows with an
// invalid area (parents before their children); then WM_TIMER for due
// timers. A key message is offered to the accelerator tables (see
// accelerator.h) when it is taken from the queue, so an accelerator reaches
// its frame as WM_COMMAND before the focused control sees the key.
//
// A thread waiting in WinSendMsg for another thread handles the messages
// sent to it meanwhile, so two threads sending to each other never block.
#ifndef PLATFORM_GUI_CORE_MESSAGE_QUEUE_H_
#define PLATFORM_GUI_CORE_MESSAGE_QUEUE_H_

#include <cstdint>
#include <functional>

#include "platform/gui/core/messages.h"
#include "platform/gui/core/pm_types.h"

inline constexpr ULONG PM_NOREMOVE = 0x0000;
inline constexpr ULONG PM_REMOVE = 0x0001;

inline constexpr ULONG BMSG_POST = 0x0000;
inline constexpr ULONG BMSG_SEND = 0x0001;
inline constexpr ULONG BMSG_POSTQUEUE = 0x0002;
inline constexpr ULONG BMSG_DESCENDANTS = 0x0004;
inline constexpr ULONG BMSG_FRAMEONLY = 0x0008;

inline constexpr ULONG TID_USERMAX = 0x7FFF;

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);

// FALSE when the message taken is WM_QUIT.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);
// Waits until a message in the range can be taken.
BOOL WinWaitMsg(HAB hab, ULONG msgFirst, ULONG msgLast);

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf);
BOOL WinInSendMsg(HAB hab);

// Time and pointer position of the message last taken from the queue.
ULONG WinQueryMsgTime(HAB hab);
BOOL WinQueryMsgPos(HAB hab, PPOINTL pptl);

// Timers. With hwnd 0 the layer picks the id and WM_TIMER goes to the
// queue with no window. A timer fires at most once per interval: missed
// intervals are not queued up.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
// Milliseconds of the message clock.
ULONG WinGetCurrentTime(HAB hab);

namespace gui {

// The message clock (timers, message times) reads this source: the
// machine's monotonic milliseconds unless a test installs its own.
int64_t MessageClockNow();
void SetManualMessageClock(int64_t start_ms);  // frozen until advanced
void AdvanceMessageClock(int64_t ms);          // wakes every waiting queue
void UseMachineMessageClock();

// Handles everything pending for the calling thread without waiting: sent
// messages, posted messages and input (dispatched), paints, due timers and
// the backend's events. Returns when nothing is left or after `max_ms` of
// the monotonic clock; the number of messages dispatched. Meant for tests
// and for programs that drive their windows without a message loop.
int PumpUntilIdle(int64_t max_ms = 5000);

// Runs `task` on the thread that owns `hwnd` the next time that thread
// handles sent messages (the backend uses it to hand events to the window
// thread). FALSE when the window does not exist.
bool PostTask(HWND hwnd, std::function<void()> task);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_MESSAGE_QUEUE_H_
