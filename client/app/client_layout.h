// The arithmetic of the main window's layout: where the icon bar, the
// prompt line, the push-button strip, the summary pane and the time line
// go in a client window of a given size. Pure: the client window gathers
// the inputs and places the panes (client_window.cpp).
//
// Positions are (x, y, width, height) in the client window's coordinates,
// origin at the lower left, y upwards.
#ifndef CLIENT_APP_CLIENT_LAYOUT_H_
#define CLIENT_APP_CLIENT_LAYOUT_H_

#include <cstdint>

namespace olm {

struct PaneRect {
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const PaneRect&) const = default;
};

enum IconBarSide { kIconBarNone, kIconBarTop, kIconBarBottom, kIconBarLeft, kIconBarRight };

struct LayoutInput {
  int32_t width = 0, height = 0;  // W, H: the client size
  int32_t charWidth = 0;          // cw: average character width
  int32_t lineHeight = 0;         // lh
  int32_t border = 0;             // b: the system's border height
  int32_t calendarWidth = 0, calendarHeight = 0;
  bool calendarCovers = false;
  uint32_t iconBarOptions = 0;    // 0x4000 not available; side in 0x1E00
  int32_t iconCellWidth = 0, iconCellHeight = 0;
};

struct ClientLayout {
  IconBarSide iconBarSide = kIconBarNone;  // none: not placed
  bool iconBarVisible = false;
  PaneRect iconBar;
  PaneRect prompt;
  PaneRect widget;
  PaneRect summary;
  PaneRect timeLine;
  bool promptShown = true;  // prompt line and widget strip
  int32_t paletteX = 0, paletteY = 0;  // the note palette's anchor
};

// The icon bar's side from its option word (none when not available or
// the side bits are not exactly one side).
IconBarSide IconBarSideOf(uint32_t options);

ClientLayout ComputeClientLayout(const LayoutInput& in);

}  // namespace olm

#endif  // CLIENT_APP_CLIENT_LAYOUT_H_
