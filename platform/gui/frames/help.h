// The help manager: help instances associated with frames, help panels
// shown by id, and the help notifications.
//
// An instance is associated with frames (WinAssociateHelpInstance); WM_HELP
// reaching such a frame (F1, a Help button, a help menu item) goes to the
// instance. Since the layer has no help tables, every help request asks the
// program: the instance sends HM_HELPSUBITEM_NOT_FOUND (mp1 HLPM_WINDOW,
// mp2 the active frame's id | the focus window's id<<16; for a message box
// its own id and 0xFFFF) to its active window, and when that answers FALSE,
// HM_EXT_HELP_UNDEFINED. HM_KEYS_HELP asks HM_QUERY_KEYS_HELP for the
// panel. HM_DISPLAY_HELP shows a panel: for now a help window shows the
// panel's id and title (the title of the instance when the panel has none);
// without a panel id (0) it shows the panel on using help. The help window
// comes up active; its Close button, Escape and the system menu's Close
// hide it, and the window that was active before it is active again. A panel id above
// 65535 gives HM_ERROR (HMERR_NO_HELP_ITEM) to the active window.
#ifndef PLATFORM_GUI_FRAMES_HELP_H_
#define PLATFORM_GUI_FRAMES_HELP_H_

#include <string>

#include "platform/gui/core/pm_types.h"
#include "platform/gui/frames/help_messages.h"

inline constexpr ULONG HM_RESOURCEID = 0;
inline constexpr ULONG HM_PANELNAME = 1;

inline constexpr USHORT HLPM_FRAME = 0xFFFF;
inline constexpr USHORT HLPM_WINDOW = 0xFFFE;
inline constexpr USHORT HLPM_MENU = 0xFFFD;

inline constexpr ULONG HMERR_NO_HELP_INSTANCE = 0x1001;
inline constexpr ULONG HMERR_NO_HELP_ITEM = 0x100B;
inline constexpr ULONG HMERR_HELPSUBITEM_NOT_FOUND = 0x100D;

struct HELPTABLE;
using PHELPTABLE = HELPTABLE*;

struct HELPINIT {
  ULONG cb;
  ULONG ulReturnCode;
  PSZ pszTutorialName;
  PHELPTABLE phtHelpTable;
  HMODULE hmodHelpTableModule;
  HMODULE hmodAccelActionBarModule;
  ULONG idAccelTable;
  ULONG idActionBar;
  PSZ pszHelpWindowTitle;
  ULONG fShowPanelId;
  PSZ pszHelpLibraryName;
};
using PHELPINIT = HELPINIT*;

// The help library is named, not read: the layer shows panel ids and
// titles only.
HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure);
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
HWND WinQueryHelpInstance(HWND hwndApp);

namespace gui {

// The panel last shown and the title of the help window, for tests (0 and
// empty when none has been shown).
ULONG LastHelpPanel();
std::string HelpWindowText();

// A frame's WM_HELP: true when a help instance took it.
bool HelpHandlesFrameHelp(HWND frame, MPARAM mp1, MPARAM mp2);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_HELP_H_
