// The window messages of the platform, with the platform's numbers (one
// table, messages.def, gives their names, numbers and properties).
//
// Programs number their private messages from WM_USER (4096) up; messages a
// program relays to another window may add a base to one of these numbers,
// so the numbers must never change. Messages of one control class (BM_*,
// EM_*, LM_*, MM_*, MLM_*, SBM_*, ...) are in that control's header.
#ifndef PLATFORM_GUI_CORE_MESSAGES_H_
#define PLATFORM_GUI_CORE_MESSAGES_H_

#include "platform/gui/core/pm_types.h"

#define WM_MESSAGE(name, number, posting, pointers) inline constexpr ULONG name = number;
#include "platform/gui/core/messages.def"
#undef WM_MESSAGE

// Ranges of the mouse and DDE messages.
inline constexpr ULONG WM_MOUSEFIRST = 0x0070;
inline constexpr ULONG WM_MOUSELAST = 0x0079;
inline constexpr ULONG WM_DDE_FIRST = 0x00A0;
inline constexpr ULONG WM_DDE_LAST = 0x00AF;

inline constexpr ULONG WM_USER = 0x1000;

// Sources of WM_COMMAND, WM_SYSCOMMAND and WM_HELP (low word of mp2).
inline constexpr USHORT CMDSRC_OTHER = 0;
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;

// Flags of WM_FOCUSCHANGE (high word of mp2) and WinFocusChange.
inline constexpr ULONG FC_NOSETFOCUS = 0x0001;
inline constexpr ULONG FC_NOBRINGTOTOP = FC_NOSETFOCUS;
inline constexpr ULONG FC_NOLOSEFOCUS = 0x0002;
inline constexpr ULONG FC_NOBRINGTOPFIRSTWINDOW = FC_NOLOSEFOCUS;
inline constexpr ULONG FC_NOSETACTIVE = 0x0004;
inline constexpr ULONG FC_NOLOSEACTIVE = 0x0008;
inline constexpr ULONG FC_NOSETSELECTION = 0x0010;
inline constexpr ULONG FC_NOLOSESELECTION = 0x0020;

#endif  // PLATFORM_GUI_CORE_MESSAGES_H_
