// The Qt 6 Widgets backend of the window layer.
//
// Each top-level window of the layer is a frameless QWidget that shows the
// window's retained image and hands the user's keys, mouse, window-manager
// moves and sizes, activation and close requests to the core
// (backend_events.h). Menus show as tool-tip windows that never take the
// focus. The backend needs a QApplication: it makes one when there is none;
// when a plain QGuiApplication exists already it runs without surfaces
// (drawing and messages still work, nothing shows).
#ifndef PLATFORM_GUI_QT_BACKEND_QT_H_
#define PLATFORM_GUI_QT_BACKEND_QT_H_

#include <memory>

#include "platform/gui/core/backend.h"

class QWidget;

namespace gui::qt {

std::unique_ptr<gui::Backend> MakeQtBackend();

// The widget that shows a top-level window (nullptr when it has none).
QWidget* SurfaceWidgetOf(HWND hwnd);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_BACKEND_QT_H_
