// Drags that come from outside the process: files dragged over the layer's
// windows by the desktop (the backend turns its drag events into these
// calls), and drags of the layer's windows in other processes
// (drag_remote.h). While such a drag is over a window, it is a drag like any
// other for the window: a drag information block (for files one item per
// file, see drag.h for the items), DM_DRAGOVER as the pointer moves,
// DM_DRAGLEAVE when it leaves, DM_DROP when it is dropped on a window that
// answered DOR_DROP, DM_DROPHELP for F1. The block belongs to the target
// after a drop or a help (it deletes the string handles and frees the block
// when it has processed the drop); after a leave the layer frees it. One
// such drag at a time; calls are made on the backend's thread.
#ifndef PLATFORM_GUI_SERVICES_DRAG_EXTERNAL_H_
#define PLATFORM_GUI_SERVICES_DRAG_EXTERNAL_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/services/drag.h"

namespace gui {

struct ExternalDragFile {
  std::string path;   // absolute Linux path
  bool text = false;  // a text file: "Plain Text", "<DRM_OS2FILE,DRF_TEXT>"
};

// A drag from outside. Its block is made when the drag is first seen and
// kept while further calls name the same identity; another identity ends
// the drag that was there.
struct IncomingDrag {
  std::string identity;
  std::function<PDRAGINFO()> make;  // a new block, or null when it cannot be made
  HWND source = 0;                  // the block's hwndSource
};

// The drag is at `pos` (desktop) with the user's operation: the answer of
// the window under the pointer (DOR_* in the low word, DO_* in the high
// word); DOR_NEVERDROP when no window is there or no block could be made.
ULONG IncomingDragOver(const IncomingDrag& drag, POINTL pos, USHORT operation);
void IncomingDragLeave();
// The drop at `pos`: the window that took it, or 0 (then nothing was
// dropped and the drag is over).
HWND IncomingDrop(POINTL pos, USHORT operation);
// F1 over a window: DM_DROPHELP to the window under the pointer, which then
// owns the block; the drag is over.
void IncomingDropHelp();

// The drag is at `pos` (desktop) with the user's operation (DO_DEFAULT,
// DO_COPY, DO_MOVE, DO_LINK); `supported` are the DO_*ABLE operations the
// other program allows. Returns the answer of the window under the pointer
// (DOR_* in the low word, DO_* in the high word); DOR_NEVERDROP when no
// window is there or there are no files.
// Its leave and drop are IncomingDragLeave and IncomingDrop.
ULONG ExternalDragOver(const std::vector<ExternalDragFile>& files, USHORT supported, POINTL pos, USHORT operation);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DRAG_EXTERNAL_H_
