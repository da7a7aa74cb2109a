// Drawing in the colour values of the colour scheme: a value of 15 or less
// is one of the platform's colour indexes, anything above an RGB value.
// RGB values are placed in the presentation space's logical colour table
// (from index 20, else from index 10) and drawn through those indexes; when
// the table cannot take them, an RGB colour draws black and an RGB
// background white (black behind white text).
#ifndef CLIENT_TOOLKIT_COLOR_DRAWING_H_
#define CLIENT_TOOLKIT_COLOR_DRAWING_H_

#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

// The platform's border drawing in scheme colours.
BOOL DrawColorBorder(HPS hps, const RECTL& rect, LONG cx, LONG cy, int32_t color, int32_t background, ULONG flags);

// The platform's text drawing in scheme colours; `length` -1 draws to the
// zero byte. The first time an RGB colour cannot be placed in the table,
// the call logs what the table holds.
LONG DrawColorText(HPS hps, LONG length, const char* text, RECTL* rect, int32_t color, int32_t background,
                   ULONG flags);

// Fills the rectangle.
BOOL FillColorRect(HPS hps, const RECTL& rect, int32_t color);

// Sets the space's background colour (which 1) or foreground colour (any
// other); an RGB value is placed at index 16 + which (else 6 + which).
BOOL SetPsColor(HPS hps, int32_t color, int which);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_COLOR_DRAWING_H_
