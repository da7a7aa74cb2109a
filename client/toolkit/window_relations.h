// Where windows stand to one another: owner and parent chains, overlap,
// and placing one window relative to another.
#ifndef CLIENT_TOOLKIT_WINDOW_RELATIONS_H_
#define CLIENT_TOOLKIT_WINDOW_RELATIONS_H_

#include "platform/gui/pm.h"

namespace olm {

// 1 when `target` is `window` or one of its owners (the parent stands in
// where a window has no owner); else 0.
int IsWindowInOwnerChain(HWND window, HWND target);
// 1 when `target` is `window` or one of its parents; else 0.
int IsWindowInParentChain(HWND window, HWND target);

// 1 when the two windows' rectangles intersect on the screen.
int WindowsOverlap(HAB hab, HWND window, HWND other);

// Moves (never sizes) `window` relative to `reference`. The factors are per
// mille of the free space: 0 aligns the left (bottom) edges, 1000 the right
// (top) edges, 500 centres. -1 keeps that coordinate; any other negative
// factor counts as 0 and shifts the result one border width left (down); a
// factor above 1000 counts as 1000 and shifts it one border width right
// (up). The reference's position is mapped into the window's parent when
// their parents differ.
void PositionWindowNear(HWND window, HWND reference, LONG fx, LONG fy);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_WINDOW_RELATIONS_H_
