// The root windows and the registration of the layer's classes.
#include "platform/gui/system_classes.h"

#include "platform/gui/backend.h"
#include "platform/gui/frame.h"
#include "platform/gui/surface.h"
#include "platform/gui/window.h"
#include "platform/gui/window_record.h"

namespace gui {

// Builds the bottom of the window tree and the class table. One routine registers two private
// classes, then fills in the desktop and object window records by hand and publishes their
// handles; another copies a new screen size into the desktop record. A third enters the frame and
// control classes under their "#n" names. All three work under a TreeGuard, which the helpers
// ending in Locked rely on.
void SetRootHandlesLocked(HWND desktop, HWND object);

namespace {

MRESULT RootWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT:
    // Answered here with a zero result, so default processing never sees a paint or close sent to
    // a root window.
    case WM_CLOSE:
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Takes no guard itself: the caller must already hold the TreeGuard.
void Register(const char* name, PFNWP proc, ULONG style, ULONG words) {
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->proc = proc;
  c->style = style;
  c->cb_window_data = words;
  RegisterClassLocked(c);
}

}  // namespace

void CreateRootWindows() {
  TreeGuard g;
  Register("#32766", &RootWindowProc, 0, 0);
  Register("#32767", &RootWindowProc, 0, 0);
  const SIZEL screen = GetBackend().ScreenSize();
  auto desktop = std::make_shared<Window>();
  desktop->hwnd = NewWindowHandle();
  // The lookup finds the class only because it was registered above.
  desktop->cls = FindClassLocked("#32766");
  desktop->proc = &RootWindowProc;
  desktop->style = WS_VISIBLE;
  desktop->cx = screen.cx;
  desktop->cy = screen.cy;
  desktop->created = true;
  RegisterWindowLocked(desktop);
  auto object = std::make_shared<Window>();
  object->hwnd = NewWindowHandle();
  object->cls = FindClassLocked("#32767");
  object->proc = &RootWindowProc;
  object->created = true;
  RegisterWindowLocked(object);
  // Published last, when both handles already name registered windows.
  SetRootHandlesLocked(desktop->hwnd, object->hwnd);
}

void UpdateDesktopSize() {
  // Asked before the guard is taken, so the tree is not held during the backend call.
  const SIZEL screen = GetBackend().ScreenSize();
  TreeGuard g;
  // With no desktop record found, nothing changes.
  if (WindowPtr d = FindWindowLocked(DesktopHandle())) {
    d->cx = screen.cx;
    d->cy = screen.cy;
  }
}

// Every control keeps QWL_USER (4 bytes at offset 0) for its creator, as on
// the original platform: programs store their own value there after
// subclassing a button, static or container.
constexpr ULONG kControlWindowWords = 4;

void RegisterSystemClasses() {
  TreeGuard g;
  // The only class here with CS_FRAME and its own count of window bytes instead of the controls'
  // 4.
  Register("#1", &FrameWindowProc, CS_FRAME | CS_CLIPSIBLINGS, kFrameWindowWords);
  Register("#3", &ButtonWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#4", &MenuWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#5", &StaticWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#6", &EntryFieldWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#7", &ListBoxWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#8", &ScrollBarWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#9", &TitleBarWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#10", &MleWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#37", &ContainerWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  Register("#39", &ValueSetWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
}

}  // namespace gui
