// Drags that come from other programs: files dragged over the layer's
// windows by the desktop (the backend turns its drag events into these
// calls). While such a drag is over a window, it is a drag like any other
// for the window: a drag information block with one item per file (see
// drag.h for the items), DM_DRAGOVER as the pointer moves, DM_DRAGLEAVE when
// it leaves, DM_DROP when it is dropped on a window that answered DOR_DROP.
// The block belongs to the target after a drop (it deletes the string
// handles and frees the block when it has processed the drop); after a
// leave the layer frees it. One such drag at a time; calls are made on the
// backend's thread.
#ifndef PLATFORM_GUI_SERVICES_DRAG_EXTERNAL_H_
#define PLATFORM_GUI_SERVICES_DRAG_EXTERNAL_H_

#include <string>
#include <vector>

#include "platform/gui/services/drag.h"

namespace gui {

struct ExternalDragFile {
  std::string path;   // absolute Linux path
  bool text = false;  // a text file: "Plain Text", "<DRM_OS2FILE,DRF_TEXT>"
};

// The drag is at `pos` (desktop) with the user's operation (DO_DEFAULT,
// DO_COPY, DO_MOVE, DO_LINK); `supported` are the DO_*ABLE operations the
// other program allows. Returns the answer of the window under the pointer
// (DOR_* in the low word, DO_* in the high word); DOR_NEVERDROP when no
// window is there or there are no files.
ULONG ExternalDragOver(const std::vector<ExternalDragFile>& files, USHORT supported, POINTL pos, USHORT operation);
void ExternalDragLeave();
// The drop at `pos`: the window that took it, or 0 (then nothing was
// dropped and the drag is over).
HWND ExternalDrop(POINTL pos, USHORT operation);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DRAG_EXTERNAL_H_
