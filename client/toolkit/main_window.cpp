/*
 * Keeps the client window's handle and its thread in two process-wide atomics. The frame is not
 * stored but asked for as the client's parent each time, so posts and state queries all depend on
 * SetClientWindow having run.
 */
#include "client/toolkit/main_window.h"

#include <atomic>
#include <thread>

namespace olm {

namespace {

std::atomic<HWND> g_client{0};
// The initial id stands for no thread, so IsClientWindowThread is false before the first store.
std::atomic<std::thread::id> g_windowThread{};

bool FrameHas(ULONG flag) {
  const HWND frame = GetClientFrame();
  SWP swp{};
  return frame && WinQueryWindowPos(frame, &swp) && (swp.fl & flag);
}

}  // namespace

void SetClientWindow(HWND client) {
  g_client.store(client);
  g_windowThread.store(std::this_thread::get_id());
}

HWND GetClientWindow() { return g_client.load(); }

HWND GetClientFrame() {
  // One load serves both the test and the query, so a window cleared in between cannot slip a 0
  // into the query.
  const HWND client = g_client.load();
  return client ? WinQueryWindow(client, QW_PARENT) : 0;
}

bool IsClientWindowThread() { return g_windowThread.load() == std::this_thread::get_id(); }

BOOL PostToClient(ULONG msg, MPARAM mp1, MPARAM mp2) {
  const HWND client = GetClientWindow();
  return client ? WinPostMsg(client, msg, mp1, mp2) : FALSE;
}

BOOL PostFrameNull(MPARAM mp1, MPARAM mp2) {
  const HWND frame = GetClientFrame();
  return frame ? WinPostMsg(frame, WM_NULL, mp1, mp2) : FALSE;
}

bool IsFrameMinimized() { return FrameHas(SWP_MINIMIZE); }
bool IsFrameMaximized() { return FrameHas(SWP_MAXIMIZE); }

}  // namespace olm
