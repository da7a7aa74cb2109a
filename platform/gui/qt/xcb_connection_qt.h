// Qt's connection to the X server, for the backend's modules that read or
// watch the X screen themselves.
#ifndef PLATFORM_GUI_QT_XCB_CONNECTION_QT_H_
#define PLATFORM_GUI_QT_XCB_CONNECTION_QT_H_

#include <xcb/xcb.h>

namespace gui::qt {

// Qt's connection; null on any platform other than X (offscreen, minimal)
// and before the application exists.
xcb_connection_t* XcbConnection();
// The root window of the connection's first screen; XCB_WINDOW_NONE when
// there is none.
xcb_window_t XcbRoot(xcb_connection_t* c);
// The atom of `name`; XCB_ATOM_NONE when the server has none by that name
// and `create` is false (or there is no connection).
xcb_atom_t XcbAtom(xcb_connection_t* c, const char* name, bool create = false);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_XCB_CONNECTION_QT_H_
