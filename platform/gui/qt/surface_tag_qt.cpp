// The layer's surfaces on an X screen shared by several processes.
#include "platform/gui/qt/surface_tag_qt.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/gui/qt/xcb_connection_qt.h"
#include "platform/gui/services/drag_wire.h"
#include "platform/system/process_id.h"

namespace gui::qt {
namespace {

constexpr char kTagProperty[] = "_VEXMOOR_SURFACE";
// A window manager puts a frame or two around a surface.
constexpr int kMaxDepth = 4;

// Asks the server once and keeps the atom for later calls. A failed request leaves XCB_ATOM_NONE
// in place, so the next call tries again.
xcb_atom_t TagAtom(xcb_connection_t* c) {
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (atom != XCB_ATOM_NONE) return atom;
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(kTagProperty) - 1, kTagProperty), nullptr);
  if (r) {
    atom = r->atom;
    std::free(r);
  }
  return atom;
}

// The property's length is requested in 32-bit units, hence the tag size rounded up to whole
// fours. False for a window that is gone, has no tag or holds bytes that do not decode.
bool ReadTag(xcb_connection_t* c, xcb_atom_t atom, xcb_window_t w, gui::SurfaceTag* tag) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, atom, XCB_ATOM_CARDINAL, 0, (gui::kSurfaceTagSize + 3) / 4), nullptr);
  if (!r) return false;
  bool ok = false;
  // A missing property is answered with format 0, and bytes left over mean a value longer than a
  // tag; neither is decoded.
  if (r->format == 8 && r->bytes_after == 0) {
    const auto* data = static_cast<const char*>(xcb_get_property_value(r));
    const int length = xcb_get_property_value_length(r);
    ok = length > 0 && gui::DecodeSurfaceTag(std::string(data, static_cast<size_t>(length)), tag);
  }
  std::free(r);
  return ok;
}

// The screen's pixels for desktop coordinates.
bool ScreenPoint(POINTL pos, int16_t* x, int16_t* y) {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return false;
  const double ratio = s->devicePixelRatio();
  const double px = std::floor(pos.x * ratio);
  // Desktop y counts up from the bottom row, X's down from the top. With a height of 1080 and a
  // ratio of 1.5, y 0 becomes row 1079, then floor(1618.5) = 1618.
  const double py = std::floor((s->geometry().height() - 1 - pos.y) * ratio);
  // X requests carry coordinates as signed 16-bit numbers; a point beyond them would wrap to
  // another place.
  if (px < -32768 || px > 32767 || py < -32768 || py > 32767) return false;
  *x = static_cast<int16_t>(px);
  *y = static_cast<int16_t>(py);
  return true;
}

}  // namespace

void TagSurface(QWidget* surface, HWND hwnd) {
  xcb_connection_t* c = XcbConnection();
  if (!c || !surface) return;
  const xcb_atom_t atom = TagAtom(c);
  if (atom == XCB_ATOM_NONE) return;
  gui::SurfaceTag tag;
  tag.pid = sys::OwnProcessId();
  tag.real_pid = static_cast<int32_t>(::getpid());
  tag.window = hwnd;
  // Without a process id the surface stays untagged.
  if (tag.pid == 0) return;
  const std::string bytes = gui::EncodeSurfaceTag(tag);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(surface->winId()), atom, XCB_ATOM_CARDINAL,
                      8, static_cast<uint32_t>(bytes.size()), bytes.data());
  // Sends the request now instead of leaving it in xcb's output buffer, so other processes can
  // read the tag.
  xcb_flush(c);
}

bool ForeignSurfaceAt(POINTL pos, gui::SurfaceTag* tag) {
  xcb_connection_t* c = XcbConnection();
  int16_t x = 0, y = 0;
  if (!c || !ScreenPoint(pos, &x, &y)) return false;
  const xcb_atom_t atom = TagAtom(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (atom == XCB_ATOM_NONE || !screen) return false;
  const xcb_window_t root = screen->root;
  xcb_window_t window = root;
  // Walks down from the root, since a window manager's frames may lie between it and the tagged
  // surface. The first tagged window decides; an untagged one is entered, up to four levels below
  // the root.
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    // The topmost mapped child of `window` that holds the point.
    xcb_translate_coordinates_reply_t* r =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, window, x, y), nullptr);
    if (!r) return false;
    const xcb_window_t child = r->child;
    std::free(r);
    if (child == XCB_WINDOW_NONE) return false;
    gui::SurfaceTag found;
    if (ReadTag(c, atom, child, &found)) {
      // Both ids must match for the surface to count as this process's own.
      if (found.pid == sys::OwnProcessId() && found.real_pid == static_cast<int32_t>(::getpid())) return false;
      *tag = found;
      return true;
    }
    window = child;
  }
  return false;
}

std::vector<RECTL> TaggedSurfaceRects() {
  std::vector<RECTL> rects;
  xcb_connection_t* c = XcbConnection();
  QScreen* qs = QGuiApplication::primaryScreen();
  if (!c || !qs) return rects;
  const xcb_atom_t atom = TagAtom(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (atom == XCB_ATOM_NONE || !screen) return rects;
  const double ratio = qs->devicePixelRatio() > 0 ? qs->devicePixelRatio() : 1.0;
  const int height = qs->geometry().height();
  // The root's mapped children, and theirs down to a window manager's
  // frames, that carry a tag.
  std::vector<std::pair<xcb_window_t, int>> todo{{screen->root, 0}};
  // A depth-first walk with its own stack; each entry holds a window and its depth, the root being
  // 0.
  while (!todo.empty()) {
    const auto [window, depth] = todo.back();
    todo.pop_back();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    // A window may vanish between being listed and being queried; it is skipped and the walk goes
    // on.
    if (!tree) continue;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
      const xcb_window_t child = children[i];
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr);
      // Viewable means that the window and all its ancestors are mapped.
      const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      if (!mapped) continue;
      gui::SurfaceTag tag;
      if (!ReadTag(c, atom, child, &tag)) {
        // Only untagged windows are searched further; a tagged one yields a single rectangle and
        // its children are not visited. The limit reaches four levels below the root, as in
        // ForeignSurfaceAt.
        if (depth + 1 < kMaxDepth) todo.emplace_back(child, depth + 1);
        continue;
      }
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, child), nullptr);
      // A window's geometry is relative to its parent, perhaps a frame, so its origin is
      // translated to the root; only width and height come from the geometry.
      xcb_translate_coordinates_reply_t* at =
          xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, child, screen->root, 0, 0), nullptr);
      if (g && at) {
        const LONG left = static_cast<LONG>(std::lround(at->dst_x / ratio));
        const LONG top = static_cast<LONG>(std::lround(at->dst_y / ratio));
        const LONG cx = static_cast<LONG>(std::lround(g->width / ratio));
        const LONG cy = static_cast<LONG>(std::lround(g->height / ratio));
        // RECTL takes left, bottom, right, top, with y upwards. At height 1080 and ratio 1, a 300
        // by 200 window at (100, 50) gives {100, 830, 400, 1030}.
        rects.push_back(RECTL{left, height - (top + cy), left + cx, height - top});
      }
      std::free(g);
      std::free(at);
    }
    std::free(tree);
  }
  return rects;
}

}  // namespace gui::qt
