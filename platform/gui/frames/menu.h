// Menus as windows: the action bar of a frame (FID_MENU), pull-downs,
// popup menus and the system menu (FID_SYSMENU), all of class WC_MENU and
// driven by the MM_* messages.
//
// A submenu is a menu window of its own, owned by the menu that holds it;
// it shows when its item is chosen. Every notification goes to the owner of
// the top menu (for a frame's menus the frame, which passes them to its
// client):
// - WM_INITMENU (menu id, menu window) before a pull-down or popup shows,
//   and for the action bar when it enters menu mode;
// - WM_MENUSELECT (item id | post-command flag<<16, menu window) when the
//   selection moves (flag FALSE) and when an item is chosen (flag TRUE; an
//   answer of TRUE lets the command be posted);
// - WM_COMMAND (WM_SYSCOMMAND for MIS_SYSCOMMAND items, WM_HELP for
//   MIS_HELP items) posted with source CMDSRC_MENU;
// - WM_MENUEND (menu id, menu window) for each pull-down that closes and
//   for the menu whose menu mode ends.
// Messages that take an item id and an "include submenus" flag search the
// whole tree of submenus when the flag is TRUE.
//
// In menu mode the menu has the keyboard and the window's accelerators
// rest, but for a key no menu takes (F2 to F12 but F10, or a key held with
// Ctrl): it ends the menu mode and goes on to the window as if the menu had
// not been entered.
#ifndef PLATFORM_GUI_FRAMES_MENU_H_
#define PLATFORM_GUI_FRAMES_MENU_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG MM_INSERTITEM = 0x0180;
inline constexpr ULONG MM_DELETEITEM = 0x0181;
inline constexpr ULONG MM_QUERYITEM = 0x0182;
inline constexpr ULONG MM_SETITEM = 0x0183;
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x0184;
inline constexpr ULONG MM_STARTMENUMODE = 0x0185;
inline constexpr ULONG MM_ENDMENUMODE = 0x0186;
inline constexpr ULONG MM_REMOVEITEM = 0x0188;
inline constexpr ULONG MM_SELECTITEM = 0x0189;
inline constexpr ULONG MM_QUERYSELITEMID = 0x018A;
inline constexpr ULONG MM_QUERYITEMTEXT = 0x018B;
inline constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x018C;
inline constexpr ULONG MM_SETITEMHANDLE = 0x018D;
inline constexpr ULONG MM_SETITEMTEXT = 0x018E;
inline constexpr ULONG MM_ITEMPOSITIONFROMID = 0x018F;
inline constexpr ULONG MM_ITEMIDFROMPOSITION = 0x0190;
inline constexpr ULONG MM_QUERYITEMATTR = 0x0191;
inline constexpr ULONG MM_SETITEMATTR = 0x0192;
inline constexpr ULONG MM_ISITEMVALID = 0x0193;
inline constexpr ULONG MM_QUERYITEMRECT = 0x0194;

inline constexpr SHORT MIT_END = -1;
inline constexpr SHORT MIT_NONE = -1;
inline constexpr SHORT MIT_MEMERROR = -1;
inline constexpr SHORT MIT_ERROR = -1;
inline constexpr SHORT MIT_FIRST = -2;
inline constexpr SHORT MIT_LAST = -3;
inline constexpr SHORT MID_NONE = -1;
inline constexpr SHORT MID_ERROR = -1;

inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_BITMAP = 0x0002;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_OWNERDRAW = 0x0008;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_MULTMENU = 0x0020;
inline constexpr USHORT MIS_SYSCOMMAND = 0x0040;
inline constexpr USHORT MIS_HELP = 0x0080;
inline constexpr USHORT MIS_STATIC = 0x0100;
inline constexpr USHORT MIS_BUTTONSEPARATOR = 0x0200;
inline constexpr USHORT MIS_BREAK = 0x0400;
inline constexpr USHORT MIS_BREAKSEPARATOR = 0x0800;

inline constexpr USHORT MIA_NODISMISS = 0x0020;
inline constexpr USHORT MIA_FRAMED = 0x1000;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;
inline constexpr USHORT MIA_HILITED = 0x8000;

// Menu window styles.
inline constexpr ULONG MS_ACTIONBAR = 0x00000001;
inline constexpr ULONG MS_TITLEBUTTON = 0x00000002;
inline constexpr ULONG MS_VERTICALFLIP = 0x00000004;
inline constexpr ULONG MS_CONDITIONALCASCADE = 0x00000040;

// WinPopupMenu options.
inline constexpr ULONG PU_POSITIONONITEM = 0x0001;
inline constexpr ULONG PU_HCONSTRAIN = 0x0002;
inline constexpr ULONG PU_VCONSTRAIN = 0x0004;
inline constexpr ULONG PU_NONE = 0x0000;
inline constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;
inline constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
inline constexpr ULONG PU_MOUSEBUTTON3DOWN = 0x0018;
inline constexpr ULONG PU_SELECTITEM = 0x0020;
inline constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
inline constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
inline constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
inline constexpr ULONG PU_KEYBOARD = 0x0200;

struct MENUITEM {
  SHORT iPosition;
  USHORT afStyle;
  USHORT afAttribute;
  USHORT id;
  HWND hwndSubMenu;
  ULONG hItem;
};
using PMENUITEM = MENUITEM*;

// Loads menu `idMenu` as a menu window: with a frame as parent it becomes
// the frame's action bar (id FID_MENU, owned by the frame); with another
// parent a hidden popup menu owned by hwndFrame.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
// Shows a popup menu at (x, y) of hwndParent and returns at once; the
// choice is posted to hwndOwner as WM_COMMAND.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);

// The platform's item helpers.
BOOL WinEnableMenuItem(HWND hwndMenu, USHORT id, BOOL fEnable);
BOOL WinCheckMenuItem(HWND hwndMenu, USHORT id, BOOL fCheck);
BOOL WinIsMenuItemEnabled(HWND hwndMenu, USHORT id);
BOOL WinIsMenuItemChecked(HWND hwndMenu, USHORT id);
BOOL WinIsMenuItemValid(HWND hwndMenu, USHORT id);
BOOL WinSetMenuItemText(HWND hwndMenu, USHORT id, PCSZ text);

#endif  // PLATFORM_GUI_FRAMES_MENU_H_
