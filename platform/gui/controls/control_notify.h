// How the layer's controls reach their owner, and read their own style.
#ifndef PLATFORM_GUI_CONTROLS_CONTROL_NOTIFY_H_
#define PLATFORM_GUI_CONTROLS_CONTROL_NOTIFY_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

// The control's owner, or its parent when it has none.
HWND ControlOwner(HWND control);
// Sends WM_CONTROL (id | code<<16, mp2) to the owner; its answer.
MRESULT NotifyOwner(HWND control, USHORT code, MPARAM mp2);
// True when the control or a parent of it is disabled.
bool ControlDisabled(HWND control);

// The control's style bits (QWL_STYLE), and whether any of `bits` is set.
ULONG ControlStyle(HWND control);
bool ControlHasStyle(HWND control, ULONG bits);

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_CONTROL_NOTIFY_H_
