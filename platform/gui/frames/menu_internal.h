// Menu internals shared with accelerators, frames and input routing.
#ifndef PLATFORM_GUI_FRAMES_MENU_INTERNAL_H_
#define PLATFORM_GUI_FRAMES_MENU_INTERNAL_H_

#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/resource_types.h"

namespace gui {

// Finds item `id` in `menu` or its submenus; *holder gets the menu window
// that holds it. False when there is none.
bool FindMenuItemHolder(HWND menu, USHORT id, HWND* holder);
// The menu class's window procedure.
MRESULT MenuWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The menu that currently has the keyboard (menu mode), or 0.
HWND MenuModeWindow();
// The capture's question for a press (core/hooks.h): an action bar (or a
// title-button menu) left in menu mode with no pull-down open, as Escape
// from a pull-down leaves it, gives up a press outside it and ends its
// menu mode; a press on it, or with a pull-down open, stays the menu's.
bool MenuGivesUpPress(HWND capture, POINTL desk);
// Makes menu windows from a template: `parent` and `owner` of the top
// menu, its id and style.
HWND CreateMenuFromTemplate(const MenuTemplate* t, HWND parent, HWND owner, ULONG id, ULONG style);
// Makes an empty menu window.
HWND CreateEmptyMenu(HWND parent, HWND owner, ULONG id, ULONG style);
// Height of a one-row action bar for `menu`'s font.
LONG ActionBarHeight(HWND menu);
// Enters menu mode on an action bar or a title-button menu (SC_APPMENU,
// SC_SYSMENU): the first item is selected, its pull-down shown when asked.
void StartMenuMode(HWND menu, bool show_submenu);
void EndMenuMode(HWND menu);
// Alt and a character on a frame: the action bar item whose mnemonic is
// `ch` is chosen as from the keyboard in menu mode (its pull-down opens
// with its first item selected; an item without one is carried out). False
// when `bar` is no shown action bar or no usable item has that mnemonic.
bool ChooseActionBarMnemonic(HWND bar, UCHAR ch);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_MENU_INTERNAL_H_
