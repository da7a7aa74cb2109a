/*
 * Tells whether one window belongs to another or overlaps it on screen, and moves a window to a
 * place relative to a reference window. Rectangles and positions are brought into one coordinate
 * space before they are compared or combined.
 */
#include "client/toolkit/window_relations.h"

namespace olm {
namespace {

// Chains are walked a bounded number of steps, so that a cycle of owners
// cannot hang the caller.
constexpr int kMaxChain = 256;

// One coordinate of the new position; *keep set when the factor is -1.
LONG Place(LONG factor, LONG refPos, LONG refSize, LONG size, LONG border, bool* keep) {
  *keep = factor == -1;
  LONG shift = 0;
  if (factor < 0) {
    factor = 0;
    shift = -border;
  } else if (factor > 1000) {
    factor = 1000;
    shift = border;
  }
  // The factor is in thousandths of the size difference: with the reference at 100 and 400 wide
  // and a window 200 wide, 0 gives 100, 500 gives 200 and 1000 gives 300. Beyond that range the
  // window goes one border further out, so 1001 gives 300 + border.
  return (factor * (refSize - size) + refPos * 1000) / 1000 + shift;
}

bool ScreenRect(HWND window, RECTL* rect) {
  RECTL r;
  if (!WinQueryWindowRect(window, &r)) return false;
  POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
  WinMapWindowPoints(window, HWND_DESKTOP, corners, 2);
  *rect = RECTL{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}

}  // namespace

int IsWindowInOwnerChain(HWND window, HWND target) {
  HWND w = window;
  for (int i = 0; w && i < kMaxChain; ++i) {
    if (w == target) return 1;
    HWND next = WinQueryWindow(w, QW_OWNER);
    // The parent is followed only where there is no owner; the starting window itself also counts
    // as a match.
    if (!next) next = WinQueryWindow(w, QW_PARENT);
    w = next;
  }
  return 0;
}

int IsWindowInParentChain(HWND window, HWND target) {
  HWND w = window;
  for (int i = 0; w && i < kMaxChain; ++i) {
    if (w == target) return 1;
    w = WinQueryWindow(w, QW_PARENT);
  }
  return 0;
}

int WindowsOverlap(HAB hab, HWND window, HWND other) {
  RECTL a, b, both;
  if (!ScreenRect(window, &a) || !ScreenRect(other, &b)) return 0;
  return WinIntersectRect(hab, &both, &a, &b) ? 1 : 0;
}

void PositionWindowNear(HWND window, HWND reference, LONG fx, LONG fy) {
  SWP w{}, r{};
  if (!WinQueryWindowPos(window, &w) || !WinQueryWindowPos(reference, &r)) return;
  const HWND parent = WinQueryWindow(window, QW_PARENT);
  const HWND refParent = WinQueryWindow(reference, QW_PARENT);
  // Window positions are relative to the parent, so the reference's is converted when the parents
  // differ.
  if (parent != refParent) {
    POINTL p{r.x, r.y};
    WinMapWindowPoints(refParent, parent, &p, 1);
    r.x = p.x;
    r.y = p.y;
  }
  bool keepX = false, keepY = false;
  LONG x = Place(fx, r.x, r.cx, w.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER), &keepX);
  LONG y = Place(fy, r.y, r.cy, w.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER), &keepY);
  if (keepX) x = w.x;
  if (keepY) y = w.y;
  // With SWP_MOVE alone the zero sizes and the zero z-order argument are ignored.
  WinSetWindowPos(window, 0, x, y, 0, 0, SWP_MOVE);
}

}  // namespace olm
