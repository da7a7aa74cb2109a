/*
 * Measures an open dialog's controls and lists those that are misplaced or too small for their
 * text. Checker's constructor gathers the title bar, client area and sized controls, all in the
 * frame's coordinates; Run then passes each control through a place check and a text check, which
 * append to one fault list. Rectangles follow the Presentation Manager convention: y grows upward,
 * so yTop is the larger value. Text is measured by asking WinDrawText for its extent without
 * drawing.
 */
#include "tests/dialogs/dialog_layout.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace olm::dialogs {
namespace {

// SS_AUTOSIZE is taken out of the mask so that a self-sizing static still compares equal to its
// plain kind.
constexpr ULONG kStaticKindMask = 0x007F & ~SS_AUTOSIZE;
// The DT_* bits a static text takes from its style.
constexpr ULONG kStaticTextFlags = 0x7F80;
// Where the controls draw their texts (platform/gui/controls): a check box
// or radio button's label starts after its 12-pel box and a gap; a push
// button's label has 2 pels on each side inside its 3-D edge, and a
// default button's frame takes one pel more on each side; a group box's
// title stands from 8 pels in, on a ground from 6 to 10 pels past its end.
constexpr LONG kCheckLabelLeft = 18;
constexpr LONG kPushLabelMargin = 2;
constexpr LONG kGroupTitleLeft = 6;
constexpr LONG kGroupTitleRight = 10;

std::string Rect(const RECTL& r) {
  char buf[80];
  std::snprintf(buf, sizeof(buf), "(%ld,%ld)-(%ld,%ld)", static_cast<long>(r.xLeft), static_cast<long>(r.yBottom),
                static_cast<long>(r.xRight), static_cast<long>(r.yTop));
  return buf;
}

std::string Px(LONG v) { return std::to_string(v) + " px"; }

bool Empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

// The comparisons are strict, so rectangles that only share an edge do not overlap: (0,0)-(10,10)
// and (10,0)-(20,10) are apart.
bool Overlap(const RECTL& a, const RECTL& b) {
  return !Empty(a) && !Empty(b) && a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop &&
         b.yBottom < a.yTop;
}

bool Inside(const RECTL& inner, const RECTL& outer) {
  return inner.xLeft >= outer.xLeft && inner.xRight <= outer.xRight && inner.yBottom >= outer.yBottom &&
         inner.yTop <= outer.yTop;
}

// An empty operand is ignored rather than merged; otherwise a union started from a zeroed
// rectangle would stretch to the origin.
RECTL Union(const RECTL& a, const RECTL& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
               std::max(a.yTop, b.yTop)};
}

// A window's rectangle in its parent's coordinates.
RECTL PlaceOf(HWND hwnd) {
  SWP swp{};
  WinQueryWindowPos(hwnd, &swp);
  return RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
}

std::string TextOf(HWND hwnd) {
  char text[512];
  WinQueryWindowText(hwnd, sizeof(text), text);
  return text;
}

bool IsClass(HWND hwnd, PCSZ cls) {
  char name[64];
  WinQueryClassName(hwnd, sizeof(name), name);
  return std::string(name) == cls;
}

// The pels a text takes in the window's font, as WinDrawText lays it out
// (one line; `flags` DT_MNEMONIC drops the mnemonic marks).
struct Extent {
  LONG width = 0;
  LONG height = 0;  // ascender and descender of the font
};

// Without a presentation space the extent stays 0 by 0, which no size check reports as too large.
Extent TextExtent(HWND hwnd, const std::string& text, ULONG flags) {
  Extent e;
  HPS hps = WinGetPS(hwnd);
  if (!hps) return e;
  // The rectangle is far larger than a dialog text, so the result is the text's own size and not a
  // limit set by the control.
  RECTL r{0, 0, 0x7FFF, 0x7FFF};
  WinDrawText(hps, -1, text.c_str(), &r, 0, 0, DT_LEFT | DT_TOP | DT_QUERYEXTENT | (flags & DT_MNEMONIC));
  WinReleasePS(hps);
  e.width = r.xRight - r.xLeft;
  e.height = r.yTop - r.yBottom;
  return e;
}

// The height of a line of text in the window's font (a word-broken text
// steps down by it).
LONG LineHeight(HWND hwnd) {
  HPS hps = WinGetPS(hwnd);
  if (!hps) return 0;
  FONTMETRICS fm{};
  GpiQueryFontMetrics(hps, sizeof(fm), &fm);
  WinReleasePS(hps);
  return fm.lMaxBaselineExt + fm.lExternalLeading;
}

