// Giving a surface the screen's keyboard.
#include "platform/gui/qt/keyboard_focus_qt.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gui/qt/xcb_connection_qt.h"

namespace gui::qt {
namespace {

// A window manager runs when the root names a check window that names
// itself back (EWMH).
bool ManagerChecks(xcb_connection_t* c, xcb_window_t root) {
  const xcb_atom_t check = XcbAtom(c, "_NET_SUPPORTING_WM_CHECK");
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

// The screen's list of the surfaces that had the keyboard, most recent
// first, at most this many.
constexpr const char* kOrderProperty = "_VEXMOOR_KEYBOARD_ORDER";
constexpr uint32_t kOrderKept = 16;

std::vector<xcb_window_t> KeyboardOrder(xcb_connection_t* c, xcb_window_t root, xcb_atom_t order) {
  std::vector<xcb_window_t> windows;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, order, XCB_ATOM_WINDOW, 0, kOrderKept), nullptr);
  if (r && r->format == 32) {
    const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    windows.assign(values, values + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return windows;
}

// Mapped and shown, asked so that a window gone meanwhile is an answer (no
// error for Qt's event loop to report).
bool StillShows(xcb_connection_t* c, xcb_window_t w) {
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error);
  const bool shows = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  std::free(error);
  return shows;
}

// Watches the root window for the keyboard leaving or reaching it; the
// check runs once the events of the moment have been handled.
class FallenKeyboardWatch : public QAbstractNativeEventFilter {
 public:
  FallenKeyboardWatch(xcb_window_t root, std::function<QWidget*(uint32_t)> own) : root_(root), own_(std::move(own)) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7f;
    if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT) return false;
    if (reinterpret_cast<const xcb_focus_in_event_t*>(e)->event != root_ || pending_) return false;
    pending_ = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
      pending_ = false;
      GiveBackIfFallen();
    });
    return false;
  }

 private:
  void GiveBackIfFallen() {
    xcb_connection_t* c = XcbConnection();
    if (!c) return;
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = f ? f->focus : root_;
    std::free(f);
    // Nobody: the root, none, or the pointer's window (XCB_INPUT_FOCUS_POINTER_ROOT).
    const bool nobody = focus == root_ || focus == XCB_WINDOW_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT;
    if (!nobody || ManagerChecks(c, root_)) return;
    const xcb_atom_t order = XcbAtom(c, kOrderProperty);
    if (order == XCB_ATOM_NONE) return;
    for (const xcb_window_t w : KeyboardOrder(c, root_, order)) {
      if (!StillShows(c, w)) continue;
      // The first that shows is the one; its own process gives it back.
      if (QWidget* surface = own_(w)) GiveKeyboardFocus(surface);
      return;
    }
  }

  const xcb_window_t root_;
  const std::function<QWidget*(uint32_t)> own_;
  bool pending_ = false;
};

}  // namespace

void GiveKeyboardFocus(QWidget* surface) {
  if (!surface || !surface->windowHandle()) return;
  // Through Qt: with a window manager the request, and Qt's own idea of
  // the focus window; a surface not yet mapped gets it when it is.
  surface->windowHandle()->requestActivate();
  xcb_connection_t* c = XcbConnection();
  if (!c) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const auto window = static_cast<xcb_window_t>(surface->winId());
  if (!screen || ManagerChecks(c, screen->root) || !Viewable(c, window)) return;
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  xcb_flush(c);
}

bool WindowManagerRuns() {
  xcb_connection_t* c = XcbConnection();
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  return screen && ManagerChecks(c, screen->root);
}

void NoteKeyboardHolder(QWidget* surface) {
  xcb_connection_t* c = XcbConnection();
  if (!c || !surface) return;
  const xcb_window_t root = XcbRoot(c);
  const xcb_atom_t order = XcbAtom(c, kOrderProperty, true);
  if (root == XCB_WINDOW_NONE || order == XCB_ATOM_NONE) return;
  const auto window = static_cast<xcb_window_t>(surface->winId());
  std::vector<xcb_window_t> windows = KeyboardOrder(c, root, order);
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
  windows.insert(windows.begin(), window);
  if (windows.size() > kOrderKept) windows.resize(kOrderKept);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, order, XCB_ATOM_WINDOW, 32,
                      static_cast<uint32_t>(windows.size()), windows.data());
  xcb_flush(c);
}

void WatchForFallenKeyboard(std::function<QWidget*(uint32_t native)> own) {
  static bool watching = false;
  xcb_connection_t* c = XcbConnection();
  if (watching || !c || !QCoreApplication::instance()) return;
  const xcb_window_t root = XcbRoot(c);
  if (root == XCB_WINDOW_NONE) return;
  watching = true;
  // The root's focus events, added to what Qt asks of the root.
  xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
  const uint32_t mask = (a ? a->your_event_mask : 0) | XCB_EVENT_MASK_FOCUS_CHANGE;
  std::free(a);
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  // Lives as long as the process.
  QCoreApplication::instance()->installNativeEventFilter(new FallenKeyboardWatch(root, std::move(own)));
}

}  // namespace gui::qt
