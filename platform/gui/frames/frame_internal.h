// Frame internals shared with the dialog manager and the frames' install.
#ifndef PLATFORM_GUI_FRAMES_FRAME_INTERNAL_H_
#define PLATFORM_GUI_FRAMES_FRAME_INTERNAL_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

// The frame class's window procedure (dialogs are frames underneath).
MRESULT FrameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// What a frame asks first about its WM_HELP: true when the handler took
// it. The help manager is set here when the frames are installed (it
// makes frames of its own, so the frame cannot call it directly).
using FrameHelpHandler = bool (*)(HWND frame, MPARAM mp1, MPARAM mp2);
void SetFrameHelpHandler(FrameHelpHandler handler);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_FRAME_INTERNAL_H_