// The lines a word-broken text needs in a width; nullopt when a word does
// not fit a line at all.
std::optional<int> WordBrokenLines(HWND hwnd, const std::string& text, LONG width, ULONG flags) {
  HPS hps = WinGetPS(hwnd);
  // Zero lines, not nullopt, because nullopt would be reported as a word that is too wide.
  if (!hps) return 0;
  int lines = 0;
  size_t at = 0;
  std::optional<int> result;
  while (true) {
    if (at >= text.size()) {
      result = lines;
      break;
    }
    // Set up afresh for each line, since DT_QUERYEXTENT writes the measured extent back into it.
    RECTL r{0, 0, width, 0x7FFF};
    const LONG n = WinDrawText(hps, static_cast<LONG>(text.size() - at), text.c_str() + at, &r, 0, 0,
                               (flags & (DT_MNEMONIC | DT_WORDBREAK)) | DT_LEFT | DT_TOP | DT_QUERYEXTENT);
    // Stopping when no character was taken also keeps the loop from running forever; result is
    // still nullopt at this point.
    if (n <= 0 || r.xRight - r.xLeft > width) break;
    ++lines;
    // WinDrawText returns the number of characters it placed, so if the first line took 18 of 30,
    // the next round measures from offset 18.
    at += static_cast<size_t>(n);
  }
  WinReleasePS(hps);
  return result;
}

class Checker {
 public:
  explicit Checker(HWND dialog) : dialog_(dialog) {
    frame_ = RECTL{};
    WinQueryWindowRect(dialog, &frame_);
    client_ = frame_;
    // TRUE asks for the client rectangle that belongs to a given frame rectangle, so client_ must
    // hold the frame's rectangle beforehand.
    WinCalcFrameRect(dialog, &client_, TRUE);
    // A frame control the dialog lacks adds nothing; with none of them title_ stays empty and
    // overlaps no control.
    for (ULONG id : {FID_SYSMENU, FID_TITLEBAR, FID_MINMAX}) {
      if (HWND h = WinWindowFromID(dialog, id)) title_ = Union(title_, PlaceOf(h));
    }
    // Walks the children from the bottom of the z-order upward.
    for (HWND c = WinQueryWindow(dialog, QW_BOTTOM); c; c = WinQueryWindow(c, QW_PREV)) {
      const USHORT id = WinQueryWindowUShort(c, QWS_ID);
      // The frame's own parts are skipped, as they make up the title bar and would be reported for
      // lying in it.
      if (id >= FID_SYSMENU && id <= FID_CLIENT) continue;
      const RECTL place = PlaceOf(c);
      if (Empty(place)) continue;
      controls_.push_back({c, place});
    }
  }

  std::vector<LayoutFault> Run() {
    for (const Control& c : controls_) {
      CheckPlace(c);
      CheckText(c);
    }
    return faults_;
  }

 private:
  struct Control {
    HWND hwnd;
    RECTL place;  // in the frame's coordinates
  };

  void Fault(const Control& c, const std::string& what) {
    faults_.push_back({WinQueryWindowUShort(c.hwnd, QWS_ID), TextOf(c.hwnd), what});
  }

  // Reports at most one place fault for a control. The title bar is tested first because a control
  // reaching into it has also left the client area, and the first message is the more exact one.
  void CheckPlace(const Control& c) {
    if (Overlap(c.place, title_)) {
      Fault(c, "reaches into the title bar: control " + Rect(c.place) + ", title bar " + Rect(title_));
    } else if (!Inside(c.place, client_)) {
      Fault(c, "reaches out of the client area: control " + Rect(c.place) + ", client area " + Rect(client_));
    }
  }

  void CheckText(const Control& c) {
    const ULONG style = WinQueryWindowULong(c.hwnd, QWL_STYLE);
    const std::string text = TextOf(c.hwnd);
    if (text.empty()) return;
    const LONG cx = c.place.xRight - c.place.xLeft, cy = c.place.yTop - c.place.yBottom;
    if (IsClass(c.hwnd, WC_STATIC)) {
      const ULONG kind = style & kStaticKindMask;
      // Other static kinds, and window classes other than static and button, get no text check.
      if (kind == SS_TEXT) CheckStaticText(c, text, style & kStaticTextFlags, cx, cy);
      if (kind == SS_GROUPBOX) CheckGroupTitle(c, text, cx, cy);
    } else if (IsClass(c.hwnd, WC_BUTTON)) {
      CheckButtonLabel(c, text, style, cx, cy);
    }
  }

