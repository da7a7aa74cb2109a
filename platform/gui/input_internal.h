// Input state shared inside the core.
#ifndef PLATFORM_GUI_INPUT_INTERNAL_H_
#define PLATFORM_GUI_INPUT_INTERNAL_H_

#include "platform/gui/pm_types.h"

namespace gui {

void QueryPointerPosition(POINTL* out);
// The capture window, or 0.
HWND CaptureWindow();
// Forgets a dead capture window.
void ForgetCaptureIfDead();

}  // namespace gui

#endif  // PLATFORM_GUI_INPUT_INTERNAL_H_
