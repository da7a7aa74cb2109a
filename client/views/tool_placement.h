// The placement of a floating tool window (the calendar, the note palette)
// in one placement mode: where its frame stands on the screen, whether that
// is usable, and whether the frame sits at its default anchor, in which
// case only its size is remembered and the anchor gives the position.
//
// Both tool windows place and capture through the routines here; they
// differ only in their anchor: the calendar's upper-right corner goes to
// the upper-right corner of its reference window (the client window, or
// the screen in desktop mode), the palette's lower-left corner to a point
// the client gives (above the left end of the summary pane).
#ifndef CLIENT_VIEWS_TOOL_PLACEMENT_H_
#define CLIENT_VIEWS_TOOL_PLACEMENT_H_

#include "platform/gui/pm.h"

namespace olm {

struct ToolPlacement {
  LONG x = 0, y = 0, cx = 0, cy = 0;  // screen coordinates of the frame
  bool valid = false;                 // cx and cy non-zero
  bool anchored = false;
};

// Where a tool window sits by default: a point in screen coordinates and
// the corner of the frame that goes there.
struct ToolAnchor {
  enum Corner { kLowerLeft, kUpperRight };
  POINTL point{0, 0};
  Corner corner = kLowerLeft;
};

// The anchor at the upper-right corner of `reference` (the screen for the
// desktop), moved out by one border to the right and up.
ToolAnchor UpperRightAnchorOf(HWND reference);
// The anchor at point (x, y) of `reference`, mapped to the screen.
ToolAnchor LowerLeftAnchorAt(HWND reference, LONG x, LONG y);

// The frame's position when it stands at the anchor with size cx, cy.
POINTL ToolPositionAt(const ToolAnchor& anchor, LONG cx, LONG cy);

// Places the frame on top: a current record that is not anchored gives
// position and size; an anchored one gives the size, and the anchor the
// position; without a record the frame takes the default size at the
// anchor. A size of 0 in either extent is never applied.
void PlaceToolWindow(HWND frame, const ToolPlacement* current, LONG defaultCx, LONG defaultCy,
                     const ToolAnchor& anchor);

// While the main window that owns the frame is maximized, a frame whose
// record is not anchored stays inside the owner (the client window, below
// the main window's title and menu bars): it moves, keeping its size, the
// least way that brings it in; one too large for it goes to the client
// window's upper-left corner. Nothing happens for an anchored record (its
// anchor lies in the client window already), an unowned frame or a main
// window that is not maximized.
void KeepToolInsideMaximizedOwner(HWND frame, const ToolPlacement* current);

// The record of a tool window's place beside the normal (not maximized)
// main window, set aside while the main window is maximized: on the
// restore the tool goes back there, not where the maximized window had
// moved it; a program ended while maximized saves it.
struct ToolPlacementAside {
  ToolPlacement record;
  bool held = false;
  void Keep(const ToolPlacement& p) {
    record = p;
    held = true;
  }
  // Puts the kept record back into `p`; false when none was kept.
  bool PutBack(ToolPlacement* p) {
    if (!held) return false;
    *p = record;
    held = false;
    return true;
  }
};

// Fills the record from the frame's position and size and decides whether
// the frame's anchor corner lies at the anchor (within a sizing border).
// False (record invalid) for a frame of no size.
bool CaptureToolPlacement(ToolPlacement* p, HWND frame, const ToolAnchor& anchor);

// Writes the record under the key (x;y;cx;cy;), or deletes the key.
int WriteToolPlacement(HAB hab, const char* app, const char* key, const ToolPlacement& p);
// Reads the key into the record when it reads without error with a size;
// the anchored flag is kept. The read's result.
int ReadToolPlacement(HAB hab, const char* app, const char* key, ToolPlacement* p);

}  // namespace olm

#endif  // CLIENT_VIEWS_TOOL_PLACEMENT_H_
