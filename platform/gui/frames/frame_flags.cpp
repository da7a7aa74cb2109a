/*
 * Maps frame creation flags to frame style bits, and tells a frame from other windows by its class
 * name.
 */
#include "platform/gui/frames/frame_flags.h"

#include <cstring>

#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/window.h"

namespace gui {

// Flags without a style counterpart here, such as FCF_MENU, are dropped: FCF_SIZEBORDER | FCF_MENU
// gives FS_SIZEBORDER alone.
ULONG FrameStyleFromFlags(ULONG fcf) {
  ULONG s = 0;
  if (fcf & FCF_SIZEBORDER) s |= FS_SIZEBORDER;
  if (fcf & FCF_DLGBORDER) s |= FS_DLGBORDER;
  if (fcf & FCF_BORDER) s |= FS_BORDER;
  if (fcf & FCF_NOBYTEALIGN) s |= FS_NOBYTEALIGN;
  if (fcf & FCF_NOMOVEWITHOWNER) s |= FS_NOMOVEWITHOWNER;
  if (fcf & FCF_SYSMODAL) s |= FS_SYSMODAL;
  if (fcf & FCF_SCREENALIGN) s |= FS_SCREENALIGN;
  if (fcf & FCF_MOUSEALIGN) s |= FS_MOUSEALIGN;
  if (fcf & FCF_TASKLIST) s |= FS_TASKLIST;
  if (fcf & FCF_SHELLPOSITION) s |= FS_SHELLPOSITION;
  if (fcf & FCF_ICON) s |= FS_ICON;
  if (fcf & FCF_ACCELTABLE) s |= FS_ACCELTABLE;
  return s;
}

// A name length of 0 counts as no frame.
bool IsFrameWindow(HWND hwnd) {
  char name[8] = {};
  return WinQueryClassName(hwnd, sizeof name, name) > 0 && std::strcmp(name, WC_FRAME) == 0;
}

}  // namespace gui
