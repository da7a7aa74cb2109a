/*
 * Packs a pane rectangle into two message parameters, unpacks it in the pane and turns negative
 * values into a real position. PostPaneGeometry queues the set-layout message before the layout
 * message, because the second applies what the first stored.
 */
#include "client/views/pane_geometry.h"

namespace olm {

MPARAM PaneLayoutParam1(LONG x, LONG cx) { return MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(cx)); }
MPARAM PaneLayoutParam2(LONG y, LONG cy) { return MPFROM2SHORT(static_cast<USHORT>(y), static_cast<USHORT>(cy)); }

PaneLayout PaneLayoutFromParams(MPARAM mp1, MPARAM mp2) {
  PaneLayout l;
  // The cast to SHORT brings the sign back: -1 travels as 0xFFFF and would otherwise read as
  // 65535.
  l.x = static_cast<SHORT>(SHORT1FROMMP(mp1));
  l.cx = static_cast<SHORT>(SHORT2FROMMP(mp1));
  l.y = static_cast<SHORT>(SHORT1FROMMP(mp2));
  l.cy = static_cast<SHORT>(SHORT2FROMMP(mp2));
  return l;
}

RECTL ResolvePaneLayout(const PaneLayout& l, LONG w, LONG h, LONG defaultWidth, LONG defaultHeight) {
  LONG x = l.x, y = l.y, cx = l.cx, cy = l.cy;
  // The position resolves first, since the size depends on it. With w 800, x -1, cx -1 and a
  // default width of 150, x becomes 650 and cx then 800 - 650 = 150.
  if (x < 0) x = w - (cx >= 0 ? cx : defaultWidth);
  if (y < 0) y = h - (cy >= 0 ? cy : defaultHeight);
  if (cx < 0) cx = w - x;
  if (cy < 0) cy = h - y;
  return RECTL{x, y, cx, cy};
}

RECTL ResolvePaneSize(const PaneLayout& l, LONG w, LONG h) {
  return RECTL{l.x, l.y, l.cx < 0 ? w - l.x : l.cx, l.cy < 0 ? h - l.y : l.cy};
}

void ApplyPaneLayout(HWND pane, HWND parent, const PaneLayout& layout, LONG defaultWidth, LONG defaultHeight,
                     bool sizeOnly, bool invalidate) {
  RECTL parentRect{};
  WinQueryWindowRect(parent, &parentRect);
  const LONG w = parentRect.xRight - parentRect.xLeft, h = parentRect.yTop - parentRect.yBottom;
  const RECTL r = sizeOnly ? ResolvePaneSize(layout, w, h) : ResolvePaneLayout(layout, w, h, defaultWidth, defaultHeight);
  // The rectangle's xRight and yTop hold a width and a height here, not edges.
  WinSetWindowPos(pane, HWND_BOTTOM, r.xLeft, r.yBottom, r.xRight, r.yTop, SWP_SIZE | SWP_MOVE | SWP_ZORDER);
  if (invalidate) WinInvalidateRect(pane, nullptr, TRUE);
}

void PostPaneGeometry(HWND parent, HWND pane, ULONG setLayoutMsg, ULONG layoutMsg, LONG x, LONG y, LONG cx,
                      LONG cy) {
  if (!pane) return;
  WinPostMsg(pane, setLayoutMsg, PaneLayoutParam1(x, cx), PaneLayoutParam2(y, cy));
  WinPostMsg(pane, layoutMsg, MPFROMHWND(parent), nullptr);
}

}  // namespace olm
