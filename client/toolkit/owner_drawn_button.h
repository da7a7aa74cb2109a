// Push buttons the client paints itself (user buttons), in the colours of
// the colour scheme.
#ifndef CLIENT_TOOLKIT_OWNER_DRAWN_BUTTON_H_
#define CLIENT_TOOLKIT_OWNER_DRAWN_BUTTON_H_

#include "platform/gui/pm.h"

namespace olm {

// Options among the flags of PaintOwnerDrawnButton; the other bits are
// text-drawing flags (alignment, word break).
constexpr ULONG kButtonTextRole2 = 0x0040;
constexpr ULONG kButtonTextRole1 = 0x1000;
constexpr ULONG kButtonBorder = 0x0080;

// Paints the button of the owner-draw record in `area` (-1: 5; a pressed
// button in area 0): its text over the whole button in role 4 for the
// default button, else role 1 or 2 as the options ask, else 3, on the
// area's background (halftone when disabled); a dotted rounded box when the
// button is checked; a border with kButtonBorder. Flags -1 mean vertically
// centred text. Returns 1.
int PaintOwnerDrawnButton(const USERBUTTON& button, int area, ULONG flags);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_OWNER_DRAWN_BUTTON_H_
