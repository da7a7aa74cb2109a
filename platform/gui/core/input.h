// Keyboard and mouse: the flags and virtual keys of WM_CHAR, the mouse
// capture, the pointer's position and shape, and key states.
//
// WM_CHAR: mp1 = KC_* flags | repeat count<<16 | scan code<<24; mp2 =
// character (code page 437) | virtual key<<16. Ctrl and Alt with a letter
// give KC_CHAR with the letter itself and KC_CTRL or KC_ALT. A key release
// comes as WM_CHAR with KC_KEYUP. Keys go to the focus window (the active
// window when nothing has the focus); a window that does not handle one
// passes it to its owner (its parent when it has none) by default.
//
// Mouse: button and move messages go to the window under the pointer (or
// the capture window). A press on a window of an inactive top-level window
// activates it first. The layer adds the platform's gesture messages:
// WM_BUTTONnCLICK after a press and release without motion, WM_CONTEXTMENU
// after a button 2 click (and for Shift+F10, with mp2 FALSE), and
// WM_BEGINDRAG when the pointer moves with button 2 held down.
#ifndef PLATFORM_GUI_CORE_INPUT_H_
#define PLATFORM_GUI_CORE_INPUT_H_

#include "platform/gui/core/pm_types.h"

inline constexpr USHORT KC_NONE = 0x0000;
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT KC_LONEKEY = 0x0100;
inline constexpr USHORT KC_DEADKEY = 0x0200;
inline constexpr USHORT KC_COMPOSITE = 0x0400;
inline constexpr USHORT KC_INVALIDCOMP = 0x0800;
inline constexpr USHORT KC_TOGGLE = 0x1000;
inline constexpr USHORT KC_INVALIDCHAR = 0x2000;

inline constexpr USHORT VK_BUTTON1 = 0x01;
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BUTTON3 = 0x03;
inline constexpr USHORT VK_BREAK = 0x04;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ALTGRAF = 0x0C;
inline constexpr USHORT VK_PAUSE = 0x0D;
inline constexpr USHORT VK_CAPSLOCK = 0x0E;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_SCRLLOCK = 0x1C;
inline constexpr USHORT VK_NUMLOCK = 0x1D;
inline constexpr USHORT VK_ENTER = 0x1E;
inline constexpr USHORT VK_SYSRQ = 0x1F;
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2A;
inline constexpr USHORT VK_F12 = 0x2B;
inline constexpr USHORT VK_MENU = VK_F10;
inline constexpr USHORT VK_ENDDRAG = 0x38;
inline constexpr USHORT VK_CLEAR = 0x39;

// Hit-test answers (low word of a mouse message's mp2).
inline constexpr SHORT HT_NORMAL = 0;
inline constexpr SHORT HT_TRANSPARENT = -1;
inline constexpr SHORT HT_DISCARD = -2;
inline constexpr SHORT HT_ERROR = -3;

// The window that gets all mouse input until released (0 releases).
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);
// The pointer's position on the desktop.
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
// The pointer shape (pointer.h makes pointers); 0 is the arrow.
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);
HPOINTER WinQueryPointer(HWND hwndDesktop);
// 0x8000 when the key is down, 0x0001 when it is toggled on.
LONG WinGetKeyState(HWND hwndDesktop, LONG vkey);
LONG WinGetPhysKeyState(HWND hwndDesktop, LONG sc);

#endif  // PLATFORM_GUI_CORE_INPUT_H_
