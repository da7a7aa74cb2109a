// The frame classes (frame, menu, title bar): their window procedures, and
// InstallFrames, which registers them with the core for WinInitialize and
// hooks the frames' part of message handling into the core: accelerator
// translation before dispatch, and the menu that takes the keyboard in menu
// mode.
#ifndef PLATFORM_GUI_FRAMES_FRAME_CLASSES_H_
#define PLATFORM_GUI_FRAMES_FRAME_CLASSES_H_

#include "platform/gui/core/pm_types.h"

namespace gui {


// Registers the frames' classes and hooks with the core (idempotent).
void InstallFrames();

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_FRAME_CLASSES_H_
