// The Qt backend: surfaces, the event loop, screen figures, the clipboard.
#include "platform/gui/qt/backend_qt.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/stacking.h"
#include "platform/gui/qt/backend_keys.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/gui/qt/clipboard_qt.h"
#include "platform/gui/qt/codepage_qt.h"
#include "platform/gui/qt/drag_qt.h"
#include "platform/gui/qt/keyboard_focus_qt.h"
#include "platform/gui/qt/colour_qt.h"
#include "platform/gui/qt/pointer_qt.h"
#include "platform/gui/qt/presparam_drop_qt.h"
#include "platform/gui/qt/requested_geometry_qt.h"
#include "platform/gui/qt/screen_stacking_qt.h"
#include "platform/gui/qt/surface_tag_qt.h"
#include "platform/gui/qt/system_drag_qt.h"
#include "platform/gui/qt/xcb_connection_qt.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/core/window.h"

namespace gui::qt {
namespace {

class QtBackend;
// The living backend, set by its constructor and cleared by its destructor. Callbacks that may run
// later go through this pointer and test it, instead of holding the backend itself.
QtBackend* g_backend = nullptr;

// Both directions of the coordinate conversion use this height, so they stay inverse to each
// other. The fallback of 768 matches the one in ScreenSize.
int ScreenHeight() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 768;
}

// Desktop (platform) rectangle -> Qt geometry and back.
QRect ToQt(const RECTL& r) {
  // The platform counts y upwards from the bottom, Qt downwards from the top. On a screen 768
  // high, a rectangle from y 100 to 300 gets the Qt top 768 - 300 = 468 and the height 200.
  return QRect(r.xLeft, ScreenHeight() - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom);
}

RECTL FromQt(const QRect& q) {
  const int h = ScreenHeight();
  // Uses y + height because QRect::bottom() is one less than the true lower edge.
  return RECTL{q.x(), h - (q.y() + q.height()), q.x() + q.width(), h - q.y()};
}

// A point names a pixel, not an edge, hence the extra 1: on a screen 768 high, Qt's row 0 is 767
// and row 767 is 0.
POINTL PointFromQt(const QPointF& global) {
  return POINTL{static_cast<LONG>(global.x()), static_cast<LONG>(ScreenHeight() - 1 - global.y())};
}

// The Qt window that stands for one window of the core. It shows the canvas the core has drawn and
// passes input, geometry, state and close requests back under the core's handle; it decides
// nothing about them itself.
class SurfaceWidget : public QWidget {
 public:
  SurfaceWidget(HWND hwnd, bool popup)
      : QWidget(nullptr, popup ? (Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
                               : (Qt::Window | Qt::FramelessWindowHint)),
        hwnd_(hwnd),
        popup_(popup) {
    // paintEvent covers the whole exposed area, with the image or with white, so Qt need not erase
    // it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // A window manager gives a new window the keyboard unless told not to;
    // the core says which surface has it (ActivateSurface), so that a tool
    // window shown after the main window (the note palette) does not take
    // it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(popup ? Qt::NoFocus : Qt::StrongFocus);
    setAcceptDrops(!popup);
  }

  HWND hwnd() const { return hwnd_; }

  // Geometry the core asked for: changes the window manager makes beyond it
  // are reported back (requested_geometry_qt.h).
  void ApplyGeometry(const QRect& g) {
    switch (requests_.Ask(g, geometry())) {
      case RequestedGeometry::Send::kNone:
        break;
      case RequestedGeometry::Send::kThroughQt:
        SetGeometryThroughQt(g);
        break;
      case RequestedGeometry::Send::kDirect:
        // The direct way needs an X connection and a native window; where either is missing the
        // request still goes out through Qt.
        if (!ConfigureDirectly(g)) SetGeometryThroughQt(g);
        break;
    }
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    bool drawn = false;
    WithWindowCanvas(hwnd_, [&](gui::Canvas* c) {
      if (!c) return;
      // Held until the lambda ends, so the canvas stays locked while its image is copied to the
      // screen.
      auto lock = CanvasLock(c);
      const QImage* img = CanvasImage(c);
      if (!img) return;
      // The image holds scale x scale device pixels a pel.
      const int s = CanvasScale(c);
      const QRect r = e->rect();
      // The source rectangle is the exposed one in device pixels: at scale 2, (10, 20, 30, 40)
      // reads (20, 40, 60, 80) from the image.
      p.drawImage(QRectF(r), *img, QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s));
      drawn = true;
    });
    if (!drawn) p.fillRect(e->rect(), Qt::white);
  }

