// Window texts: set and read through WM_SETWINDOWPARAMS and
// WM_QUERYWINDOWPARAMS, so that every class keeps its text its own way.
#include <cstring>

#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
  WNDPARAMS wp{};
  wp.fsStatus = WPM_TEXT;
  wp.pszText = const_cast<PSZ>(pszText ? pszText : "");
  wp.cchText = static_cast<ULONG>(std::strlen(wp.pszText));
  // The lookup drops the tree lock before the send, because the window procedure must not run
  // while it is held.
  if (!gui::FindWindow(hwnd)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &wp, nullptr) ? TRUE : FALSE;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  if (!gui::FindWindow(hwnd)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return 0;
  }
  WNDPARAMS wp{};
  wp.fsStatus = WPM_CCHTEXT;
  // wp starts zeroed, so a procedure that fills in nothing yields length 0.
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
  return static_cast<LONG>(wp.cchText);
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
  if (!pchBuffer || cchBufferMax <= 0) return 0;
  // Ended at once, so that an unknown window, or a procedure that writes nothing, leaves an empty
  // string.
  pchBuffer[0] = 0;
  if (!gui::FindWindow(hwnd)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return 0;
  }
  WNDPARAMS wp{};
  wp.fsStatus = WPM_TEXT;
  wp.cchText = static_cast<ULONG>(cchBufferMax);
  wp.pszText = pchBuffer;
  WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
  // cchText was passed as the full buffer size, so the last byte is forced to zero whatever the
  // procedure wrote: a buffer of 10 returns at most 9 characters.
  pchBuffer[cchBufferMax - 1] = 0;
  return static_cast<LONG>(std::strlen(pchBuffer));
}
