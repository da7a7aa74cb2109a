// Scroll bars.
#include "platform/gui/controls/scroll_bar.h"

#include <algorithm>

#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/controls/control_notify.h"
#include "platform/gui/core/dialog_items.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/controls/control_classes.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// Draws a scroll bar and turns mouse input into scroll messages for its owner. The window
// procedure fetches the shared state for each message, and painting, hit-testing and dragging all
// take their layout from Measure, so what is drawn and what is clicked agree. Mouse input never
// changes the position here: the owner gets a command with a proposed position and moves the thumb
// by sending SBM_SETPOS or SBM_SETSCROLLBAR.
class ScrollState : public ClassState {
 public:
  SHORT pos = 0, first = 0, last = 100;
  SHORT visible = 0, total = 0;
  bool dragging = false;
  // Distance from the thumb's start to the point where it was grabbed; meaningful only while
  // dragging.
  LONG drag_offset = 0;
};

std::shared_ptr<ScrollState> StateOf(HWND hwnd) {
  return ControlState<ScrollState>(hwnd);
}

bool Vertical(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE) & SBS_VERT; }

// The geometry along the bar: arrow size, the shaft's start and length, the
// thumb's start and length (all along the bar's axis, from its origin).
struct Geometry {
  LONG length, arrow, shaft_start, shaft_len, thumb_start, thumb_len;
};

// Example: a vertical bar 16 wide and 200 long, range 0 to 100, no thumb size set, position 25.
// The arrows are 16, the shaft 168, the thumb 16 and the travel 152, so the offset is 38 and the
// thumb starts at 16 + 152 - 38 = 130.
Geometry Measure(HWND hwnd, const ScrollState& s) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  Geometry g{};
  const bool v = Vertical(hwnd);
  g.length = v ? r.yTop : r.xRight;
  const LONG thick = v ? r.xRight : r.yTop;
  // Capping each arrow at a third of the length leaves room for a shaft even on a very short bar.
  g.arrow = std::min(thick, g.length / 3);
  g.shaft_start = g.arrow;
  g.shaft_len = std::max<LONG>(0, g.length - 2 * g.arrow);
  const LONG range = std::max<LONG>(0, s.last - s.first);
  // With 10 of 50 visible, a shaft of 168 gives a thumb of 33. Without a usable size the bar's
  // thickness serves; the minimum of 8 keeps it grabbable, and the next line stops it outgrowing
  // the shaft.
  LONG thumb = std::max<LONG>(8, s.total > 0 && s.visible > 0 ? g.shaft_len * s.visible / s.total : thick);
  thumb = std::min(thumb, g.shaft_len);
  g.thumb_len = thumb;
  const LONG travel = g.shaft_len - thumb;
  // An empty range would divide by zero, so the thumb then rests at the first position.
  const LONG at = range > 0 ? travel * (s.pos - s.first) / range : 0;
  // A vertical bar's first position is at its top.
  g.thumb_start = v ? g.shaft_start + travel - at : g.shaft_start + at;
  return g;
}

// The second parameter carries the position in its low word and the command in its high word. The
// send is synchronous, so the owner may already have changed the position when this returns.
void Notify(HWND hwnd, USHORT cmd, SHORT pos) {
  const HWND owner = ControlOwner(hwnd);
  if (!owner) return;
  WinSendMsg(owner, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
             MPFROM2SHORT(static_cast<USHORT>(pos), cmd));
}

void Paint(HWND hwnd, const ScrollState& s) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const bool v = Vertical(hwnd);
  FillRgb(hps, r, SystemRgb(SYSCLR_SCROLLBAR));
  const Geometry g = Measure(hwnd, s);
  auto along = [&](LONG a, LONG len) {
    return v ? RECTL{0, a, r.xRight, a + len} : RECTL{a, 0, a + len, r.yTop};
  };
  const ULONG face = SystemRgb(SYSCLR_BUTTONMIDDLE), mark = SystemRgb(SYSCLR_MENUTEXT);
  for (int end = 0; end < 2; ++end) {
    // End 0 lies at the origin, which is the bottom of a vertical bar and the left of a horizontal
    // one.
    RECTL a = along(end == 0 ? 0 : g.length - g.arrow, g.arrow);
    FillRgb(hps, a, face);
    Edge3d(hps, a, true);
    const LONG cx = (a.xLeft + a.xRight) / 2, cy = (a.yBottom + a.yTop) / 2;
    // Four lines widen from a single point at the tip to three pixels either side of the centre.
    for (LONG d = 0; d < 4; ++d) {
      // A small triangle pointing away from the bar's middle.
      const bool toward_origin = end == 0;
      if (v) {
        const LONG y = toward_origin ? cy - 2 + d : cy + 2 - d;
        LineRgb(hps, cx - d, y, cx + d, y, mark);
      } else {
        const LONG x = toward_origin ? cx - 2 + d : cx + 2 - d;
        LineRgb(hps, x, cy - d, x, cy + d, mark);
      }
    }
  }
  if (s.last > s.first && g.shaft_len > 0) {
    RECTL t = along(g.thumb_start, g.thumb_len);
    FillRgb(hps, t, face);
    Edge3d(hps, t, true);
  }
  WinEndPaint(hps);
}

