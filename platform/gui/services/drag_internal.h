// What the drag calls share inside the layer: the registry of drag blocks
// and the strings behind string handles.
#ifndef PLATFORM_GUI_SERVICES_DRAG_INTERNAL_H_
#define PLATFORM_GUI_SERVICES_DRAG_INTERNAL_H_

#include <string>

#include "platform/gui/services/drag.h"

namespace gui {

// A drag information block that no DrgFreeDraginfo has freed yet (or whose
// free waits for the end of its drag).
bool IsUsableDragInfo(const DRAGINFO* pdinfo);
// Keeps the block alive while a drag runs with it: a free meanwhile takes
// effect at UnpinDragInfo. False when the block is not usable.
bool PinDragInfo(PDRAGINFO pdinfo);
void UnpinDragInfo(PDRAGINFO pdinfo);

// The transfer block that holds `p` (any of its records) gets one more
// hold, which DrgFreeDragtransfer gives back. False when `p` is none.
bool HoldDragTransfer(const void* p);
void ReleaseDragTransferHold(const void* p);

// The string behind a handle; false for an invalid handle.
bool StringOfHandle(HSTR hstr, std::string* out);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DRAG_INTERNAL_H_
