// The stacking of the X screen's windows.
#include "platform/gui/qt/screen_stacking_qt.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/gui/qt/keyboard_focus_qt.h"
#include "platform/gui/qt/xcb_connection_qt.h"

namespace gui::qt {
namespace {

constexpr char kStackingProperty[] = "_NET_CLIENT_LIST_STACKING";
// A window manager puts a frame or two around a surface.
constexpr int kMaxDepth = 4;

// The children of `w`, lowest first, and its parent; false when `w` is
// gone (asked so that a window gone meanwhile is an answer, not an error
// for Qt's event loop to report).
bool QueryTree(xcb_connection_t* c, xcb_window_t w, std::vector<xcb_window_t>* children, xcb_window_t* parent) {
  xcb_generic_error_t* error = nullptr;
  xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), &error);
  std::free(error);
  if (!r) return false;
  if (children) {
    const xcb_window_t* list = xcb_query_tree_children(r);
    children->assign(list, list + xcb_query_tree_children_length(r));
  }
  if (parent) *parent = r->parent;
  std::free(r);
  return true;
}

class StackingWatch : public QAbstractNativeEventFilter {
 public:
  StackingWatch(xcb_window_t root, xcb_atom_t stacking, std::function<void()> restacked)
      : root_(root), stacking_(stacking), restacked_(std::move(restacked)) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
    if (p->window != root_ || p->atom != stacking_ || pending_) return false;
    pending_ = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
      pending_ = false;
      restacked_();
    });
    return false;
  }

 private:
  const xcb_window_t root_;
  const xcb_atom_t stacking_;
  const std::function<void()> restacked_;
  bool pending_ = false;
};

// True when `w` asks to stay above other windows (_NET_WM_STATE_ABOVE in
// its _NET_WM_STATE).
bool StaysAbove(xcb_connection_t* c, xcb_window_t w) {
  const xcb_atom_t state = XcbAtom(c, "_NET_WM_STATE");
  const xcb_atom_t above = XcbAtom(c, "_NET_WM_STATE_ABOVE");
  if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE) return false;
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64), &error);
  std::free(error);
  bool found = false;
  if (r && r->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    const int count = xcb_get_property_value_length(r) / 4;
    found = std::find(atoms, atoms + count, above) != atoms + count;
  }
  std::free(r);
  return found;
}

class CoveringWatch : public QAbstractNativeEventFilter {
 public:
  CoveringWatch(xcb_window_t root, std::function<bool(uint32_t)> ours, std::function<void()> covered)
      : root_(root), ours_(std::move(ours)), covered_(std::move(covered)) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || pending_) return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t window = XCB_WINDOW_NONE;
    switch (e->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
        if (m->event == root_ && !m->override_redirect) window = m->window;
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* m = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        if (m->event == root_ && !m->override_redirect) window = m->window;
        break;
      }
      case XCB_CIRCULATE_NOTIFY: {
        const auto* m = reinterpret_cast<const xcb_circulate_notify_event_t*>(e);
        if (m->event == root_ && m->place == XCB_PLACE_ON_TOP) window = m->window;
        break;
      }
      default:
        return false;
    }
    if (window == XCB_WINDOW_NONE || ours_(window)) return false;
    pending_ = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, window] {
      pending_ = false;
      xcb_connection_t* c = XcbConnection();
      if (!c || WindowManagerRuns() || StaysAbove(c, window)) return;
      covered_();
    });
    return false;
  }

 private:
  const xcb_window_t root_;
  const std::function<bool(uint32_t)> ours_;
  const std::function<void()> covered_;
  bool pending_ = false;
};

// Adds `mask` to the events the process asks of the root.
void AskRootEvents(xcb_connection_t* c, xcb_window_t root, uint32_t mask) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
  const uint32_t all = (attributes ? attributes->your_event_mask : 0) | mask;
  std::free(attributes);
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &all);
  xcb_flush(c);
}

}  // namespace

bool StackingOfWindows(const std::vector<uint32_t>& windows, std::vector<size_t>* topmost_first) {
  topmost_first->clear();
  xcb_connection_t* c = XcbConnection();
  const xcb_window_t root = XcbRoot(c);
  std::vector<xcb_window_t> tops;  // the root's children, lowest first
  if (root == XCB_WINDOW_NONE || !QueryTree(c, root, &tops, nullptr)) return false;
  // Each window's place: that of the root's child that holds it.
  std::vector<std::pair<size_t, size_t>> placed;  // (place, index)
  for (size_t i = 0; i < windows.size(); ++i) {
    xcb_window_t w = windows[i];
    for (int depth = 0; w != XCB_WINDOW_NONE && depth <= kMaxDepth; ++depth) {
      xcb_window_t parent = XCB_WINDOW_NONE;
      if (!QueryTree(c, w, nullptr, &parent)) break;
      if (parent == root) {
        const auto at = std::find(tops.begin(), tops.end(), w);
        if (at != tops.end()) placed.emplace_back(static_cast<size_t>(at - tops.begin()), i);
        break;
      }
      w = parent;
    }
  }
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [place, index] : placed) topmost_first->push_back(index);
  return true;
}

void WatchScreenStacking(std::function<void()> restacked) {
  static bool watching = false;
  xcb_connection_t* c = XcbConnection();
  const xcb_window_t root = XcbRoot(c);
  if (watching || root == XCB_WINDOW_NONE || !QCoreApplication::instance()) return;
  // The property's atom, made if no window manager has made it yet (one
  // may start later).
  xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kStackingProperty)), kStackingProperty), nullptr);
  const xcb_atom_t stacking = a ? a->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(a);
  if (stacking == XCB_ATOM_NONE) return;
  watching = true;
  // The root's property changes, added to what Qt and the layer ask of it.
  AskRootEvents(c, root, XCB_EVENT_MASK_PROPERTY_CHANGE);
  // Lives as long as the process.
  QCoreApplication::instance()->installNativeEventFilter(new StackingWatch(root, stacking, std::move(restacked)));
}

void WatchOtherProgramsCovering(std::function<bool(uint32_t window)> ours, std::function<void()> covered) {
  static bool watching = false;
  xcb_connection_t* c = XcbConnection();
  const xcb_window_t root = XcbRoot(c);
  if (watching || root == XCB_WINDOW_NONE || !QCoreApplication::instance()) return;
  watching = true;
  // The maps and restacks of the root's children.
  AskRootEvents(c, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  // Lives as long as the process.
  QCoreApplication::instance()->installNativeEventFilter(
      new CoveringWatch(root, std::move(ours), std::move(covered)));
}

}  // namespace gui::qt