// Inverse of the thumb placement in Measure, rounding toward the first position. In the example
// there, a start of 130 gives 114, flipped to 38, and 100 * 38 / 152 = 25.
SHORT PosFromThumb(HWND hwnd, const ScrollState& s, LONG thumb_start) {
  const Geometry g = Measure(hwnd, s);
  const LONG travel = g.shaft_len - g.thumb_len;
  // No room to travel means no ratio to compute, and the division below would fail.
  if (travel <= 0) return s.first;
  LONG at = std::clamp<LONG>(thumb_start - g.shaft_start, 0, travel);
  if (Vertical(hwnd)) at = travel - at;
  return static_cast<SHORT>(s.first + (s.last - s.first) * at / travel);
}

}  // namespace

MRESULT ScrollBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto s = StateOf(hwnd);
  if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE:
      if (auto* cd = static_cast<SBCDATA*>(mp1)) {
        s->first = cd->posFirst;
        s->last = cd->posLast;
        s->pos = cd->posThumb;
        s->visible = cd->cVisible;
        s->total = cd->cTotal;
      }
      return nullptr;
    case SBM_SETSCROLLBAR:
      s->first = static_cast<SHORT>(SHORT1FROMMP(mp2));
      // Raising the last position to at least the first keeps the bounds in order, as std::clamp
      // requires.
      s->last = std::max(s->first, static_cast<SHORT>(SHORT2FROMMP(mp2)));
      s->pos = std::clamp(static_cast<SHORT>(SHORT1FROMMP(mp1)), s->first, s->last);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMSHORT(TRUE);
    case SBM_SETPOS:
      s->pos = std::clamp(static_cast<SHORT>(SHORT1FROMMP(mp1)), s->first, s->last);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMSHORT(TRUE);
    case SBM_QUERYPOS:
      return MRFROMSHORT(static_cast<USHORT>(s->pos));
    case SBM_QUERYRANGE:
      return MRFROM2SHORT(static_cast<USHORT>(s->first), static_cast<USHORT>(s->last));
    case SBM_SETTHUMBSIZE:
      s->visible = static_cast<SHORT>(SHORT1FROMMP(mp1));
      s->total = static_cast<SHORT>(SHORT2FROMMP(mp1));
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMSHORT(TRUE);
    case WM_PAINT:
      Paint(hwnd, *s);
      return nullptr;
    case WM_BUTTON1DOWN:
    // Handling double clicks as presses lets rapid clicks on an arrow each scroll a step.
    case WM_BUTTON1DBLCLK: {
      if (ControlDisabled(hwnd)) return MRFROMSHORT(TRUE);
      const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
      const bool v = Vertical(hwnd);
      const LONG a = v ? y : x;
      const Geometry g = Measure(hwnd, *s);
      // For a vertical bar the origin end (bottom) is "down".
      const bool origin_end = a < g.arrow;
      const bool far_end = a >= g.length - g.arrow;
      if (origin_end || far_end) {
        const bool toward_first = v ? far_end : origin_end;
        Notify(hwnd, toward_first ? SB_LINEUP : SB_LINEDOWN, s->pos);
      } else if (a >= g.thumb_start && a < g.thumb_start + g.thumb_len) {
        s->dragging = true;
        s->drag_offset = a - g.thumb_start;
        // Capture keeps moves and the release coming when the pointer leaves the bar.
        WinSetCapture(HWND_DESKTOP, hwnd);
      } else {
        const bool before = a < g.thumb_start;
        const bool toward_first = v ? !before : before;
        Notify(hwnd, toward_first ? SB_PAGEUP : SB_PAGEDOWN, s->pos);
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        // The signed casts matter under capture, where coordinates can be negative: -5 would
        // otherwise read as 65531.
        const LONG a = Vertical(hwnd) ? static_cast<SHORT>(SHORT2FROMMP(mp1)) : static_cast<SHORT>(SHORT1FROMMP(mp1));
        Notify(hwnd, SB_SLIDERTRACK, PosFromThumb(hwnd, *s, a - s->drag_offset));
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
      if (s->dragging) {
        s->dragging = false;
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        const LONG a = Vertical(hwnd) ? static_cast<SHORT>(SHORT2FROMMP(mp1)) : static_cast<SHORT>(SHORT1FROMMP(mp1));
        Notify(hwnd, SB_SLIDERPOSITION, PosFromThumb(hwnd, *s, a - s->drag_offset));
      }
      // Sent after every release, dragged or not; the position is read afresh, so it includes an
      // update the owner made while handling SB_SLIDERPOSITION.
      Notify(hwnd, SB_ENDSCROLL, s->pos);
      return MRFROMSHORT(TRUE);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_SCROLLBAR);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui
