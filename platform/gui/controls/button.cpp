// Buttons.
#include "platform/gui/controls/button.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/controls/control_notify.h"
#include "platform/gui/core/dialog_items.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/controls/control_classes.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// What a button remembers from one message to the next. Style, label and colours are not kept here
// but read from the window each time, so a change to them needs only a repaint.
class ButtonState : public ClassState {
 public:
  bool hilite = false;
  // True from a press of button 1 until its release; moves and releases outside that span change
  // nothing here.
  bool tracking = false;
  bool inside = false;
  // Set by the press and read by Click at the release, to choose between BN_CLICKED and
  // BN_DBLCLICKED.
  bool double_click = false;
  bool space_down = false;
  // 0 unchecked, 1 checked, 2 the third state; BM_SETCHECK cuts larger values down to 2.
  USHORT check = 0;
  HPOINTER image = 0;
  // The state word left by the owner's last BN_PAINT, handed back at the next one so that the
  // owner can tell what changed.
  ULONG old_state = 0;
};

std::shared_ptr<ButtonState> StateOf(HWND hwnd) {
  return ControlState<ButtonState>(hwnd);
}

ULONG Style(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
ULONG Kind(HWND hwnd) { return Style(hwnd) & BS_PRIMARYSTYLES; }

bool IsCheckKind(ULONG k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }
bool IsRadioKind(ULONG k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

ULONG UserState(HWND hwnd, const ButtonState& s) {
  ULONG st = 0;
  if (s.hilite) st |= BDS_HILITED;
  if (ControlDisabled(hwnd)) st |= BDS_DISABLED;
  if (Style(hwnd) & BS_DEFAULT) st |= BDS_DEFAULT;
  return st;
}

// The radio buttons of the group that holds `hwnd` (siblings from the one
// with WS_GROUP up to the next WS_GROUP).
std::vector<HWND> RadioGroup(HWND hwnd) {
  std::vector<HWND> all;
  const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
  // Children in creation order: the bottom of the z-order first.
  for (HWND c = WinQueryWindow(parent, QW_BOTTOM); c; c = WinQueryWindow(c, QW_PREV)) all.push_back(c);
  size_t me = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == hwnd) me = i;
  }
  // Both walks stop at a WS_GROUP window or at the end of the siblings. With A (WS_GROUP), B, C, D
  // (WS_GROUP) and hwnd C, start goes from 2 to 0 and end stops at 3, so the group is A to C.
  size_t start = me;
  while (start > 0 && !(Style(all[start]) & WS_GROUP)) --start;
  size_t end = me + 1;
  while (end < all.size() && !(Style(all[end]) & WS_GROUP)) ++end;
  std::vector<HWND> out;
  for (size_t i = start; i < end; ++i) {
    char cls[8];
    WinQueryClassName(all[i], sizeof(cls), cls);
    // The class is checked first because the low style bits of another class do not mean a button
    // kind.
    if (std::strcmp(cls, "#3") == 0 && IsRadioKind(Kind(all[i]))) out.push_back(all[i]);
  }
  return out;
}

