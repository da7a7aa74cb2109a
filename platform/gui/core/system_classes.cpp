// The root windows and the registration of the layer's classes.
#include "platform/gui/core/system_classes.h"

#include "platform/gui/core/backend.h"
#include "platform/gui/core/backend_internal.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {

void SetRootHandlesLocked(HWND desktop, HWND object);

namespace {

// Swallows WM_PAINT and WM_CLOSE so that the default procedure never acts on them for a root
// window.
MRESULT RootWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT:
    case WM_CLOSE:
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// The caller must hold the tree lock, as CreateRootWindows and RegisterSystemClass do.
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
  // Both classes come first because FindClassLocked looks them up for the records below.
  Register("#32766", &RootWindowProc, 0, 0);
  Register("#32767", &RootWindowProc, 0, 0);
  const SIZEL screen = GetBackend().ScreenSize();
  auto desktop = std::make_shared<Window>();
  desktop->hwnd = NewWindowHandle();
  desktop->cls = FindClassLocked("#32766");
  desktop->proc = &RootWindowProc;
  desktop->style = WS_VISIBLE;
  desktop->cx = screen.cx;
  desktop->cy = screen.cy;
  // The record is filled in by hand rather than through WinCreateWindow, so the flag is set here
  // too.
  desktop->created = true;
  RegisterWindowLocked(desktop);
  auto object = std::make_shared<Window>();
  object->hwnd = NewWindowHandle();
  object->cls = FindClassLocked("#32767");
  object->proc = &RootWindowProc;
  object->created = true;
  RegisterWindowLocked(object);
  // The handles are published last, when both records can already be found.
  SetRootHandlesLocked(desktop->hwnd, object->hwnd);
}

void UpdateDesktopSize() {
  const SIZEL screen = GetBackend().ScreenSize();
  TreeGuard g;
  // Does nothing while no desktop window is registered.
  if (WindowPtr d = FindWindowLocked(DesktopHandle())) {
    d->cx = screen.cx;
    d->cy = screen.cy;
  }
}

// backend.h's: the desktop follows the null backend's screen at once.
void SetNullScreenSize(LONG cx, LONG cy) {
  // The backend's size must change first, since UpdateDesktopSize reads it back from there.
  SetNullBackendScreen(cx, cy);
  UpdateDesktopSize();
}

void RegisterSystemClass(const char* name, PFNWP proc, ULONG style, ULONG words) {
  TreeGuard g;
  Register(name, proc, style, words);
}

}  // namespace gui