  void CheckStaticText(const Control& c, const std::string& text, ULONG flags, LONG cx, LONG cy) {
    const Extent e = TextExtent(c.hwnd, text, flags);
    if (flags & DT_WORDBREAK) {
      const std::optional<int> lines = WordBrokenLines(c.hwnd, text, cx, flags);
      if (!lines) {
        Fault(c, "a word of the text is wider than the static (" + Px(cx) + ")");
        return;
      }
      // Each line but the last adds a full line step; the last needs only the text height. Three
      // lines with a step of 16 and a height of 14 need 2 * 16 + 14 = 46 pels, so a static 45 high
      // is reported.
      const LONG needed = (*lines - 1) * LineHeight(c.hwnd) + e.height;
      if (needed > cy) {
        Fault(c, "the text needs " + std::to_string(*lines) + " lines, " + Px(needed) + " high, in a static " +
                     Px(cy) + " high");
      }
      return;
    }
    if (e.width > cx) Fault(c, "the text is " + Px(e.width) + " wide in a static " + Px(cx) + " wide");
    if (e.height > cy) Fault(c, "the text is " + Px(e.height) + " high in a static " + Px(cy) + " high");
  }

  // Checks the title against the box, then against the other controls. This needs controls_ to be
  // complete, which holds because the constructor fills it before Run starts.
  void CheckGroupTitle(const Control& c, const std::string& text, LONG cx, LONG cy) {
    const Extent e = TextExtent(c.hwnd, text, DT_MNEMONIC);
    if (e.width + kGroupTitleRight > cx) {
      Fault(c, "the title is " + Px(e.width) + " wide in a group box " + Px(cx) + " wide");
    }
    if (e.height > cy) Fault(c, "the title is " + Px(e.height) + " high in a group box " + Px(cy) + " high");
    // The strip the title occupies at the top of the box. For a box whose left edge is at 20 and a
    // title 50 wide, it runs from 26 to 80.
    const RECTL title{c.place.xLeft + kGroupTitleLeft, c.place.yTop - e.height,
                      c.place.xLeft + kGroupTitleRight + e.width, c.place.yTop};
    for (const Control& other : controls_) {
      // Hidden controls cannot cover the title, and the box itself would always overlap it.
      if (other.hwnd == c.hwnd || !(WinQueryWindowULong(other.hwnd, QWL_STYLE) & WS_VISIBLE)) continue;
      if (Overlap(other.place, title)) {
        Fault(c, "the title " + Rect(title) + " is covered by control " +
                     std::to_string(WinQueryWindowUShort(other.hwnd, QWS_ID)) + " " + Rect(other.place));
      }
    }
  }

  // Works out the room the button style leaves for the label, then compares width and height
  // separately, so one label can yield two faults.
  void CheckButtonLabel(const Control& c, const std::string& text, ULONG style, LONG cx, LONG cy) {
    const ULONG kind = style & BS_PRIMARYSTYLES;
    const Extent e = TextExtent(c.hwnd, text, DT_MNEMONIC);
    LONG room_x = 0, room_y = 0;
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
        kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
      room_x = cx - kCheckLabelLeft;
      room_y = cy;
    } else if (kind == BS_PUSHBUTTON && !(style & (BS_ICON | BS_BITMAP))) {
      // A default button 60 by 20 leaves 60 - 2 * (1 + 2) = 54 by 18 pels; without the default
      // frame it leaves 56 by 20.
      const LONG frame = (style & BS_DEFAULT) && !(style & BS_NOBORDER) ? 1 : 0;
      room_x = cx - 2 * (frame + kPushLabelMargin);
      room_y = cy - 2 * frame;
    } else {
      return;  // drawn by its owner, or a picture
    }
    if (e.width > room_x) {
      Fault(c, "the label is " + Px(e.width) + " wide where the button leaves it " + Px(room_x));
    }
    if (e.height > room_y) {
      Fault(c, "the label is " + Px(e.height) + " high where the button leaves it " + Px(room_y));
    }
  }

  HWND dialog_;
  RECTL frame_{};
  RECTL client_{};
  RECTL title_{};
  std::vector<Control> controls_;
  std::vector<LayoutFault> faults_;
};

}  // namespace

std::vector<LayoutFault> CheckDialogLayout(HWND dialog) { return Checker(dialog).Run(); }

std::string Describe(const LayoutFault& fault) {
  return "control " + std::to_string(fault.control) + " \"" + fault.text + "\": " + fault.what;
}

}  // namespace olm::dialogs
