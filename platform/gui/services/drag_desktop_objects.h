// Stand-ins for the desktop's shredder and printer objects as drop targets,
// so that the rendering mechanisms "DRM_DISCARD" and "DRM_PRINT" have a
// window to be dropped on (the Linux desktop has neither object).
//
// Both take a drop when every item offers their mechanism (any format): the
// shredder with the move operation (or none chosen), the printer with copy
// (or none chosen). After the drop has returned they ask the source window
// of the items: DM_DISCARDOBJECT (mp1 the PDRAGINFO) and DM_PRINTOBJECT (mp1
// the PDRAGINFO, mp2 a PRINTDEST naming the printer by the window's text),
// once per source window. The answer DRR_SOURCE means the source did it;
// these stand-ins never discard or print anything themselves, so DRR_TARGET
// counts as DRR_ABORT. Then they end the conversation: string handles
// deleted, DM_ENDCONVERSATION to each item's window with
// DMFL_TARGETSUCCESSFUL (the source did it) or DMFL_TARGETFAIL, and the drag
// information freed.
#ifndef PLATFORM_GUI_SERVICES_DRAG_DESKTOP_OBJECTS_H_
#define PLATFORM_GUI_SERVICES_DRAG_DESKTOP_OBJECTS_H_

#include "platform/gui/core/pm_types.h"

inline constexpr char WC_SHREDDEROBJECT[] = "Gui.ShredderObject";
inline constexpr char WC_PRINTEROBJECT[] = "Gui.PrinterObject";

namespace gui {

// Registers both classes for the calling thread's anchor block.
bool RegisterDesktopObjectClasses(HAB hab);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DRAG_DESKTOP_OBJECTS_H_
