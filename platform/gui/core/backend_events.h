// Events from the screen into the core: keys, the mouse, and what the
// desktop's window manager did to a top-level surface. The backend calls
// them on its thread; tests call them to simulate the user (they work with
// the null backend too). Each is turned into the platform's messages,
// posted or run on the window's thread in the order the events came.
#ifndef PLATFORM_GUI_CORE_BACKEND_EVENTS_H_
#define PLATFORM_GUI_CORE_BACKEND_EVENTS_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

struct KeyEvent {
  bool down = true;
  bool autorepeat = false;
  USHORT vk = 0;      // VK_*, 0 for a plain character key
  UCHAR ch = 0;       // the character in code page 437, 0 for none
  UCHAR scancode = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  HWND surface = 0;  // the top-level window the screen gave the key to, when known
};

enum class MouseAction { kMove, kPress, kRelease };

struct MouseEvent {
  MouseAction action = MouseAction::kMove;
  int button = 0;       // 1..3 for presses and releases
  POINTL pos{0, 0};     // desktop coordinates
  // The top-level window whose surface the event came through, when the
  // backend knows it: the one under the pointer, unless that surface holds
  // the pointer (the capture, or a button held since a press on it).
  HWND surface = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

void InjectKey(const KeyEvent& e);
void InjectMouse(const MouseEvent& e);

// Convenience for tests: a key press and release of a character (code page
// 437) or a virtual key, with modifiers.
void InjectChar(UCHAR ch, bool ctrl = false, bool alt = false);
void InjectVirtualKey(USHORT vk, bool shift = false, bool ctrl = false, bool alt = false);
// A click of `button` at a desktop position.
void InjectClick(POINTL pos, int button = 1);

// The window manager moved, sized, activated, minimised, restored or asked
// to close a top-level surface.
void OnSurfaceGeometry(HWND hwnd, const RECTL& rect);
void OnSurfaceActivated(HWND hwnd, bool active);
void OnSurfaceStateChanged(HWND hwnd, bool minimized, bool maximized);
void OnSurfaceCloseRequested(HWND hwnd);
// Another program (a window manager) changed the stacking of the screen's
// windows: the surfaces that must lie above others go back there.
void OnScreenRestacked();
// Another program's window showed or was raised where no window manager
// keeps this process's windows above it (stacking.h: KeepAboveOtherPrograms).
void OnOtherProgramCovering();

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_BACKEND_EVENTS_H_
