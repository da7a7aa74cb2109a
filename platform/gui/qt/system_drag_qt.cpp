// A move or a sizing of a top-level window by the X screen's window manager.
#include "platform/gui/qt/system_drag_qt.h"

#include <cstdlib>
#include <cstring>

#include "platform/gui/core/backend.h"
#include "platform/gui/qt/xcb_connection_qt.h"

namespace gui::qt {
namespace {

constexpr char kMoveResize[] = "_NET_WM_MOVERESIZE";

// True when the window manager lists the request among those it takes
// (the root's _NET_SUPPORTED, which a running manager keeps).
bool ManagerTakes(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
  const xcb_atom_t supported = XcbAtom(c, "_NET_SUPPORTED");
  if (supported == XCB_ATOM_NONE) return false;
  bool takes = false;
  uint32_t offset = 0;
  for (;;) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, offset, 256), nullptr);
    if (!r) break;
    const int count = r->format == 32 ? xcb_get_property_value_length(r) / 4 : 0;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    for (int i = 0; i < count && !takes; ++i) takes = atoms[i] == request;
    const bool more = r->bytes_after > 0 && count > 0;
    offset += static_cast<uint32_t>(count);
    std::free(r);
    if (takes || !more) break;
  }
  return takes;
}

}  // namespace

bool XDragDirection(unsigned edges, uint32_t* direction) {
  switch (edges) {
    case 0: *direction = kXDragMove; return true;
    case kEdgeTop | kEdgeLeft: *direction = kXDragSizeTopLeft; return true;
    case kEdgeTop: *direction = kXDragSizeTop; return true;
    case kEdgeTop | kEdgeRight: *direction = kXDragSizeTopRight; return true;
    case kEdgeRight: *direction = kXDragSizeRight; return true;
    case kEdgeBottom | kEdgeRight: *direction = kXDragSizeBottomRight; return true;
    case kEdgeBottom: *direction = kXDragSizeBottom; return true;
    case kEdgeBottom | kEdgeLeft: *direction = kXDragSizeBottomLeft; return true;
    case kEdgeLeft: *direction = kXDragSizeLeft; return true;
    default: return false;
  }
}

bool XButtonOneDown(xcb_connection_t* c) {
  const xcb_window_t root = XcbRoot(c);
  if (root == XCB_WINDOW_NONE) return false;
  xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
  const bool down = r && (r->mask & XCB_BUTTON_MASK_1);
  std::free(r);
  return down;
}

bool StartXDrag(xcb_connection_t* c, xcb_window_t window, int rootX, int rootY, uint32_t direction) {
  const xcb_window_t root = XcbRoot(c);
  if (root == XCB_WINDOW_NONE || window == XCB_WINDOW_NONE) return false;
  const xcb_atom_t request = XcbAtom(c, kMoveResize);
  if (request == XCB_ATOM_NONE || !ManagerTakes(c, root, request)) return false;
  // Asked last, right before the request: the server's state now, not
  // what the program has read of it so far.
  if (!XButtonOneDown(c)) return false;
  xcb_client_message_event_t e;
  std::memset(&e, 0, sizeof e);
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = window;
  e.type = request;
  e.data.data32[0] = static_cast<uint32_t>(rootX);
  e.data.data32[1] = static_cast<uint32_t>(rootY);
  e.data.data32[2] = direction;
  e.data.data32[3] = XCB_BUTTON_INDEX_1;
  e.data.data32[4] = 1;  // from an ordinary program
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
  return true;
}

}  // namespace gui::qt
