// Qt's connection to the X server.
#include "platform/gui/qt/xcb_connection_qt.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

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

xcb_atom_t XcbAtom(xcb_connection_t* c, const char* name, bool create) {
  if (!c) return XCB_ATOM_NONE;
  // The second argument of the request means "only if it exists", so it is the opposite of
  // `create`. Waiting for the reply makes each call a round trip to the server.
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, create ? 0 : 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  // xcb allocates the reply with malloc and leaves it to the caller; free accepts the null of a
  // failed request.
  std::free(r);
  return atom;
}

}  // namespace gui::qt
