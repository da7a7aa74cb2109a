// Giving a surface the screen's keyboard.
#include "platform/gui/qt/keyboard_focus_qt.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace gui::qt {
namespace {

xcb_connection_t* Connection() {
  auto* app = qGuiApp;
  if (!app) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
  std::free(r);
  return atom;
}

// A window manager runs when the root names a check window that names
// itself back (EWMH); asked each time, since one may start or stop.
bool WindowManagerRuns(xcb_connection_t* c, xcb_window_t root) {
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  auto named = [&](xcb_window_t w) -> xcb_window_t {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t value = XCB_WINDOW_NONE;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 4) {
      value = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    }
    std::free(r);
    return value;
  };
  const xcb_window_t wm = named(root);
  return wm != XCB_WINDOW_NONE && named(wm) == wm;
}

bool Viewable(xcb_connection_t* c, xcb_window_t w) {
  xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return viewable;
}

}  // namespace

void GiveKeyboardFocus(QWidget* surface) {
  if (!surface || !surface->windowHandle()) return;
  // Through Qt: with a window manager the request, and Qt's own idea of
  // the focus window; a surface not yet mapped gets it when it is.
  surface->windowHandle()->requestActivate();
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const auto window = static_cast<xcb_window_t>(surface->winId());
  if (!screen || WindowManagerRuns(c, screen->root) || !Viewable(c, window)) return;
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  xcb_flush(c);
}

}  // namespace gui::qt
