// The backend's start and the null backend's screen, for the core's own
// start-up (anchor_block.cpp) and SetNullScreenSize (system_classes.cpp).
#ifndef PLATFORM_GUI_CORE_BACKEND_INTERNAL_H_
#define PLATFORM_GUI_CORE_BACKEND_INTERNAL_H_

#include "platform/gui/core/backend.h"
#include "platform/gui/core/pm_types.h"

namespace gui {

// Makes the process's backend from the registered factory (the null backend
// when none is registered or it makes none); the calling thread becomes the
// backend's thread. False, changing nothing, when the backend was made
// before. The caller serialises the calls.
bool StartBackendOnce();

// Sets the null backend's screen size (the desktop window does not follow).
void SetNullBackendScreen(LONG cx, LONG cy);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_BACKEND_INTERNAL_H_