// Changes the check state of the automatic kinds first and tells the owner afterwards, so an owner
// that queries the button while handling the message sees the new state. The kinds that are not
// automatic leave their check to the owner.
void Click(HWND hwnd, bool pointer) {
  auto s = StateOf(hwnd);
  if (!s) return;
  const ULONG style = Style(hwnd);
  const ULONG kind = style & BS_PRIMARYSTYLES;
  const HWND owner = ControlOwner(hwnd);
  const USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
  if (kind == BS_AUTOCHECKBOX) {
    s->check = s->check ? 0 : 1;
    WinInvalidateRect(hwnd, nullptr, FALSE);
  } else if (kind == BS_AUTO3STATE) {
    // Goes round 0, 1, 2 and back to 0.
    s->check = static_cast<USHORT>((s->check + 1) % 3);
    WinInvalidateRect(hwnd, nullptr, FALSE);
  } else if (kind == BS_AUTORADIOBUTTON) {
    // Only the automatic radio button clears its group; BM_SETCHECK sets a single button and
    // leaves the others as they are.
    for (HWND r : RadioGroup(hwnd)) {
      if (r != hwnd) WinSendMsg(r, BM_SETCHECK, MPFROMSHORT(0), nullptr);
    }
    s->check = 1;
    WinInvalidateRect(hwnd, nullptr, FALSE);
  }
  if (!owner) return;
  if (IsCheckKind(kind) || IsRadioKind(kind)) {
    const USHORT code = s->double_click ? BN_DBLCLICKED : BN_CLICKED;
    // Sent, so the owner has handled it before Click returns, whereas the push button's message
    // below is posted and handled later from the queue.
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), MPFROMHWND(hwnd));
    return;
  }
  // BS_SYSCOMMAND wins when BS_HELP is set as well.
  const ULONG msg = (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : ((style & BS_HELP) ? WM_HELP : WM_COMMAND);
  WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, pointer ? TRUE : FALSE));
}

