// Drags between processes: a drag run by DrgDrag in one process over the
// surfaces of another process of the layer on the same screen.
//
// The backend tells which process's surface is topmost under the pointer
// (Backend::ForeignSurfaceAt). The source's modal drag then talks to that
// process over the processes' endpoints in the drag wire form
// (drag_wire.h): each move asks the other process, which turns the drag
// into an incoming drag for its windows (drag_external.h), so they get
// DM_DRAGOVER, DM_DRAGLEAVE, DM_DROP and DM_DROPHELP with a drag
// information block of their own process, exactly as for a drag of their
// own; the answer comes back for the source's pointer and for its drop.
//
// The items' windows of such a block are stand-ins in the target's process
// (object windows): DM_ENDCONVERSATION sent to one reaches the source's item
// window as DM_ENDCONVERSATION with the item id and the target's flags, so
// the source learns whether the drop did what it was asked. Rendering
// (DM_RENDERPREPARE, DM_RENDER) and the desktop objects' requests
// (DM_DISCARDOBJECT, DM_PRINTOBJECT) do not travel between processes: a
// stand-in answers FALSE and DRR_ABORT, so such a target gives up.
//
// Waits: the source waits for each answer on its window thread (handling
// messages sent to it meanwhile) for as long as the target process lives,
// as a message sent to another process's window waits. A busy machine can
// hold an answer back for many seconds, and a drop counted as none
// meanwhile would still be taken by the target once it got to it: the
// item would move while its source believed it stayed. The target's end,
// looked for every kRemoteDragLivenessMs, ends the wait as "no drop"; so
// does a target whose window thread ends before it answered.
#ifndef PLATFORM_GUI_SERVICES_DRAG_REMOTE_H_
#define PLATFORM_GUI_SERVICES_DRAG_REMOTE_H_

#include <cstdint>
#include <string>

#include "platform/gui/core/backend.h"
#include "platform/gui/services/drag.h"

namespace gui {

inline constexpr int64_t kRemoteDragLivenessMs = 250;

// The source's side of one modal drag.
class RemoteDragSource {
 public:
  RemoteDragSource();
  ~RemoteDragSource();  // leaves the target still there
  RemoteDragSource(const RemoteDragSource&) = delete;
  RemoteDragSource& operator=(const RemoteDragSource&) = delete;

  // The surface of another process topmost at `pos`, if any.
  static bool SurfaceAt(POINTL pos, SurfaceTag* tag);

  bool active() const { return target_.pid != 0; }
  bool IsOver(const SurfaceTag& surface) const {
    return active() && target_.pid == surface.pid && target_.real_pid == surface.real_pid &&
           target_.window == surface.window;
  }
  // The pointer is over `surface` at `pos`: DM_DRAGOVER there (a change of
  // surface first leaves the old one). The answer (DOR_* | DO_* << 16);
  // DOR_NODROP when the other process ended without answering,
  // DOR_NEVERDROP when the drag cannot travel.
  ULONG Over(const SurfaceTag& surface, PDRAGINFO info, POINTL pos, USHORT operation);
  // The pointer left the surface, or the drag ended without a drop there.
  void Leave();
  // Dropped at `pos`: a handle that stands for the window that took the
  // drop (not a window of this process), or 0. After a drop the items'
  // windows get DM_ENDCONVERSATION when the target ends the conversation.
  HWND Drop(PDRAGINFO info, POINTL pos, USHORT operation);
  // F1: DM_DROPHELP at the target; the drag is over there.
  void Help();

 private:
  uint32_t drag_;
  uint32_t sequence_ = 0;
  SurfaceTag target_;
};

// Registers the endpoint's handler of drag datagrams and the stand-ins'
// window class (InstallServices).
void InstallRemoteDrags();

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DRAG_REMOTE_H_
