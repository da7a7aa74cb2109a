// Pointers and icons as Qt cursors and images.
#ifndef PLATFORM_GUI_QT_POINTER_QT_H_
#define PLATFORM_GUI_QT_POINTER_QT_H_

#include <QCursor>
#include <QImage>

#include "platform/gui/core/pointer.h"

namespace gui::qt {

// The image of a pointer (ARGB32; pels that invert the screen are drawn
// half-transparent grey, the nearest a Qt image can show).
QImage PointerQImage(const gui::PointerImage& image);
// A cursor for WinSetPointer: the desktop's own cursor for the system
// pointers that have one, else the pointer's image with its hot spot. The
// arrow cursor for invalid handles.
QCursor CursorFromPointer(HPOINTER pointer);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_POINTER_QT_H_
