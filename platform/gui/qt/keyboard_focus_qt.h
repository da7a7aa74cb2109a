// Giving a surface the screen's keyboard.
//
// Qt asks for the keyboard with the time of the last event it saw: an X
// server ignores that when the focus changed later (another program, or
// the user through xdotool or a window manager, set it meanwhile), and
// without a window manager nobody else hands the keyboard over. On an X
// screen without a window manager a mapped surface therefore takes the
// focus itself, at the server's current time; with a window manager the
// request goes through Qt to the manager, which decides.
//
// Without a window manager, nobody hands the keyboard on either when the
// window that has it goes away (another program's, or a window of another
// process of ours, such as the memo editor): the X server gives it to the
// root window, or lets it follow the pointer, and keys typed then reach
// nobody. The layer gives it back to its own windows: every surface that
// gets the keyboard puts itself first in a list on the root window (the
// property "_VEXMOOR_KEYBOARD_ORDER", shared by every process of the layer
// on that screen, most recent first); when the keyboard falls to nobody,
// the first surface of that list that still shows gets it back, given by
// the process that shows it (the others leave it be). A screen with a
// window manager is left to the manager; on any platform other than X
// (offscreen, minimal) nothing is watched.
#ifndef PLATFORM_GUI_QT_KEYBOARD_FOCUS_QT_H_
#define PLATFORM_GUI_QT_KEYBOARD_FOCUS_QT_H_

#include <cstdint>
#include <functional>

class QWidget;

namespace gui::qt {

void GiveKeyboardFocus(QWidget* surface);

// True on an X screen that a window manager manages (EWMH: the root names
// a check window that names itself back); asked each time, since one may
// start or stop. False on any other platform.
bool WindowManagerRuns();

// Puts `surface`, which has just got the keyboard, first in the screen's
// list.
void NoteKeyboardHolder(QWidget* surface);

// Starts watching, once per process, for the keyboard falling to nobody.
// `own` answers the shown surface of this process whose native window is
// the one given, or null. Called on the thread that runs Qt's event loop.
void WatchForFallenKeyboard(std::function<QWidget*(uint32_t native)> own);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_KEYBOARD_FOCUS_QT_H_
