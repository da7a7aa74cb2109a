#include "client/app/notice_windows.h"

#include "foundation/diagnostic_log.h"
#include "foundation/service_connection.h"
#include "platform/gui/frames/dialog.h"

namespace olm {

namespace {

constexpr ULONG kWatchMs = 1000;

// The notice in hand: the modal loops that ran when it was taken in (those
// are not its own), and whether its windows were ended.
struct Watch {
  bool inHand = false;
  int depth = 0;
  bool ended = false;
};
Watch g_watch;

}  // namespace

NoticeInHand::NoticeInHand(HWND client, bool watched) : client_(client), watched_(watched) {
  if (!watched_) return;
  g_watch = Watch{};
  g_watch.inHand = true;
  g_watch.depth = gui::ModalDepth();
  WinStartTimer(WinQueryAnchorBlock(client_), client_, kNoticeWatchTimer, kWatchMs);
}

NoticeInHand::~NoticeInHand() {
  if (!watched_) return;
  WinStopTimer(WinQueryAnchorBlock(client_), client_, kNoticeWatchTimer);
  // Windows opened after the notice run again.
  if (g_watch.ended) gui::EndModalLoopsBeyond(-1);
  g_watch = Watch{};
}

bool OnNoticeWatchTimer(HWND client, ULONG timerId) {
  if (timerId != kNoticeWatchTimer) return false;
  if (!g_watch.inHand || g_watch.ended || !ServiceHasEnded()) return true;
  WinStopTimer(WinQueryAnchorBlock(client), client, kNoticeWatchTimer);
  g_watch.ended = true;
  LogMessage("Service ended during a notice: closing its windows...");
  gui::EndModalLoopsBeyond(g_watch.depth);
  return true;
}

}  // namespace olm
