// Colours and fonts dropped on a window by the user (from a palette or
// another program): they become the window's presentation parameters, and
// the window hears of it through WM_PRESPARAMCHANGED as for any change.
//
// A colour sets the background (PP_BACKGROUNDCOLOR), or the foreground
// (PP_FOREGROUNDCOLOR) when Ctrl is held, as the platform's palettes do; a
// text that is a font name ("10.Helv") sets PP_FONTNAMESIZE.
#ifndef PLATFORM_GUI_QT_PRESPARAM_DROP_QT_H_
#define PLATFORM_GUI_QT_PRESPARAM_DROP_QT_H_

#include <QMimeData>

#include "platform/gui/core/pm_types.h"

namespace gui::qt {

// Whether `mime` holds a colour or a font name a window would take.
bool IsPresParamDrop(const QMimeData* mime);
// Applies the drop to `hwnd`; false when it holds nothing to apply.
bool ApplyPresParamDrop(HWND hwnd, const QMimeData* mime, Qt::KeyboardModifiers modifiers);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_PRESPARAM_DROP_QT_H_