void SetHilite(HWND hwnd, bool on) {
  auto s = StateOf(hwnd);
  // An unchanged hilite causes no repaint, so moving the pointer about within a pressed button
  // does not redraw it.
  if (!s || s->hilite == on) return;
  s->hilite = on;
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Has three ways through: owner-drawn, check or radio, and push button. Each ends the paint
// itself, so a new early return after BeginControlPaint must call WinEndPaint too.
void Paint(HWND hwnd) {
  auto s = StateOf(hwnd);
  if (!s) return;
  const ULONG style = Style(hwnd);
  const ULONG kind = style & BS_PRIMARYSTYLES;
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (kind == BS_USERBUTTON) {
    // The owner paints it, in a space as the platform gives one: colour
    // indexes by the default table (the button's own painting is in RGB).
    if (hps) GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_INDRGB, 0, 0, nullptr);
    USERBUTTON ub{hwnd, hps, UserState(hwnd, *s), s->old_state};
    if (hps) NotifyOwner(hwnd, BN_PAINT, &ub);
    // Taken from ub after the call, so whatever the owner wrote into fsState counts as the old
    // state next time.
    s->old_state = ub.fsState;
    if (hps) WinEndPaint(hps);
    return;
  }
  if (!hps) return;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const bool disabled = ControlDisabled(hwnd);
  const bool focus = WinQueryFocus(HWND_DESKTOP) == hwnd;
  char text[256];
  WinQueryWindowText(hwnd, sizeof(text), text);
  const ULONG fore = disabled ? ControlColor(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX,
                                             SYSCLR_MENUDISABLEDTEXT)
                              : ControlColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
  if (IsCheckKind(kind) || IsRadioKind(kind)) {
    FillRgb(hps, r, ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND));
    const LONG box = 12;
    // Centres the box in the height: a button 20 high gives by 4, and the box reaches from 4 to
    // 16.
    const LONG by = (r.yTop - box) / 2;
    RECTL b{1, by, 1 + box, by + box};
    FillRgb(hps, b, SystemRgb(SYSCLR_ENTRYFIELD));
    if (IsRadioKind(kind)) {
      GpiSetColor(hps, static_cast<LONG>(SystemRgb(SYSCLR_BUTTONDARK)));
      // GpiBox includes its corner points, hence the 1 taken off: the box from 1 to 13 is drawn
      // from 1 to 12. Rounding as large as the box makes it a circle.
      POINTL a{b.xLeft, b.yBottom}, c{b.xRight - 1, b.yTop - 1};
      GpiMove(hps, &a);
      GpiBox(hps, DRO_OUTLINE, &c, box, box);
      if (s->check) {
        GpiSetColor(hps, static_cast<LONG>(fore));
        // The dot runs from 4 to 9 across, 6 pixels wide, and its rounding of 6 makes it round as
        // well.
        POINTL d{b.xLeft + 3, b.yBottom + 3}, e{b.xRight - 4, b.yTop - 4};
        GpiMove(hps, &d);
        GpiBox(hps, DRO_FILL, &e, 6, 6);
      }
    } else {
      Edge3d(hps, b, false);
      if (s->check == 1) {
        // The mark has two strokes, a short one down and a long one up; the second pair repeats
        // them one pixel lower to make the mark thicker.
        LineRgb(hps, b.xLeft + 2, b.yBottom + 6, b.xLeft + 5, b.yBottom + 3, fore);
        LineRgb(hps, b.xLeft + 5, b.yBottom + 3, b.xLeft + 10, b.yBottom + 9, fore);
        LineRgb(hps, b.xLeft + 2, b.yBottom + 5, b.xLeft + 5, b.yBottom + 2, fore);
        LineRgb(hps, b.xLeft + 5, b.yBottom + 2, b.xLeft + 10, b.yBottom + 8, fore);
      } else if (s->check == 2) {
        FillRgb(hps, RECTL{b.xLeft + 3, b.yBottom + 3, b.xRight - 3, b.yTop - 3}, SystemRgb(SYSCLR_BUTTONDARK));
      }
    }
    RECTL tr{box + 6, 0, r.xRight, r.yTop};
    WinDrawText(hps, -1, text, &tr, static_cast<LONG>(fore), 0, DT_LEFT | DT_VCENTER | DT_MNEMONIC);
    if (focus) {
      RECTL ext = tr;
      // DT_QUERYEXTENT only measures: it shrinks ext to the label's own rectangle, so the focus
      // frame surrounds the text and not the whole button.
      WinDrawText(hps, -1, text, &ext, 0, 0, DT_LEFT | DT_VCENTER | DT_MNEMONIC | DT_QUERYEXTENT);
      GpiSetLineType(hps, LINETYPE_ALTERNATE);
      FrameRgb(hps, RECTL{ext.xLeft - 1, ext.yBottom - 1, ext.xRight + 1, ext.yTop + 1}, fore);
      GpiSetLineType(hps, LINETYPE_DEFAULT);
    }
    WinEndPaint(hps);
    return;
  }
  // A push button.
  const ULONG face = ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_BUTTONMIDDLE);
  FillRgb(hps, r, face);
  const bool is_default = style & BS_DEFAULT;
  RECTL inner = r;
  if (!(style & BS_NOBORDER)) {
    if (is_default) {
      FrameRgb(hps, r, SystemRgb(SYSCLR_BUTTONDEFAULT));
      // The default frame takes the outermost pixel on each side, so the raised edge moves in by
      // one to stay visible.
      inner = RECTL{1, 1, r.xRight - 1, r.yTop - 1};
    }
    Edge3d(hps, inner, !s->hilite);
  }
  // While pressed, the picture or label moves one pixel right and one down; y grows upwards, so
  // the shift is subtracted from it.
  const LONG shift = s->hilite ? 1 : 0;
  if ((style & BS_ICON) && s->image) {
    // Centres a picture of 32 by 32: in a button 40 wide it starts at 4.
    WinDrawPointer(hps, (r.xRight - 32) / 2 + shift, (r.yTop - 32) / 2 - shift, s->image, disabled ? DP_HALFTONED : 0);
  } else {
    RECTL tr{inner.xLeft + 2 + shift, inner.yBottom + 1 - shift, inner.xRight - 2 + shift, inner.yTop - 1 - shift};
    WinDrawText(hps, -1, text, &tr, static_cast<LONG>(fore), 0,
                DT_CENTER | DT_VCENTER | DT_MNEMONIC | (disabled ? DT_HALFTONE : 0));
  }
  if (focus && !(style & BS_NOBORDER)) {
    GpiSetLineType(hps, LINETYPE_ALTERNATE);
    FrameRgb(hps, RECTL{inner.xLeft + 3, inner.yBottom + 3, inner.xRight - 3, inner.yTop - 3}, fore);
    GpiSetLineType(hps, LINETYPE_DEFAULT);
  }
  WinEndPaint(hps);
}

