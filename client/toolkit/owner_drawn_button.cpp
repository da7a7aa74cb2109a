/*
 * Draws a user button in layers: text and background first, then the checked box, then the border,
 * so that the background fill does not erase the later ones.
 */
#include "client/toolkit/owner_drawn_button.h"

#include <algorithm>

#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"

namespace olm {

int PaintOwnerDrawnButton(const USERBUTTON& button, int area, ULONG flags) {
  if (area < 0) area = 5;
  // A value of -1 has all its bits set and would switch on the role and border options, so it is
  // replaced before they are tested.
  if (flags == static_cast<ULONG>(-1)) flags = DT_VCENTER;
  const ULONG textFlags = flags & ~(kButtonTextRole2 | kButtonTextRole1 | kButtonBorder);
  int role = 3;
  if (button.fsState & BDS_DEFAULT) {
    role = 4;
  } else if (flags & kButtonTextRole1) {
    role = 1;
  } else if (flags & kButtonTextRole2) {
    role = 2;
  }
  // Comes after the role is chosen: pressing changes the area the colours come from, not the role.
  if (button.fsState & BDS_HILITED) area = 0;

  char text[101] = {};
  WinQueryWindowText(button.hwnd, sizeof text, text);
  RECTL rect;
  WinQueryWindowRect(button.hwnd, &rect);
  RECTL textRect = rect;
  const ULONG drawFlags =
      textFlags | DT_ERASERECT | DT_MNEMONIC | ((button.fsState & BDS_DISABLED) ? DT_HALFTONE : 0);
  DrawColorText(button.hps, -1, text, &textRect, GetSchemeColor(area, role), GetSchemeColor(area, 0), drawFlags);

  if (SHORT1FROMMR(WinSendMsg(button.hwnd, BM_QUERYCHECK, nullptr, nullptr)) != 0) {
    // One pixel inside the top-right corner; a button too small for that
    // gets a box of no size rather than one turned inside out.
    const POINTL corner{rect.xLeft, rect.yBottom};
    // A button from 0, 0 to 30, 24 gets its box corner at 29, 23 and a rounding of 24 / 3 = 8.
    const POINTL opposite{std::max(rect.xLeft, rect.xRight - 1), std::max(rect.yBottom, rect.yTop - 1)};
    const LONG round = std::max<LONG>(0, (rect.yTop - rect.yBottom) / 3);
    SetPsColor(button.hps, GetSchemeColor(area, 3), 0);
    const LONG lineType = GpiQueryLineType(button.hps);
    GpiSetLineType(button.hps, LINETYPE_DOT);
    GpiMove(button.hps, &corner);
    GpiBox(button.hps, DRO_OUTLINE, &opposite, round, round);
    GpiSetLineType(button.hps, lineType);
  }
  if (flags & kButtonBorder) {
    DrawColorBorder(button.hps, rect, 1, 1, GetSchemeColor(area, 3), GetSchemeColor(area, 0), DB_STANDARD);
  }
  return 1;
}

}  // namespace olm
