// The placement of a floating tool window (the calendar, the note palette)
// in one placement mode: where its frame stands on the screen, whether that
// is usable, and whether the frame sits at its default anchor, in which
// case only its size is remembered and the anchor gives the position.
#ifndef CLIENT_VIEWS_TOOL_PLACEMENT_H_
#define CLIENT_VIEWS_TOOL_PLACEMENT_H_

#include "platform/gui/pm.h"

namespace olm {

struct ToolPlacement {
  LONG x = 0, y = 0, cx = 0, cy = 0;  // screen coordinates of the frame
  bool valid = false;                 // cx and cy non-zero
  bool anchored = false;
};

// Fills the record from the frame's position and size and decides whether
// its upper-right corner is at the reference's upper-right corner (within
// a sizing border); the reference is mapped to the screen unless it is the
// desktop. False (record invalid) for a frame of no size.
bool CaptureToolPlacement(ToolPlacement* p, HWND frame, HWND reference);

// Anchoring test on plain rectangles (x, y, cx, cy).
bool IsToolAnchored(const ToolPlacement& p, LONG refX, LONG refY, LONG refCx, LONG refCy, LONG borderX,
                    LONG borderY);

// Writes the record under the key (x;y;cx;cy;), or deletes the key.
int WriteToolPlacement(HAB hab, const char* app, const char* key, const ToolPlacement& p);
// Reads the key into the record when it reads without error with a size;
// the anchored flag is kept. The read's result.
int ReadToolPlacement(HAB hab, const char* app, const char* key, ToolPlacement* p);

}  // namespace olm

#endif  // CLIENT_VIEWS_TOOL_PLACEMENT_H_
