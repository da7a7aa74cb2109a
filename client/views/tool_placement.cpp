/*
 * Turns an anchor or a remembered place into a screen position for a floating tool frame, moves
 * the frame there, and reads its place back. Screen coordinates start at the lower left, so an
 * upper edge is y plus height. ToolPositionAt serves both directions: PlaceToolWindow moves a
 * frame to its result, and CaptureToolPlacement compares the frame's real position with it to set
 * the anchored flag. That flag then decides whether later calls follow the anchor or the stored x
 * and y.
 */
#include "client/views/tool_placement.h"

#include <algorithm>
#include <cstdlib>

#include "client/toolkit/private_profile.h"

namespace olm {

namespace {

LONG Sv(LONG id) { return WinQuerySysValue(HWND_DESKTOP, id); }

}  // namespace

ToolAnchor UpperRightAnchorOf(HWND reference) {
  ToolAnchor anchor;
  anchor.corner = ToolAnchor::kUpperRight;
  LONG cx = Sv(SV_CXSCREEN), cy = Sv(SV_CYSCREEN);
  POINTL origin{0, 0};
  if (reference != HWND_DESKTOP) {
    SWP ref{};
    WinQueryWindowPos(reference, &ref);
    cx = ref.cx;
    cy = ref.cy;
    // Maps the window's own lower-left corner to the screen; adding its width and height below
    // gives the upper-right corner.
    WinMapWindowPoints(reference, HWND_DESKTOP, &origin, 1);
  }
  anchor.point = POINTL{origin.x + cx + Sv(SV_CXBORDER), origin.y + cy + Sv(SV_CYBORDER)};
  return anchor;
}

ToolAnchor LowerLeftAnchorAt(HWND reference, LONG x, LONG y) {
  ToolAnchor anchor;
  anchor.point = POINTL{x, y};
  if (reference && reference != HWND_DESKTOP) WinMapWindowPoints(reference, HWND_DESKTOP, &anchor.point, 1);
  return anchor;
}

POINTL ToolPositionAt(const ToolAnchor& anchor, LONG cx, LONG cy) {
  // An anchor at 800, 600 puts a frame of 200 by 150 at 600, 450.
  if (anchor.corner == ToolAnchor::kUpperRight) return POINTL{anchor.point.x - cx, anchor.point.y - cy};
  return anchor.point;
}

void PlaceToolWindow(HWND frame, const ToolPlacement* current, LONG defaultCx, LONG defaultCy,
                     const ToolAnchor& anchor) {
  if (!frame) return;
  if (current && current->valid && !current->anchored) {
    WinSetWindowPos(frame, HWND_TOP, current->x, current->y, current->cx, current->cy,
                    SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    return;
  }
  LONG cx = current && current->valid ? current->cx : defaultCx;
  LONG cy = current && current->valid ? current->cy : defaultCy;
  if (cx <= 0 || cy <= 0) {
    // No size to apply: the frame keeps its own.
    SWP now{};
    WinQueryWindowPos(frame, &now);
    cx = now.cx;
    cy = now.cy;
  }
  const POINTL at = ToolPositionAt(anchor, cx, cy);
  WinSetWindowPos(frame, HWND_TOP, at.x, at.y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

void KeepToolInsideMaximizedOwner(HWND frame, const ToolPlacement* current) {
  if (!frame || (current && current->valid && current->anchored)) return;
  const HWND owner = WinQueryWindow(frame, QW_OWNER);
  // The maximized state belongs to the frame window, which is the parent of the owning client
  // window.
  const HWND ownerFrame = owner ? WinQueryWindow(owner, QW_PARENT) : 0;
  SWP main{}, area{}, now{};
  if (!ownerFrame || !WinQueryWindowPos(ownerFrame, &main) || !(main.fl & SWP_MAXIMIZE)) return;
  if (!WinQueryWindowPos(owner, &area) || !WinQueryWindowPos(frame, &now) || area.cx <= 0 || area.cy <= 0) return;
  POINTL origin{0, 0};
  WinMapWindowPoints(owner, HWND_DESKTOP, &origin, 1);
  // Lower-left origin: the upper edge is y + cy.
  LONG x = std::max<LONG>(origin.x, std::min<LONG>(now.x, origin.x + area.cx - now.cx));
  // The min comes last so that a frame too tall keeps its upper edge in view: with the owner from
  // 0 to 500 and a frame 600 high at y 50, y becomes -100.
  LONG y = std::min<LONG>(origin.y + area.cy - now.cy, std::max<LONG>(now.y, origin.y));
  if (now.cx > area.cx) x = origin.x;
  if (x == now.x && y == now.y) return;
  WinSetWindowPos(frame, 0, x, y, 0, 0, SWP_MOVE);
}

bool CaptureToolPlacement(ToolPlacement* p, HWND frame, const ToolAnchor& anchor) {
  SWP swp{};
  WinQueryWindowPos(frame, &swp);
  p->x = swp.x;
  p->y = swp.y;
  p->cx = swp.cx;
  p->cy = swp.cy;
  // Position and extents are already overwritten at this point, while anchored keeps its old
  // value.
  if (p->cx == 0 || p->cy == 0) {
    p->valid = false;
    return false;
  }
  p->valid = true;
  const POINTL at = ToolPositionAt(anchor, p->cx, p->cy);
  // The comparison is strict: with a sizing border of 4, a frame 3 off counts as anchored and one
  // 4 off does not.
  p->anchored = std::labs(p->x - at.x) < Sv(SV_CXSIZEBORDER) && std::labs(p->y - at.y) < Sv(SV_CYSIZEBORDER);
  return true;
}

int WriteToolPlacement(HAB hab, const char* app, const char* key, const ToolPlacement& p) {
  SWP swp{};
  swp.x = p.x;
  swp.y = p.y;
  swp.cx = p.cx;
  swp.cy = p.cy;
  return WriteWindowPlacement(hab, app, key, &swp);
}

int ReadToolPlacement(HAB hab, const char* app, const char* key, ToolPlacement* p) {
  SWP swp{};
  const int rc = ReadWindowPlacement(hab, app, key, &swp);
  if (rc == 0 && swp.cx != 0 && swp.cy != 0) {
    p->x = swp.x;
    p->y = swp.y;
    p->cx = swp.cx;
    p->cy = swp.cy;
    p->valid = true;
  }
  return rc;
}

}  // namespace olm
