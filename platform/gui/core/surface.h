// Top-level windows on the screen: each top-level window made on the
// backend's thread gets a backend surface and a retained image (canvas) of
// its size; the core keeps both in step with the window.
#ifndef PLATFORM_GUI_CORE_SURFACE_H_
#define PLATFORM_GUI_CORE_SURFACE_H_

#include <functional>

#include "platform/gui/core/canvas.h"
#include "platform/gui/core/pm_types.h"

namespace gui {

void AttachSurfaceIfTopLevel(HWND hwnd);
void DetachSurface(HWND hwnd);
// Sends the window's rectangle, visibility, state and title to the backend.
void SyncSurface(HWND hwnd);
// Makes or resizes the canvas of a top-level window to the window's size.
void SyncCanvasSize(HWND hwnd);
// Runs `fn` with the canvas of a top-level window (null when it has none)
// while holding the tree lock, so the canvas cannot die meanwhile.
void WithWindowCanvas(HWND hwnd, const std::function<void(Canvas*)>& fn);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_SURFACE_H_
