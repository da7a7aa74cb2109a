// Input state shared inside the core.
#ifndef PLATFORM_GUI_CORE_INPUT_INTERNAL_H_
#define PLATFORM_GUI_CORE_INPUT_INTERNAL_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

// The capture window, or 0.
HWND CaptureWindow();
// Before a tree dies: releases the capture when a window of it holds it.
void ReleaseCaptureInDyingTree(HWND root);
// Forgets a dead capture window.
void ForgetCaptureIfDead();
// The window that has the keyboard now: a menu in menu mode, the focus
// window, or the active window. The queue reaches it through the key target
// hook (hooks.h), registered when the layer starts.
HWND KeyboardTarget();

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_INPUT_INTERNAL_H_
