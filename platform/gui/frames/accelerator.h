// Accelerator tables: keys that become commands before the focused window
// sees them.
//
// When a key message is taken from the queue (WinGetMsg, WinPeekMsg with
// PM_REMOVE) the layer sends WM_TRANSLATEACCEL (mp1 the QMSG) to the focus
// window; the default processing passes it up to the frame, which looks the
// key up in its table (WinSetAccelTable with the frame) and, when it
// matches, rewrites the QMSG into WM_COMMAND (WM_SYSCOMMAND for
// AF_SYSCOMMAND, WM_HELP for AF_HELP) for the frame, with source
// CMDSRC_ACCELERATOR. Then the queue's table (WinSetAccelTable with window
// 0) and the platform's standard keys (F1 help, F10 the action bar, Alt+F4
// close, Alt+Space and Shift+Esc the system menu) are tried.
//
// A command whose item in the frame's action bar or system menu is
// disabled is not translated (the key then reaches the focus window); the
// menu's owner gets WM_INITMENU for the pull-down holding the item first,
// so it can bring the item's state up to date, as it would before showing
// the pull-down.
//
// Matching: virtual keys and scan codes need the same Shift, Ctrl and Alt
// state; characters need the same Ctrl and Alt state and ignore Shift
// unless AF_SHIFT is given.
#ifndef PLATFORM_GUI_FRAMES_ACCELERATOR_H_
#define PLATFORM_GUI_FRAMES_ACCELERATOR_H_

#include "platform/gui/core/pm_types.h"

inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SCANCODE = 0x0004;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;
inline constexpr USHORT AF_LONEKEY = 0x0040;
inline constexpr USHORT AF_SYSCOMMAND = 0x0100;
inline constexpr USHORT AF_HELP = 0x0200;

struct ACCEL {
  USHORT fs;
  USHORT key;
  USHORT cmd;
};
using PACCEL = ACCEL*;

struct ACCELTABLE {
  USHORT cAccel;
  USHORT codepage;
  ACCEL aaccel[1];
};
using PACCELTABLE = ACCELTABLE*;

HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
HACCEL WinCreateAccelTable(HAB hab, PACCELTABLE pAccelTable);
BOOL WinDestroyAccelTable(HACCEL haccel);
// hwndFrame 0 sets the queue's table.
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, PQMSG pqmsg);
// Copies the table into pAccelTable (at most cbCopyMax bytes); with a null
// buffer returns the size needed.
ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE pAccelTable, ULONG cbCopyMax);

namespace gui {

// Offers a key message taken from the queue to the accelerator tables;
// rewrites it when one matches.
void TranslateAccelForMessage(QMSG* qmsg);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_ACCELERATOR_H_
