// Invalidation and WM_PAINT bookkeeping shared by the core's modules.
#ifndef PLATFORM_GUI_CORE_PAINT_INTERNAL_H_
#define PLATFORM_GUI_CORE_PAINT_INTERNAL_H_

#include <memory>

#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/window_record.h"

namespace gui {

class MessageQueue;

// Invalidates `rect` (window coordinates; null = all) of a visible window,
// the overlapping parts of its children and of the siblings above it. Lock
// held.
void InvalidateLocked(Window& w, const RECTL* rect, bool include_children);
// Invalidates the area a window covers in its parent (before it moves,
// shrinks or hides). Lock held.
void InvalidateParentAreaLocked(const Window& w);
// Finds a window of the queue that needs painting (parents first).
bool TakePaintMessage(const std::shared_ptr<MessageQueue>& q, HWND hwndFilter, QMSG* out);
// Sends WM_PAINT and makes sure the window does not ask again for the same
// invalidation when its procedure did not validate it.
MRESULT DispatchPaint(HWND hwnd);

// Takes the window's area to paint (its invalid rectangle, or the whole
// window when nothing is invalid) and marks the window valid. False, with
// PMERR_INVALID_HWND recorded, for a bad handle.
bool TakePaintRect(HWND hwnd, RECTL* paint);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_PAINT_INTERNAL_H_
