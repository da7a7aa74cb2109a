// Static controls.
#include "platform/gui/controls/static_control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/controls/control_notify.h"
#include "platform/gui/core/dialog_items.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/controls/control_classes.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// Draws static controls and answers their messages. StaticWindowProc keeps one pointer handle per
// window in StaticState; WM_CREATE or SM_SETHANDLE fills it, and Paint reads it for the two icon
// kinds. Changes of text, colour, enabling or handle just invalidate the window, so the drawing
// itself happens in Paint. StaticTextLines runs the same loop as Paint, RunTextLines, in measuring
// mode, so a window sized by its answer breaks the text where the painted control does.
constexpr ULONG kTextFlagsMask = 0x7F80;

class StaticState : public ClassState {
 public:
  // 0 means no pointer, and Paint then leaves just the background. The state does not destroy the
  // handle when it is replaced.
  HPOINTER icon = 0;
};

std::shared_ptr<StaticState> StateOf(HWND hwnd) {
  return ControlState<StaticState>(hwnd);
}

// Draws (or, with DT_QUERYEXTENT, measures) a text within `r` line by
// line, as a static text control shows it: a word-broken text runs on down
// the rectangle, a line of `line_height` each, until it ends or the
// rectangle does. Returns the lines it took.
LONG RunTextLines(HPS hps, const char* text, RECTL r, ULONG flags, LONG line_height, LONG fore, LONG back) {
  const char* p = text;
  LONG left = static_cast<LONG>(std::strlen(text));
  LONG lines = 0;
  // The top is tested before the line is drawn, so the last line may be cut by the lower edge.
  // With a height of 50 and lines of 16 the tops are 50, 34, 18 and 2: four lines.
  while (left > 0 && r.yTop > r.yBottom) {
    // Each line gets a fresh copy, because WinDrawText may change the rectangle it is given when
    // it measures.
    RECTL line = r;
    const LONG n = WinDrawText(hps, left, p, &line, fore, back, flags);
    ++lines;
    // Without word breaking one call does the whole job. A count of 0 would make no progress and
    // loop forever.
    if (!(flags & DT_WORDBREAK) || n <= 0) break;
    p += n;
    left -= n;
    r.yTop -= line_height;
  }
  return lines;
}

void Paint(HWND hwnd) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  RECTL r;
  WinQueryWindowRect(hwnd, &r);
  const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
  // Leaves the low six bits, the same value WM_CREATE gets with 0x003F: a style of 0x0043 gives 3,
  // SS_ICON.
  const ULONG kind = style & 0x007F & ~SS_AUTOSIZE;
  const ULONG back = ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
  const ULONG fore = ControlColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWSTATICTEXT);
  // The whole text, however long (a box's message runs to many lines).
  std::string whole(static_cast<size_t>(std::max<LONG>(0, WinQueryWindowTextLength(hwnd))) + 1, '\0');
  WinQueryWindowText(hwnd, static_cast<LONG>(whole.size()), whole.data());
  const char* text = whole.c_str();
  switch (kind) {
    case SS_TEXT: {
      FillRgb(hps, r, back);
      ULONG flags = style & kTextFlagsMask;
      if (ControlDisabled(hwnd)) flags |= DT_HALFTONE;
      RunTextLines(hps, text, r, flags, WindowTextMetrics(hwnd).height, static_cast<LONG>(fore),
                   static_cast<LONG>(back));
      break;
    }
    case SS_GROUPBOX: {
      FillRgb(hps, r, back);
      const TextMetrics tm = WindowTextMetrics(hwnd);
      // The frame's upper edge runs through the middle of the caption: with a window top of 100
      // and a text height of 16 it lies at 92.
      const LONG top = r.yTop - tm.height / 2;
      FrameRgb(hps, RECTL{0, 0, r.xRight, top}, SystemRgb(SYSCLR_BUTTONDARK));
      if (text[0]) {
        // The mnemonic mark is not shown as a character, so the width is taken without it, while
        // the drawing call gets the marked text.
        const std::string plain = StripMnemonic(text, nullptr);
        const LONG w = WindowTextWidth(hwnd, plain);
        // Wipes the frame behind the caption, starting 2 pels before the text; it must come after
        // the frame and before the text.
        FillRgb(hps, RECTL{6, top - 1, 10 + w, r.yTop}, back);
        RECTL tr{8, r.yTop - tm.height, 8 + w + 2, r.yTop};
        WinDrawText(hps, -1, text, &tr, static_cast<LONG>(fore), static_cast<LONG>(back), DT_LEFT | DT_MNEMONIC);
      }
      break;
    }
    case SS_FGNDRECT:
      FillRgb(hps, r, fore);
      break;
    case SS_HALFTONERECT:
      FillRgb(hps, r, SystemRgb(SYSCLR_SHADOW));
      break;
    case SS_BKGNDRECT:
      FillRgb(hps, r, back);
      break;
    case SS_FGNDFRAME:
      FrameRgb(hps, r, fore);
      break;
    case SS_HALFTONEFRAME:
      FrameRgb(hps, r, SystemRgb(SYSCLR_SHADOW));
      break;
    case SS_BKGNDFRAME:
      FrameRgb(hps, r, back);
      break;
    case SS_ICON:
    case SS_SYSICON: {
      FillRgb(hps, r, back);
      auto s = StateOf(hwnd);
      // y grows upwards, so this puts a picture 32 pels high at the top left; in a lower window it
      // starts at the bottom edge.
      if (s && s->icon) WinDrawPointer(hps, 0, std::max<LONG>(0, r.yTop - 32), s->icon, DP_NORMAL);
      break;
    }
    default:
      break;
  }
  WinEndPaint(hps);
}

}  // namespace

