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
// panel's id and title (the title of the instance when the panel has none).
// A panel id outside 1..65535 gives HM_ERROR (HMERR_NO_HELP_ITEM) to the
// active window.
#ifndef PLATFORM_GUI_FRAMES_HELP_H_
#define PLATFORM_GUI_FRAMES_HELP_H_

#include <string>

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG HM_MSG_BASE = 0x0220;
inline constexpr ULONG HM_DISMISS_WINDOW = 0x0221;
inline constexpr ULONG HM_DISPLAY_HELP = 0x0222;       // mp1 panel id (or name), mp2 HM_RESOURCEID / HM_PANELNAME
inline constexpr ULONG HM_EXT_HELP = 0x0223;
inline constexpr ULONG HM_GENERAL_HELP = HM_EXT_HELP;
inline constexpr ULONG HM_SET_ACTIVE_WINDOW = 0x0224;  // mp1 active window, mp2 relative window
inline constexpr ULONG HM_LOAD_HELP_TABLE = 0x0225;
inline constexpr ULONG HM_CREATE_HELP_TABLE = 0x0226;
inline constexpr ULONG HM_SET_HELP_WINDOW_TITLE = 0x0227;
inline constexpr ULONG HM_SET_SHOW_PANEL_ID = 0x0228;
inline constexpr ULONG HM_REPLACE_HELP_FOR_HELP = 0x0229;
inline constexpr ULONG HM_HELP_INDEX = 0x022A;
inline constexpr ULONG HM_HELP_CONTENTS = 0x022B;
inline constexpr ULONG HM_KEYS_HELP = 0x022C;
inline constexpr ULONG HM_SET_HELP_LIBRARY_NAME = 0x022D;
inline constexpr ULONG HM_ERROR = 0x022E;                 // mp1 HMERR_* code
inline constexpr ULONG HM_HELPSUBITEM_NOT_FOUND = 0x022F;
inline constexpr ULONG HM_QUERY_KEYS_HELP = 0x0230;       // answer: the keys-help panel id
inline constexpr ULONG HM_TUTORIAL = 0x0231;
inline constexpr ULONG HM_EXT_HELP_UNDEFINED = 0x0232;
inline constexpr ULONG HM_ACTIONBAR_COMMAND = 0x0233;
inline constexpr ULONG HM_INFORM = 0x0234;
inline constexpr ULONG HM_MSG_LAST = 0x024F;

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
