// The windows the reporter opens for a notice of the service live as long
// as that service.
//
// A notice the reporter takes in (a due reminder, a message to show) is
// handled on the window thread while the background thread waits for it to
// be done (background_thread.h): a reminder's pop-up and the dialogs it
// opens (Defer, Snooze, Revise, and the boxes these ask), a message box.
// What a person answers there goes to the service that sent the notice.
// When that service ends while they are open (stopped, or killed), nobody
// can take an answer any more, and the background thread cannot come to
// what waits behind the notice, such as the service's word to shut down.
// So they end within a second of the service's end, the innermost first,
// each as if cancelled, and a window the handling would open after that
// ends unshown. The notice is then done: the reporter reads on (a shutdown
// ends it; after a kill it serves the next service), and a reminder that
// was never answered stays due at the keeper, so the next service posts it
// again.
//
// Promises:
//  - Only the windows opened while the notice is in hand end, and only in
//    the reporter: the dialogs of a window a person works in are theirs.
//  - The watch is a timer of the client window, which every modal loop
//    dispatches like any other message; it runs while a notice is in hand.
//  - Used on the window thread only; notices are handled one at a time.
#ifndef CLIENT_APP_NOTICE_WINDOWS_H_
#define CLIENT_APP_NOTICE_WINDOWS_H_

#include "platform/gui/pm.h"

namespace olm {

// The client window's timer of the watch.
inline constexpr ULONG kNoticeWatchTimer = 0x4E57;

// A notice in hand, from its start to its end (a scope). `watched`: the
// process is the reporter.
class NoticeInHand {
 public:
  NoticeInHand(HWND client, bool watched);
  ~NoticeInHand();
  NoticeInHand(const NoticeInHand&) = delete;
  NoticeInHand& operator=(const NoticeInHand&) = delete;

 private:
  HWND client_;
  bool watched_;
};

// The client window's WM_TIMER for `timerId`: true when it was the
// watch's (handled).
bool OnNoticeWatchTimer(HWND client, ULONG timerId);

}  // namespace olm

#endif  // CLIENT_APP_NOTICE_WINDOWS_H_
