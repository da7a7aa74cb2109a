#include "client/app/client_layout.h"

namespace olm {

namespace {

constexpr uint32_t kIconBarNotAvailable = 0x4000;
constexpr uint32_t kIconBarSideBits = 0x1E00;

struct Insets {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
};

Insets InsetsOf(const LayoutInput& in) {
  Insets insets;
  switch (IconBarSideOf(in.iconBarOptions)) {
    case kIconBarTop: insets.top = in.iconCellHeight; break;
    case kIconBarBottom: insets.bottom = in.iconCellHeight; break;
    case kIconBarLeft: insets.left = in.iconCellWidth; break;
    case kIconBarRight: insets.right = in.iconCellWidth; break;
    case kIconBarNone: break;
  }
  return insets;
}

}  // namespace

IconBarSide IconBarSideOf(uint32_t options) {
  if (options & kIconBarNotAvailable) return kIconBarNone;
  switch (options & kIconBarSideBits) {
    case 0x200: return kIconBarTop;
    case 0x400: return kIconBarBottom;
    case 0x800: return kIconBarLeft;
    case 0x1000: return kIconBarRight;
    default: return kIconBarNone;
  }
}

ClientLayout ComputeClientLayout(const LayoutInput& in) {
  ClientLayout out;
  const int32_t W = in.width, H = in.height, cw = in.charWidth, lh = in.lineHeight, b = in.border;
  const Insets s = InsetsOf(in);
  out.iconBarSide = IconBarSideOf(in.iconBarOptions);
  switch (out.iconBarSide) {
    case kIconBarTop: out.iconBar = {0, H - in.iconCellHeight, W, in.iconCellHeight}; break;
    case kIconBarBottom: out.iconBar = {0, 0, W, in.iconCellHeight}; break;
    case kIconBarLeft: out.iconBar = {0, 0, in.iconCellWidth, H}; break;
    case kIconBarRight: out.iconBar = {W - in.iconCellWidth, 0, in.iconCellWidth, H}; break;
    case kIconBarNone: break;
  }
  out.iconBarVisible = !(in.iconBarOptions & kIconBarNotAvailable);
  out.prompt = {s.left, s.bottom, W - s.left - s.right - 9 * cw, lh};
  out.widget = {W - s.right - 9 * cw, s.bottom, 9 * cw, lh};

  // The panes: a side margin where no bar stands, the summary above the
  // prompt line, the time line at the top.
  const int32_t m = cw + cw / 2;
  out.summary.x = s.left ? s.left : m;
  out.summary.y = s.bottom + lh;
  out.summary.cx = W - s.left - s.right - m - ((s.left == 0 && s.right == 0) ? m : 0);
  if (in.calendarCovers) {
    // The calendar stands in the corner left free by an icon bar along the
    // top or the right edge (it covers no icon), so its band starts below
    // a top bar and the time line ends left of a right bar.
    out.summary.cy = H + 2 * b - s.top - s.bottom - in.calendarHeight - lh;
    out.timeLine = {s.left, H - s.top - lh, W - s.left - s.right - in.calendarWidth, lh};
  } else {
    out.summary.cy = H - s.top - s.bottom - 2 * lh - lh / 5;
    out.timeLine = {s.left, H - s.top - lh, W - s.left - s.right, lh};
  }
  out.paletteX = out.summary.x;
  out.paletteY = out.summary.y + out.summary.cy - b;
  out.promptShown = !(2 * lh > H);
  return out;
}

}  // namespace olm
