/*
 * Finds the window a control reports to and tells whether it may take input. Nothing is cached, so
 * a new owner, parent or enable state counts from the next call.
 */
#include "platform/gui/controls/control_notify.h"

#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"

namespace gui {

HWND ControlOwner(HWND control) {
  HWND o = WinQueryWindow(control, QW_OWNER);
  if (o) return o;
  HWND p = WinQueryWindow(control, QW_PARENT);
  // A control directly under the desktop or object window has nobody to notify; NotifyOwner then
  // returns null.
  if (p == WinQueryDesktopWindow(0, 0) || p == WinQueryObjectWindow(0)) return 0;
  return p;
}

MRESULT NotifyOwner(HWND control, USHORT code, MPARAM mp2) {
  const HWND o = ControlOwner(control);
  if (!o) return nullptr;
  return WinSendMsg(o, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(control, QWS_ID), code), mp2);
}

bool ControlDisabled(HWND control) {
  const HWND desktop = WinQueryDesktopWindow(0, 0);
  for (HWND h = control; h && h != desktop; h = WinQueryWindow(h, QW_PARENT)) {
    if (!WinIsWindowEnabled(h)) return true;
  }
  return false;
}

ULONG ControlStyle(HWND control) { return WinQueryWindowULong(control, QWL_STYLE); }

bool ControlHasStyle(HWND control, ULONG bits) { return (ControlStyle(control) & bits) != 0; }

}  // namespace gui
