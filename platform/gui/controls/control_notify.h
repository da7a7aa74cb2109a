// How the layer's controls reach their owner.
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

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_CONTROL_NOTIFY_H_
