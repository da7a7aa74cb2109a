/*
 * Covers the screen with a coloured window for a set time, once or in a series. The calling thread
 * creates, paints and destroys each window itself and sleeps in between, so it handles no queued
 * messages meanwhile.
 */
#include "client/toolkit/visual_alarm.h"

#include <chrono>
#include <thread>

#include "client/toolkit/colour_scheme.h"

namespace olm {
namespace {

testing::VisualAlarmObserver g_observer = nullptr;

constexpr ULONG kFlashMs = 250;
constexpr int kAlarmArea = 1;

}  // namespace

namespace testing {
void SetVisualAlarmObserver(VisualAlarmObserver observer) { g_observer = observer; }
}  // namespace testing

int ShowVisualAlarm(HWND owner, ULONG milliseconds, int area) {
  if (area < 0) area = kAlarmArea;
  const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  HWND flash = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", SS_TEXT | WS_SAVEBITS, 0, 0, cx, cy, owner, HWND_TOP,
                               kVisualAlarmId, nullptr, nullptr);
  if (flash == NULLHANDLE) return -1;
  // The window is created without WS_VISIBLE, so the colours are in place before it first shows.
  ApplyAreaColors(flash, area);
  WinShowWindow(flash, TRUE);
  WinUpdateWindow(flash);  // painted now, not when the queue is next read
  if (g_observer != nullptr) g_observer(flash);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  WinDestroyWindow(flash);
  return 0;
}

int FlashVisualAlarm(HWND owner, int count, int area) {
  int rc = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kFlashMs));
    // A failed flash leaves the result at -1, yet the remaining ones are still tried.
    rc |= ShowVisualAlarm(owner, kFlashMs, area);
  }
  return rc;
}

}  // namespace olm
