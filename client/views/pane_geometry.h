// The geometry pattern of the main window's child panes: the client window
// tells a pane where to sit with a set-layout message (x | cx << 16,
// y | cy << 16, signed 16-bit halves) that only stores the rectangle, and a
// layout message (mp1 the parent) that applies it. Negative values are
// resolved against the parent when the layout is applied, so x -1 with a
// width puts a pane at the right edge and cx -1 stretches it there.
#ifndef CLIENT_VIEWS_PANE_GEOMETRY_H_
#define CLIENT_VIEWS_PANE_GEOMETRY_H_

#include "platform/gui/pm.h"

namespace olm {

struct PaneLayout {
  SHORT x = 0, y = 0, cx = -1, cy = -1;
};

// The set-layout message's parameters, and the layout they carry.
MPARAM PaneLayoutParam1(LONG x, LONG cx);
MPARAM PaneLayoutParam2(LONG y, LONG cy);
PaneLayout PaneLayoutFromParams(MPARAM mp1, MPARAM mp2);

// Resolves a layout in a parent W x H. Without a negative value it stands
// as stored. Otherwise, in this order: a negative x becomes W - cx (or
// W - the default width when cx is negative too), a negative y likewise
// with H and the default height, a negative cx W - x, a negative cy H - y.
RECTL ResolvePaneLayout(const PaneLayout& layout, LONG parentWidth, LONG parentHeight, LONG defaultWidth,
                        LONG defaultHeight);

// Only the size resolves (the prompt line): a negative cx becomes W - x, a
// negative cy H - y; x and y stand as stored. The result as x, y, cx, cy in
// the rectangle's xLeft, yBottom, xRight, yTop.
RECTL ResolvePaneSize(const PaneLayout& layout, LONG parentWidth, LONG parentHeight);

// Places the pane at the resolved layout at the bottom of the z-order;
// `invalidate` repaints it. `sizeOnly` resolves as the prompt line does.
void ApplyPaneLayout(HWND pane, HWND parent, const PaneLayout& layout, LONG defaultWidth, LONG defaultHeight,
                     bool sizeOnly, bool invalidate);

// Posts set-layout and then layout to the child `id` of the parent; nothing
// when there is no such child.
void PostPaneGeometry(HWND parent, HWND pane, ULONG setLayoutMsg, ULONG layoutMsg, LONG x, LONG y, LONG cx,
                      LONG cy);

}  // namespace olm

#endif  // CLIENT_VIEWS_PANE_GEOMETRY_H_
