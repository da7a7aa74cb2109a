// The system colours (SYSCLR_*) taken from the desktop style's palette, so
// windows drawn by the layer match the rest of the desktop. The layer's own
// defaults (the platform's classic grey look) stay until this is called.
#ifndef PLATFORM_GUI_QT_COLOUR_QT_H_
#define PLATFORM_GUI_QT_COLOUR_QT_H_

#include <QPalette>

namespace gui::qt {

void ApplyPaletteToSystemColours(const QPalette& palette);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_COLOUR_QT_H_