bool Inside(HWND hwnd, MPARAM mp1) {
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  // The coordinates are signed 16-bit values: with the mouse captured, 0xFFFE stands for -2, a
  // point left of or below the button. The right and top edges lie outside.
  const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
  return x >= 0 && y >= 0 && x < r.xRight && y < r.yTop;
}

}  // namespace

// A click by mouse is a press, which starts tracking and captures the mouse, then moves that
// switch the hilite, then a release that calls Click. The space bar and BM_CLICK reach the same
// Click without tracking.
MRESULT ButtonWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      auto s = StateOf(hwnd);
      if (auto* cd = static_cast<BTNCDATA*>(mp1); cd && s) {
        s->check = cd->fsCheckState;
        s->image = cd->hImage;
      }
      auto* cs = static_cast<PCREATESTRUCT>(mp2);
      // Control data comes first; only without an image there does the text name one. "#12" loads
      // the pointer with resource number 12.
      if (s && (Style(hwnd) & BS_ICON) && !s->image && cs && cs->pszText && cs->pszText[0] == '#') {
        s->image = WinLoadPointer(HWND_DESKTOP, 0, static_cast<ULONG>(std::atol(cs->pszText + 1)));
      }
      return nullptr;
    }
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      auto s = StateOf(hwnd);
      // A disabled button swallows the press: nothing is tracked, so the release that follows does
      // nothing either.
      if (!s || ControlDisabled(hwnd)) return MRFROMSHORT(TRUE);
      if (!(Style(hwnd) & BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
      s->tracking = true;
      s->inside = true;
      s->double_click = msg == WM_BUTTON1DBLCLK;
      // The capture brings the moves and the release here even when the pointer has left the
      // button; without it the button could stay hilited.
      WinSetCapture(HWND_DESKTOP, hwnd);
      SetHilite(hwnd, true);
      return MRFROMSHORT(TRUE);
    }
    case WM_MOUSEMOVE: {
      auto s = StateOf(hwnd);
      if (s && s->tracking) {
        s->inside = Inside(hwnd, mp1);
        SetHilite(hwnd, s->inside);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1UP: {
      auto s = StateOf(hwnd);
      if (!s || !s->tracking) return MRFROMSHORT(TRUE);
      // Ended before the owner hears of the click, so a move that arrives while the owner is busy
      // does not hilite the button again.
      s->tracking = false;
      if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
      // The place of the release decides: letting go outside cancels the click, and coming back in
      // before letting go keeps it.
      const bool inside = Inside(hwnd, mp1);
      SetHilite(hwnd, false);
      if (inside) Click(hwnd, true);
      // s shares ownership of the state, so this write is valid even if the owner destroyed the
      // button during Click.
      s->double_click = false;
      return MRFROMSHORT(TRUE);
    }
    case WM_CHAR: {
      const USHORT fs = SHORT1FROMMP(mp1);
      const USHORT vk = SHORT2FROMMP(mp2);
      if ((fs & KC_VIRTUALKEY) && vk == VK_SPACE && !(fs & (KC_CTRL | KC_ALT))) {
        auto s = StateOf(hwnd);
        if (!s || ControlDisabled(hwnd)) return MRFROMSHORT(TRUE);
        // Key repeat only sets the same values again. The click comes with the key's release, and
        // only if the press arrived here too, not when the focus moved in while the key was down.
        if (!(fs & KC_KEYUP)) {
          s->space_down = true;
          SetHilite(hwnd, true);
        } else if (s->space_down) {
          s->space_down = false;
          SetHilite(hwnd, false);
          Click(hwnd, false);
        }
        return MRFROMSHORT(TRUE);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case BM_CLICK: {
      if (ControlDisabled(hwnd)) return MRFROMSHORT(FALSE);
      // Passes false for the pointer, so the owner sees the same source as for a click by
      // keyboard.
      Click(hwnd, false);
      return MRFROMSHORT(TRUE);
    }
    case BM_QUERYHILITE: {
      auto s = StateOf(hwnd);
      return MRFROMSHORT(s && s->hilite ? TRUE : FALSE);
    }
    case BM_SETHILITE: {
      auto s = StateOf(hwnd);
      const bool old = s && s->hilite;
      SetHilite(hwnd, SHORT1FROMMP(mp1) != 0);
      return MRFROMSHORT(old ? TRUE : FALSE);
    }
    case BM_QUERYCHECK: {
      auto s = StateOf(hwnd);
      return MRFROMSHORT(s ? s->check : 0);
    }
    case BM_SETCHECK: {
      auto s = StateOf(hwnd);
      if (!s) return nullptr;
      const USHORT old = s->check;
      s->check = static_cast<USHORT>(std::min<USHORT>(SHORT1FROMMP(mp1), 2));
      // Returns the old value and repaints only on a change; the owner is not told, unlike after a
      // click.
      if (old != s->check) WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMSHORT(old);
    }
    // Any window of the group may be asked. The index counts radio buttons only, from 0; with none
    // checked the answer is -1 as 16 bits, 0xFFFF.
    case BM_QUERYCHECKINDEX: {
      const auto group = RadioGroup(hwnd);
      for (size_t i = 0; i < group.size(); ++i) {
        if (WinSendMsg(group[i], BM_QUERYCHECK, nullptr, nullptr)) return MRFROMSHORT(static_cast<USHORT>(i));
      }
      return MRFROMSHORT(static_cast<USHORT>(-1));
    }
    case BM_SETDEFAULT: {
      const bool on = SHORT1FROMMP(mp1) != 0;
      // The last argument is the mask, so the other style bits stay as they are.
      WinSetWindowBits(hwnd, QWL_STYLE, on ? BS_DEFAULT : 0, BS_DEFAULT);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMSHORT(TRUE);
    }
    case WM_QUERYDLGCODE: {
      const ULONG kind = Kind(hwnd);
      if (IsRadioKind(kind)) return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
      if (IsCheckKind(kind)) return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
      return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON | ((Style(hwnd) & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    }
    case WM_MATCHMNEMONIC: {
      char text[256];
      WinQueryWindowText(hwnd, sizeof(text), text);
      return MRFROMSHORT(MnemonicMatches(text, static_cast<UCHAR>(SHORT1FROMMP(mp1))) ? TRUE : FALSE);
    }
    case WM_SETWINDOWPARAMS: {
      auto* wp = static_cast<PWNDPARAMS>(mp1);
      // The default handling runs first and its result is returned; the button then takes its
      // check state and image from control data that is at least a whole BTNCDATA.
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      if (wp && (wp->fsStatus & WPM_CTLDATA) && wp->pCtlData && wp->cbCtlData >= sizeof(BTNCDATA)) {
        BTNCDATA cd;
        std::memcpy(&cd, wp->pCtlData, sizeof(cd));
        if (auto s = StateOf(hwnd)) {
          s->check = cd.fsCheckState;
          s->image = cd.hImage;
        }
      }
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_QUERYWINDOWPARAMS: {
      auto* wp = static_cast<PWNDPARAMS>(mp1);
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      if (!wp) return r;
      if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = sizeof(BTNCDATA);
      if ((wp->fsStatus & WPM_CTLDATA) && wp->pCtlData && wp->cbCtlData >= sizeof(BTNCDATA)) {
        auto s = StateOf(hwnd);
        // The hilite is reported here, though WM_SETWINDOWPARAMS does not read it back.
        BTNCDATA cd{sizeof(BTNCDATA), static_cast<USHORT>(s ? s->check : 0),
                    static_cast<USHORT>(s && s->hilite ? 1 : 0), s ? s->image : 0};
        std::memcpy(wp->pCtlData, &cd, sizeof(cd));
      }
      return MRFROMSHORT(TRUE);
    }
    // Focus, enabling and colours all show in the picture, and Paint reads them afresh, so a
    // repaint is all that is needed.
    case WM_SETFOCUS:
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui
