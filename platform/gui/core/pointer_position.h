// The pointer's position on the desktop as the input last saw it: the input
// records it, the queue stamps it on every message it takes in (QMSG.ptl).
// Any thread may call.
#ifndef PLATFORM_GUI_CORE_POINTER_POSITION_H_
#define PLATFORM_GUI_CORE_POINTER_POSITION_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

void RecordPointerPosition(POINTL pos);
void QueryPointerPosition(POINTL* out);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_POINTER_POSITION_H_