  void moveEvent(QMoveEvent*) override { ReportGeometry(); }
  void resizeEvent(QResizeEvent*) override { ReportGeometry(); }

  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange) {
      const Qt::WindowStates st = windowState();
      gui::OnSurfaceStateChanged(hwnd_, st & Qt::WindowMinimized, st & Qt::WindowMaximized);
    } else if (e->type() == QEvent::ActivationChange && !popup_) {
      // The holder of the keyboard is noted before the core hears of the activation, which may
      // lead it to ask for a change of focus.
      if (isActiveWindow()) NoteKeyboardHolder(this);
      gui::OnSurfaceActivated(hwnd_, isActiveWindow());
    }
    QWidget::changeEvent(e);
  }

  void closeEvent(QCloseEvent* e) override {
    // Qt must not close the widget on its own: the core is asked, and the widget goes when
    // DestroySurface is called.
    e->ignore();
    gui::OnSurfaceCloseRequested(hwnd_);
  }

  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

  void mousePressEvent(QMouseEvent* e) override { Mouse(e, gui::MouseAction::kPress); }
  // Qt sends this in place of the second press of a double click. Passing it on as a press keeps
  // every release paired with a press.
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, gui::MouseAction::kPress); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, gui::MouseAction::kRelease); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, gui::MouseAction::kMove); }

  // Fonts and colours dropped from a palette; files dragged from other
  // programs go to the windows as drag items (qt/drag_qt.h).
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (IsPresParamDrop(e->mimeData())) {
      e->acceptProposedAction();
      return;
    }
    HandleExternalDragMove(e, PointFromQt(mapToGlobal(e->position())));
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    // Qt asks again as the drag moves, so the answer given on entering has to be repeated here.
    if (IsPresParamDrop(e->mimeData())) {
      e->acceptProposedAction();
      return;
    }
    HandleExternalDragMove(e, PointFromQt(mapToGlobal(e->position())));
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { HandleExternalDragLeave(); }
  void dropEvent(QDropEvent* e) override {
    const POINTL desk = PointFromQt(mapToGlobal(e->position()));
    if (!IsPresParamDrop(e->mimeData())) {
      HandleExternalDrop(e, desk);
      return;
    }
    SWP pos;
    if (!WinQueryWindowPos(hwnd_, &pos)) return;
    // Both points are desktop coordinates with the origin at the bottom left, so the difference is
    // relative to the surface's lower left corner.
    POINTL local{desk.x - pos.x, desk.y - pos.y};
    HWND target = WinWindowFromPoint(hwnd_, &local, TRUE);
    // A drop that hits no window inside the surface applies to the surface's own window.
    if (!target) target = hwnd_;
    if (ApplyPresParamDrop(target, e->mimeData(), e->modifiers())) e->acceptProposedAction();
  }

 private:
  void ReportGeometry() {
    // Changes caused by our own setGeometry are not news from the window manager.
    if (applying_) return;
    const QRect g = geometry();
    // Heard comes first in the condition so that it sees the geometry of a hidden surface too;
    // only a visible one is reported to the core.
    if (requests_.Heard(g) && isVisible()) gui::OnSurfaceGeometry(hwnd_, FromQt(g));
  }

  void SetGeometryThroughQt(const QRect& g) {
    // Qt reports the new geometry at once, before the window system has
    // seen the request: that is no echo.
    applying_ = true;
    setGeometry(g);
    applying_ = false;
  }

  // Sends `g` to the X server without Qt, which would take it for no change;
  // false where there is no X server.
  bool ConfigureDirectly(const QRect& g) {
    xcb_connection_t* c = XcbConnection();
    if (!c || !windowHandle()) return false;
    // The X server counts device pixels: Qt's coordinates times the scale.
    const qreal scale = windowHandle()->devicePixelRatio();
    // The values must stand in the order of the mask bits: x, y, width, height. At a scale of 1.5,
    // an x of 101 becomes 151.5 and is rounded to 152. A negative position keeps its bits in the
    // cast, and the server reads it as signed.
    const uint32_t values[] = {static_cast<uint32_t>(qRound(g.x() * scale)),
                               static_cast<uint32_t>(qRound(g.y() * scale)),
                               static_cast<uint32_t>(qRound(g.width() * scale)),
                               static_cast<uint32_t>(qRound(g.height() * scale))};
    xcb_configure_window(c, static_cast<xcb_window_t>(winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // XCB buffers requests; without the flush this one could wait until something else is sent.
    xcb_flush(c);
    return true;
  }

  // Keys the conversion refuses go no further; the others get their surface here, which the
  // conversion leaves open.
  void Key(QKeyEvent* e, bool down) {
    gui::KeyEvent k;
    if (!KeyEventFromQt(e, down, &k)) return;
    k.surface = hwnd_;
    gui::InjectKey(k);
  }

  void Mouse(QMouseEvent* e, gui::MouseAction action) {
    gui::MouseEvent m;
    m.action = action;
    // This is the button that changed, not those held, so a plain move falls to the default and
    // carries 0.
    switch (e->button()) {
      case Qt::LeftButton:
        m.button = 1;
        break;
      case Qt::RightButton:
        m.button = 2;
        break;
      case Qt::MiddleButton:
        m.button = 3;
        break;
      default:
        m.button = 0;
        break;
    }
    // Presses and releases of further buttons, such as back and forward, are dropped; moves pass
    // without a button.
    if (action != gui::MouseAction::kMove && m.button == 0) return;
    m.pos = PointFromQt(e->globalPosition());
    m.surface = hwnd_;
    m.shift = e->modifiers() & Qt::ShiftModifier;
    m.ctrl = e->modifiers() & Qt::ControlModifier;
    m.alt = e->modifiers() & Qt::AltModifier;
    gui::InjectMouse(m);
  }

  HWND hwnd_;
  bool popup_;
  // Compares what the core asked for with what the window system reports, so that only changes
  // beyond the request go back to the core.
  RequestedGeometry requests_;
  bool applying_ = false;  // inside our own setGeometry
};

// Connects the core to Qt. It keeps one SurfaceWidget for each surface and finds it by the core's
// handle; calls for a handle without a surface do nothing or return false. Calls that touch Qt
// from another thread are queued to the application's thread where the method provides for it.
class QtBackend : public gui::Backend {
 public:
  QtBackend() {
    // An application object the program has already made is used as it is; its quit setting is
    // left alone too.
    if (!QCoreApplication::instance()) {
      // Static because QApplication keeps references to argc and argv, which must stay valid as
      // long as it lives.
      static int argc = 1;
      static char name[4096] = "zorvel";
      char path[4096];
      // readlink adds no terminating null, so one byte is kept free for it. "/opt/tools/editor"
      // gives the name "editor"; when the call fails the preset name stays.
      const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
      if (n > 0) {
        path[n] = 0;
        const char* base = std::strrchr(path, '/');
        std::snprintf(name, sizeof(name), "%s", base ? base + 1 : path);
      }
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
      // Hiding or closing the last surface must not end the event loop, since the core decides
      // when the program is over.
      QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    // Widgets need a QApplication. With a lesser application object CreateSurface makes nothing,
    // and the calls on surfaces find none.
    widgets_ = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    // The headless platform keeps no stacking order (and says so at length).
    can_raise_ = QGuiApplication::platformName() != QLatin1String("offscreen");
    // An event dispatcher belongs to its thread, so the backend has to be built on the thread that
    // will call ProcessEvents.
    dispatcher_ = QAbstractEventDispatcher::instance(QThread::currentThread());
    InstallCanvasFactory();
    ApplyPaletteToSystemColours(QGuiApplication::palette());
    g_backend = this;
    if (widgets_) {
      WatchForFallenKeyboard([](uint32_t native) -> QWidget* {
        if (!g_backend) return nullptr;
        for (const auto& [hwnd, w] : g_backend->surfaces_) {
          // internalWinId only reads the native id, whereas winId would create a native window
          // just by asking.
          if (w->isVisible() && static_cast<uint32_t>(w->internalWinId()) == native) return w;
        }
        return nullptr;
      });
      // A window manager that restacks the screen may bury a window that
      // must lie above another (a click raises the main window over the
      // windows it owns).
      WatchScreenStacking([] { gui::OnScreenRestacked(); });
    }
  }

  ~QtBackend() override { g_backend = nullptr; }

  bool HasEventLoop() const override { return true; }

  void ProcessEvents(int64_t timeout_ms) override {
    // A timeout of 0 handles what is pending and returns. A negative one waits for the next event
    // without a limit, and a positive one waits until an event or the timer comes.
    if (timeout_ms == 0 || !dispatcher_) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return;
    }
    QTimer timer;
    if (timeout_ms > 0) {
      timer.setSingleShot(true);
      // Cut to 2^30 milliseconds, about twelve days, so that the 64-bit timeout fits the timer's
      // int. The timer is local, so an earlier event ends the wait and cancels it.
      timer.start(static_cast<int>(std::min<int64_t>(timeout_ms, 1 << 30)));
    }
    dispatcher_->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }

  void Wake() override {
    // Makes a waiting ProcessEvents return; Qt allows this call from other threads.
    if (dispatcher_) dispatcher_->wakeUp();
  }

  SIZEL ScreenSize() override {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return SIZEL{1024, 768};
    return SIZEL{s->geometry().width(), s->geometry().height()};
  }

  POINTL PointerPosition() override { return PointFromQt(QPointF(QCursor::pos())); }

  void SetPointerPosition(POINTL p) override { QCursor::setPos(p.x, ScreenHeight() - 1 - p.y); }

  ULONG DoubleClickTime() override {
    return static_cast<ULONG>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  }

  void Beep(ULONG) override {
    // On any other thread the beep is queued to the application's thread, and the caller does not
    // wait for it.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      QApplication::beep();
    } else {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QApplication::beep(); }, Qt::QueuedConnection);
    }
  }

  void SetPointerShape(HPOINTER hptr) override {
    const QCursor c = hptr ? CursorFromPointer(hptr) : QCursor(Qt::ArrowCursor);
    // The shape is set on every existing surface, whichever the pointer is over; a handle of 0
    // gives the arrow.
    for (auto& [h, w] : surfaces_) w->setCursor(c);
  }

  void CreateSurface(HWND hwnd) override {
    // A second call for the same window keeps the widget it already has.
    if (!widgets_ || surfaces_.count(hwnd)) return;
    char cls[16] = "";
    WinQueryClassName(hwnd, sizeof(cls), cls);
    // Windows of class "#4" become popups: they take neither the keyboard nor drops, and are never
    // kept above other programs.
    const bool popup = std::strcmp(cls, "#4") == 0;
    auto* w = new SurfaceWidget(hwnd, popup);
    if (!popup && gui::KeepsAboveOtherPrograms()) {
      // Set before it maps: a window manager keeps it above the others;
      // without one the watch lifts it again.
      w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
      // The first function tells whether a native window is one of our surfaces, so that these are
      // not taken for another program's; the second reports a covering window to the core.
      WatchOtherProgramsCovering(
          [](uint32_t native) {
            if (!g_backend) return false;
            for (const auto& [h, s] : g_backend->surfaces_) {
              if (static_cast<uint32_t>(s->internalWinId()) == native) return true;
            }
            return false;
          },
          [] { gui::OnOtherProgramCovering(); });
    }
    surfaces_[hwnd] = w;
    TagSurface(w, hwnd);
  }

  void DestroySurface(HWND hwnd) override {
    auto it = surfaces_.find(hwnd);
    if (it == surfaces_.end()) return;
    SurfaceWidget* w = it->second;
    // Taken out of the map before it is hidden and deleted, so that whatever this sets off no
    // longer finds the widget by its handle.
    surfaces_.erase(it);
    w->hide();
    delete w;
  }

  // Brings the widget in line with the core's state. The geometry is applied before showing, so
  // the surface appears in its place instead of jumping there.
  void UpdateSurface(HWND hwnd, const gui::SurfaceState& st) override {
    SurfaceWidget* w = Find(hwnd);
    if (!w) return;
    const QString title = FromCp437(st.title);
    if (w->windowTitle() != title) w->setWindowTitle(title);
    if (st.minimized) {
      if (!w->isMinimized()) w->showMinimized();
      // The remaining state is left alone while minimised; the next update without the flag
      // applies the geometry and restores the widget.
      return;
    }
    // An empty or inverted rectangle is not passed on, and the widget keeps the geometry it has.
    if (st.rect.xRight > st.rect.xLeft && st.rect.yTop > st.rect.yBottom) w->ApplyGeometry(ToQt(st.rect));
    if (st.visible) {
      // Called only when something is to change, so repeated updates do not show a visible surface
      // again.
      if (w->isMinimized() || !w->isVisible()) w->showNormal();
    } else if (w->isVisible()) {
      w->hide();
    }
  }

  void RaiseSurface(HWND hwnd) override {
    // Does nothing on the offscreen platform, where can_raise_ is false.
    if (SurfaceWidget* w = Find(hwnd); w && can_raise_) w->raise();
  }

  bool SurfaceStacking(std::vector<HWND>* topmost_first) override {
    topmost_first->clear();
    std::vector<HWND> hwnds;
    // Runs parallel to hwnds: the same index means the same surface. StackingOfWindows answers in
    // such indices, so an order of 2, 0 yields hwnds[2] and then hwnds[0].
    std::vector<uint32_t> natives;
    for (const auto& [hwnd, w] : surfaces_) {
      // A widget that has no native window yet has no place in the screen's order.
      if (const WId id = w->internalWinId()) {
        hwnds.push_back(hwnd);
        natives.push_back(static_cast<uint32_t>(id));
      }
    }
    std::vector<size_t> order;
    if (!StackingOfWindows(natives, &order)) return false;
    for (size_t i : order) topmost_first->push_back(hwnds[i]);
    return true;
  }

  // The core stacks the surfaces itself (RaiseSurface); this gives the
  // surface the screen's keyboard (qt/keyboard_focus_qt.h). Asked every
  // time, also when Qt holds the surface for active already: Qt's idea lags
  // behind the screen's (a surface unmapped under the focus, a window made
  // active before it was mapped).
  void ActivateSurface(HWND hwnd) override {
    SurfaceWidget* w = Find(hwnd);
    // A hidden surface cannot take the keyboard, so the request is dropped, not kept for later.
    if (!w || !w->isVisible()) return;
    GiveKeyboardFocus(w);
  }

  void SurfaceDamaged(HWND hwnd, const gui::DeviceRect& r) override {
    const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    QObject* app = QCoreApplication::instance();
    if (!app) return;
    // Widgets may only be touched on the application's thread; there the update is requested at
    // once.
    if (QThread::currentThread() == app->thread()) {
      if (SurfaceWidget* w = Find(hwnd)) w->update(rect);
      return;
    }
    // From another thread the handle and rectangle are copied and the widget is looked up when the
    // call runs, since the surface or the backend may be gone by then.
    QMetaObject::invokeMethod(
        app,
        [hwnd, rect] {
          if (g_backend) {
            if (SurfaceWidget* w = g_backend->Find(hwnd)) w->update(rect);
          }
        },
        Qt::QueuedConnection);
  }

  bool StartSystemDrag(HWND hwnd, POINTL from, unsigned edges) override {
    SurfaceWidget* w = Find(hwnd);
    if (!w || !w->windowHandle()) return false;
    uint32_t direction = 0;
    // Edges that make no drag direction end the call before anything is sent.
    if (!XDragDirection(edges, &direction)) return false;
    if (xcb_connection_t* c = XcbConnection()) {
      // The root's pixels of the point pressed: Qt's global coordinates
      // times the screen's scale.
      const QScreen* screen = w->windowHandle()->screen();
      const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
      // Turns the platform's point back into Qt's, the reverse of PointFromQt.
      const QPointF at(from.x, ScreenHeight() - 1 - from.y);
      return StartXDrag(c, static_cast<xcb_window_t>(w->winId()), qRound(at.x() * scale), qRound(at.y() * scale),
                        direction);
    }
    // Other screens (a Wayland compositor) refuse a move once the button
    // is up; Qt asks from the pointer's last place.
    if (edges == 0) return w->windowHandle()->startSystemMove();
    // Any edge means a resize, which Qt offers as a call of its own.
    return StartSystemResize(hwnd, edges);
  }

  bool StartSystemMove(HWND hwnd) override {
    SurfaceWidget* w = Find(hwnd);
    return w && w->windowHandle() && w->windowHandle()->startSystemMove();
  }

  bool StartSystemResize(HWND hwnd, unsigned edges) override {
    SurfaceWidget* w = Find(hwnd);
    if (!w || !w->windowHandle()) return false;
    // Edges add up: left and top together resize from that corner.
    Qt::Edges e;
    if (edges & gui::kEdgeLeft) e |= Qt::LeftEdge;
    if (edges & gui::kEdgeRight) e |= Qt::RightEdge;
    if (edges & gui::kEdgeTop) e |= Qt::TopEdge;
    if (edges & gui::kEdgeBottom) e |= Qt::BottomEdge;
    return w->windowHandle()->startSystemResize(e);
  }

  void SetCapture(HWND hwnd) override {
    // The earlier grab is always given up first, so a handle of 0 simply ends the capture.
    if (grabbed_) {
      grabbed_->releaseMouse();
      grabbed_ = nullptr;
    }
    if (!hwnd) return;
    // The surface of the capture window's top-level window takes the mouse.
    HWND top = hwnd;
    // Only top-level windows have their parent in the desktop, so the climb below stops there: a
    // button in a dialog leads to the dialog's frame.
    const HWND desktop = WinQueryDesktopWindow(0, 0);
    while (top && WinQueryWindow(top, QW_PARENT) != desktop) top = WinQueryWindow(top, QW_PARENT);
    // A surface that is not visible is not made to grab the mouse, and grabbed_ stays null.
    if (SurfaceWidget* w = Find(top); w && w->isVisible()) {
      w->grabMouse();
      grabbed_ = w;
    }
  }

  bool ForeignSurfaceAt(POINTL pos, gui::SurfaceTag* tag) override { return gui::qt::ForeignSurfaceAt(pos, tag); }
  std::vector<RECTL> LayerSurfaceRects() override { return gui::qt::TaggedSurfaceRects(); }

  bool SetClipboardText(const std::string& text) override {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return false;
    c->setText(FromCp437(text));
    return true;
  }

  bool QueryClipboardText(std::string* text) override {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return false;
    const QString t = c->text();
    // A null string means the clipboard holds no text. An empty one that is not null counts as
    // text and succeeds.
    if (t.isNull()) return false;
    *text = ToCp437(t);
    return true;
  }

  // All formats of the clipboard (qt/clipboard_qt.h).
  ClipboardReach GetClipboardReach() override { return ClipboardReachForPlatform(QGuiApplication::platformName()); }
  bool SetClipboardContents(const gui::ClipboardContents& contents) override {
    return SetQtClipboardContents(contents);
  }
  bool QueryClipboardContents(gui::ClipboardContents* contents) override {
    return QueryQtClipboardContents(contents);
  }

  // Returns null for a window without a surface, which callers must check.
  SurfaceWidget* Find(HWND hwnd) {
    auto it = surfaces_.find(hwnd);
    return it == surfaces_.end() ? nullptr : it->second;
  }

 private:
  bool widgets_ = false;
  bool can_raise_ = true;
  QAbstractEventDispatcher* dispatcher_ = nullptr;
  std::map<HWND, SurfaceWidget*> surfaces_;
  // The widget whose grabMouse is in force, or null; SetCapture needs it to release the right one.
  SurfaceWidget* grabbed_ = nullptr;
};

}  // namespace

std::unique_ptr<gui::Backend> MakeQtBackend() { return std::make_unique<QtBackend>(); }

// Null both when there is no backend and when the window has no surface.
QWidget* SurfaceWidgetOf(HWND hwnd) { return g_backend ? g_backend->Find(hwnd) : nullptr; }

}  // namespace gui::qt
