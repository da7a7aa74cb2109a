// Focus and activation bookkeeping used by window destruction and
// positioning.
#ifndef PLATFORM_GUI_CORE_FOCUS_INTERNAL_H_
#define PLATFORM_GUI_CORE_FOCUS_INTERNAL_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

// Before a tree dies: the focus and the activation leave it (the capture
// leaves it first, through ReleaseCaptureInDyingTree).
void MoveFocusOutOfDyingTree(HWND root);
// After a tree died: forget it in the focus state.
void AfterWindowDestroyed(HWND root);
// A top-level window became hidden or minimised: activate another one when
// it was the active window.
void ActivateAnotherIfActive(HWND top);
// The top-level frame of a window that can be activated (0 when none).
HWND ActivatableTopLevel(HWND hwnd);
// The screen (its window manager, or a key it gave a surface) activated or
// deactivated the top-level window `hwnd`; on the window's thread.
void ActivateFromBackend(HWND hwnd, bool active);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_FOCUS_INTERNAL_H_
