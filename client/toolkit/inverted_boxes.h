// Inverted boxes for tracking a selection with the pointer: drawing a box
// inverted twice restores the screen, so a tracked box moves by inverting
// the old one and the new one (or only the strips where they differ).
// A null presentation space means the window's own, taken and released
// here. Corners are two points of the box, the first the lower left.
#ifndef CLIENT_TOOLKIT_INVERTED_BOXES_H_
#define CLIENT_TOOLKIT_INVERTED_BOXES_H_

#include "platform/gui/pm.h"

namespace olm {

void DrawInvertedBox(HWND window, HPS hps, const POINTL& corner, const POINTL& opposite);
void DrawInvertedFrame(HWND window, HPS hps, const POINTL& corner, const POINTL& opposite);

// Moves an inverted box from `oldBox` to `newBox` (two corners each). Boxes
// with the same bottom and top whose old left edge lies left of the new
// right edge only have the strips inverted in which their left or right
// edges differ; any other pair inverts the old box and then the new one.
void DrawInvertedTrackBox(HWND window, HPS hps, const POINTL oldBox[2], const POINTL newBox[2]);

// Widens the box to the minimum width, then heightens it to the minimum
// height, each side moving by half of what is missing.
void EnsureMinimumBoxSize(POINTL* corner, POINTL* opposite, LONG minWidth, LONG minHeight);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_INVERTED_BOXES_H_
