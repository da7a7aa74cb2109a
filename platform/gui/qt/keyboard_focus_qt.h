// Giving a surface the screen's keyboard.
//
// Qt asks for the keyboard with the time of the last event it saw: an X
// server ignores that when the focus changed later (another program, or
// the user through xdotool or a window manager, set it meanwhile), and
// without a window manager nobody else hands the keyboard over. On an X
// screen without a window manager a mapped surface therefore takes the
// focus itself, at the server's current time; with a window manager the
// request goes through Qt to the manager, which decides.
#ifndef PLATFORM_GUI_QT_KEYBOARD_FOCUS_QT_H_
#define PLATFORM_GUI_QT_KEYBOARD_FOCUS_QT_H_

class QWidget;

namespace gui::qt {

void GiveKeyboardFocus(QWidget* surface);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_KEYBOARD_FOCUS_QT_H_
