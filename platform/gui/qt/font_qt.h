// Real fonts for the platform's font names, as Qt fonts: for the Qt
// controls of the backend and for drawing text on canvases.
#ifndef PLATFORM_GUI_QT_FONT_QT_H_
#define PLATFORM_GUI_QT_FONT_QT_H_

#include <QFont>

#include "platform/gui/core/canvas.h"
#include "platform/gui/core/pm_types.h"

namespace gui::qt {

// Fully hinted, without kerning or ligatures: a text is as wide as its
// characters together, at every size.
QFont QFontFromSpec(const gui::FontSpec& spec);
// The window's font presentation parameter (inherited), or the default font.
QFont QFontFromPresParam(HWND hwnd);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_FONT_QT_H_
