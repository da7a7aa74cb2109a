// Qt's connection to the X server.
#include "platform/gui/qt/xcb_connection_qt.h"

#include <QGuiApplication>

namespace gui::qt {

xcb_connection_t* XcbConnection() {
  auto* app = qGuiApp;
  if (!app) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t XcbRoot(xcb_connection_t* c) {
  const xcb_screen_t* screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
  return screen ? screen->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

}  // namespace gui::qt
