// The help manager's messages (HM_*), in their own header so that the
// frame, which passes them on to its client, need not include the help
// manager that makes frames of its own.
#ifndef PLATFORM_GUI_FRAMES_HELP_MESSAGES_H_
#define PLATFORM_GUI_FRAMES_HELP_MESSAGES_H_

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

#endif  // PLATFORM_GUI_FRAMES_HELP_MESSAGES_H_
