// Whether a program's windows have anywhere to open, asked before the
// first window so that a program started without a display says so on
// the terminal at once instead of failing (or waiting) inside the window
// system.
//
// Windows open where the environment names a display (DISPLAY for X,
// WAYLAND_DISPLAY for Wayland), or where the backend's platform was
// chosen outright (QT_QPA_PLATFORM, e.g. "offscreen" for the reporter of
// a back end started without a display, and for tests).
#ifndef PLATFORM_GUI_CORE_DISPLAY_PRESENCE_H_
#define PLATFORM_GUI_CORE_DISPLAY_PRESENCE_H_

namespace gui {

// True when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool HaveDisplay();

// HaveDisplay, or a platform chosen by QT_QPA_PLATFORM.
bool CanOpenWindows();

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_DISPLAY_PRESENCE_H_