LONG StaticTextLines(HWND measure, const std::string& text, LONG width) {
  HPS hps = WinGetPS(measure);
  if (!hps) return 1;
  // The rectangle is 2^30 pels high, so the text ends before the space does. An empty text takes 0
  // lines here and is raised to 1 below.
  const LONG lines = RunTextLines(hps, text.c_str(), RECTL{0, -(1 << 30), width, 0}, DT_WORDBREAK | DT_QUERYEXTENT,
                                  WindowTextMetrics(measure).height, 0, 0);
  WinReleasePS(hps);
  return std::max<LONG>(1, lines);
}

MRESULT StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      auto s = StateOf(hwnd);
      auto* cs = static_cast<PCREATESTRUCT>(mp2);
      const ULONG kind = cs ? (cs->flStyle & 0x003F) : 0;
      // Just a text beginning with '#' names a pointer: "#12" gives id 12. For other kinds such a
      // text remains plain text.
      if (s && cs && cs->pszText && cs->pszText[0] == '#') {
        const ULONG id = static_cast<ULONG>(std::atol(cs->pszText + 1));
        if (kind == SS_ICON) s->icon = WinLoadPointer(HWND_DESKTOP, 0, id);
        if (kind == SS_SYSICON) s->icon = WinQuerySysPointer(HWND_DESKTOP, static_cast<LONG>(id), FALSE);
      }
      return nullptr;
    }
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case SM_SETHANDLE: {
      auto s = StateOf(hwnd);
      if (!s) return nullptr;
      // The previous handle goes back to the caller, who can then restore or free it.
      const HPOINTER old = s->icon;
      s->icon = LONGFROMMP(mp1);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(old);
    }
    case SM_QUERYHANDLE: {
      auto s = StateOf(hwnd);
      return MRFROMLONG(s ? s->icon : 0);
    }
    case WM_SETWINDOWPARAMS: {
      // The default procedure goes first so that the new text is in place before the repaint is
      // asked for.
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_STATIC);
    case WM_MATCHMNEMONIC: {
      char text[256];
      WinQueryWindowText(hwnd, sizeof(text), text);
      return MRFROMSHORT(MnemonicMatches(text, static_cast<UCHAR>(SHORT1FROMMP(mp1))) ? TRUE : FALSE);
    }
    case WM_ENABLE:
    // Both alter what Paint shows: a disabled text is drawn in halftone, and the colours and font
    // come from the presentation parameters.
    case WM_PRESPARAMCHANGED:
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace gui
