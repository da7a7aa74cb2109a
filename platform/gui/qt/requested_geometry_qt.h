// A top-level surface's geometry as the window system reports it, told
// apart from the echoes of the backend's own requests.
//
// The backend asks the X server (through the window manager, when there
// is one) for a geometry and hears later, in order, of each configuration
// the window takes. A report that matches a request still on its way is
// that request coming back: no news for the core, and no sign of where
// the window will stand, for a later request may follow it.
//
// Without this a window asked for A, then B, then A again in quick
// succession (a tool window moved with its owner and placed again) heard
// the echo of the first A after B had gone out, took it for the window
// manager's move and told the core; Qt, which keeps the last reported
// geometry as the window's, then saw the third request as no change and
// never sent it, and the window stood at B while the core held it at A.
//
// A report that matches no request (the window manager's move, or the
// window as it stood when a request had already moved it on, read by Qt
// after the fact) is where the window stands: it is news, and the requests
// before it are overtaken; answers that still come for them are news too,
// so the core always ends up with the window's last place.
#ifndef PLATFORM_GUI_QT_REQUESTED_GEOMETRY_QT_H_
#define PLATFORM_GUI_QT_REQUESTED_GEOMETRY_QT_H_

#include <QRect>
#include <deque>

namespace gui::qt {

class RequestedGeometry {
 public:
  // How a geometry the core asks for reaches the window.
  enum class Send {
    // The window stands there, or will once its requests are in.
    kNone,
    // Qt sends it (its idea of the geometry differs).
    kThroughQt,
    // Qt holds the window there already, from a report that a later
    // request overtook: only a request of the backend's own moves it back.
    kDirect,
  };

  // The core asks for `g`; `qt_now` is Qt's idea of the window's geometry.
  Send Ask(const QRect& g, const QRect& qt_now);

  // The window was reported at `g`. True when that is news for the core
  // (not the answer to a request on its way).
  bool Heard(const QRect& g);

  // Requests whose echo is still awaited.
  bool Awaiting() const { return !awaited_.empty(); }

 private:
  std::deque<QRect> awaited_;  // oldest first
  QRect last_;                 // last asked for, or last told to the core
  bool known_ = false;         // last_ holds a geometry
};

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_REQUESTED_GEOMETRY_QT_H_
