// Input state shared inside the core.
#ifndef PLATFORM_GUI_CORE_INPUT_INTERNAL_H_
#define PLATFORM_GUI_CORE_INPUT_INTERNAL_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

void QueryPointerPosition(POINTL* out);
// The capture window, or 0.
HWND CaptureWindow();
// Forgets a dead capture window.
void ForgetCaptureIfDead();
// The window that has the keyboard now: a menu in menu mode, the focus
// window, or the active window.
HWND KeyboardTarget();
// Posts a keyboard message whose window is decided again when it is taken
// from the queue (QMSG.reserved marks it).
void PostKeyMessage(HWND target, ULONG msg, MPARAM mp1, MPARAM mp2);
inline constexpr ULONG kRouteWhenTaken = 0x4B455953;

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_INPUT_INTERNAL_H_
