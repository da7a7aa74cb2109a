// The drag layer of the client: every window that takes part in drag and
// drop (lists, calendar, month grid, graph, time line, palette, icon bar,
// client window) passes its own kinds and ids here; what a drop does to a
// note is decided here.
//
// A drag carries exactly one item. All work runs on the client's window
// thread. DM_DROP and DM_RENDER only record what is to be done and post a
// message to the same window (UM_DEFERREDDROP, UM_DEFERREDRENDER), so the
// source and the target are never blocked inside each other's messages.
//
// Promises:
// - One source drag is remembered per process: from StartDrag until the
//   target ends the conversation, or until the drag ends without a drop.
// - Every drop keeps its own state (its drag information and request) until
//   it is processed, and its conversation is always ended, reporting
//   DMFL_TARGETSUCCESSFUL only when the drop did what it was asked to do.
// - While the client waits for another program to render a dropped item,
//   it takes no further drops.
// - Posted texts (a dropped file's name) are owned copies that the
//   receiver frees.
#ifndef CLIENT_VIEWS_DRAG_AND_DROP_H_
#define CLIENT_VIEWS_DRAG_AND_DROP_H_

#include <cstdint>
#include <string>

#include "client/toolkit/client_state.h"
#include "client/views/drag_kind.h"
#include "platform/gui/pm.h"

namespace olm {

// Builds the drag item (type, mechanisms, pointer from the kinds) and runs
// the modal drag. 1 when a drag ran; 0 when the item id is 0 or the item
// could not be set up. The drag text (cut to 255 characters) is what a
// rendering as text writes.
int StartDrag(HAB hab, HWND source, DragKind kinds, uint32_t itemId, const std::string& text);
// The drag information block of a drag of one item from `source` (the
// item's type, mechanisms and operations from the kinds); null when it
// cannot be made. StartDrag runs the drag with it.
PDRAGINFO MakeDragInfo(HWND source, DragKind kinds, uint32_t itemId);
// The same, for note lists.
int StartListDrag(HAB hab, HWND source, DragKind kinds, uint32_t itemId, const std::string& text);

// The answer to DM_DRAGOVER: operation in the high 16 bits, indicator
// (DOR_*) in the low 16 bits.
MRESULT EvaluateDragOver(HAB hab, HWND window, DragKind target, PDRAGINFO info, uint32_t targetId);
// DM_DROP: classifies the dropped item and posts UM_DEFERREDDROP to the
// window; answers 0.
MRESULT Drop(HAB hab, HWND window, DragKind target, PDRAGINFO info, uint32_t targetId);
// DM_DROPHELP: posts UM_HELPFORID with the help panel of such a drop to the
// client window; answers 0.
MRESULT DropHelp(HAB hab, HWND window, DragKind target, PDRAGINFO info);

// The one routing of drag messages that every taking-part window shares.
// True for the messages of the drag conversation that HandleDragMessage
// (client_views.h) takes whatever the window: DM_DISCARDOBJECT,
// DM_PRINTOBJECT, DM_RENDERPREPARE, DM_RENDERCOMPLETE, DM_RENDER, DM_PRINT,
// DM_ENDCONVERSATION, UM_DEFERREDDROP and UM_DEFERREDRENDER.
bool IsDragLayerMessage(ULONG msg);
// For the window's own drag messages (WM_BEGINDRAG, DM_DRAGOVER,
// DM_DRAGLEAVE, DM_DROP, DM_DROPHELP, also relayed from a child by
// UM_CHILDDRAGBASE): the plain message number, or 0 for any other message.
ULONG WindowDragMessage(ULONG msg);
// Runs one of those messages for a spot of kinds `kinds` and id `id` (a
// drag of `text` as source): StartDrag, EvaluateDragOver, Drop or
// DropHelp; 0 for DM_DRAGLEAVE.
MRESULT RunWindowDrag(HWND window, ULONG dragMsg, MPARAM mp1, DragKind kinds, uint32_t id, const std::string& text);

// Drags on the children of a window that announce themselves with
// UM_DRAGCHILD before relaying a drag message (calendar and month-grid
// cells, the pane's captions): what the announced child carries and which
// child shows drop-target emphasis.
struct ChildDragSpot {
  HWND child = 0;        // the child announced last
  DragKind kinds = 0;    // 0: it carries nothing, the drag gets the default processing
  uint32_t value = 0;    // its date, or -1 for the view
  bool checkSource = true;  // the child shows checked while it is dragged
  HWND emphasised = 0;   // the child painted as the drop target
};
// Runs a relayed drag message (UM_CHILDDRAGBASE + the message) for the
// spot. `emphasis` paints a child's target emphasis on or off; `text` is
// the drag text when the child is the source.
MRESULT RunChildDrag(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2, ChildDragSpot* spot, const std::string& text,
                     void (*emphasis)(HWND child, bool on));

// The drag notifications of a note list container (the summary pane's,
// Choose Note's) for its owner: its lines are notes of the current summary
// (phone book lines in phone book views); a drop between lines falls after
// the line above (`between` remembers the last drag-after); a line drags
// its note with its text. The answer to the notification.
MRESULT RunNoteListDrag(HWND owner, HWND list, USHORT code, MPARAM mp2, bool* between);

// The ClientState of the active dialog, else the client's own (asked of
// the client window); null without a client window.
ClientState* QueryActiveClientState();

// Writes the current summary's request (its kind in postType) as a
// 480-byte view record; the file system's result.
int RenderViewToFile(const std::string& fileName);

// Drop-target emphasis of a button-like window, painted through a drag
// presentation space with the owner-drawn button painter.
void PaintDragEmphasis(HWND button, bool pressed, int area, ULONG style);
// An inverted outline through a drag presentation space (drawn twice, it
// is gone); the dotted one through an ordinary presentation space.
void DrawDragTargetBox(HWND window, const POINTL& corner, const POINTL& opposite);
void DrawDottedBox(HWND window, const POINTL& corner, const POINTL& opposite);

// Removes one trailing path separator from a non-empty path.
std::string StripTrailingBackslash(std::string path);

// What the layer remembers, for tests.
struct DragLayerState {
  uint32_t sourceItemId = 0;
  bool sourceActive = false;
  std::string sourceText;
  int pendingDrops = 0;
  bool renderWaiting = false;
};
DragLayerState QueryDragLayerState();
// The wait between render attempts (1000 ms; tests shorten it).
void SetRenderRetryWaitForTesting(ULONG milliseconds);

}  // namespace olm

#endif  // CLIENT_VIEWS_DRAG_AND_DROP_H_
