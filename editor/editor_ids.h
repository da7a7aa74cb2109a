// The memo editor's vocabulary: its private messages, window classes,
// window, menu and command ids, dialogs and controls, and its message ids.
// Included by its code and by its resources.
#ifndef EDITOR_EDITOR_IDS_H_
#define EDITOR_EDITOR_IDS_H_

#include "platform/gui/pm.h"

namespace olm {

// Private messages between the main window and the editor window.
inline constexpr ULONG UM_EDITOR_SHOW = 4097;       // mp1 the main window
inline constexpr ULONG UM_EDITOR_CLOSED = 4098;     // the editor window was closed
inline constexpr ULONG UM_EDITOR_SETTEXT = 4099;    // mp1 the memo buffer
inline constexpr ULONG UM_EDITOR_GETTEXT = 4100;    // mp1 the memo buffer
inline constexpr ULONG UM_EDITOR_STARTIDLE = 4101;  // arm the idle exit
inline constexpr ULONG UM_EDITOR_FOCUSHELP = 4102;  // mp1 a help id
inline constexpr ULONG UM_EDITOR_LOADTEXT = 4198;

inline constexpr const char* kMainClass = "MAINCLASS";
inline constexpr const char* kEditorClass = "EDITORCLASS";
inline constexpr const char* kEditorTitle = "Zorvel - Scriban";

// The memo buffer: up to 32766 characters, a line feed and a zero.
inline constexpr size_t kMemoBufferSize = 32768;
// The idle exit of a hidden start.
inline constexpr ULONG kEditorIdleMs = 60000;
inline constexpr ULONG kEditorIdleTimerId = 1;
// The help library, in the program directory.
inline constexpr const char* kEditorHelpLibrary = "ZORVEL.HLP";
// The help panel of the keys help.
inline constexpr ULONG kEditorKeysHelpPanel = 795;

}  // namespace olm

// Ids (plain macros-free constants usable by the resource compiler).
inline constexpr ULONG ID_SCRIBAN_MAIN = 1000;
inline constexpr ULONG IDM_MEMO_MENU = 1100;
inline constexpr ULONG IDM_MEMO_OPEN = 1110;
inline constexpr ULONG IDM_MEMO_CLOSE = 1120;
inline constexpr ULONG IDM_MEMO_SET = 1130;

inline constexpr ULONG ID_SCRIBAN_EDITOR = 1027;
inline constexpr ULONG ID_EDITOR_FIELD = 251;
inline constexpr ULONG IDM_EDITOR_EDIT = 3101;
inline constexpr ULONG IDM_EDITOR_SERVICES = 3102;
inline constexpr ULONG IDM_EDITOR_UNDO = 71;
inline constexpr ULONG IDM_EDITOR_CUT = 72;
inline constexpr ULONG IDM_EDITOR_COPY = 73;
inline constexpr ULONG IDM_EDITOR_PASTE = 74;
inline constexpr ULONG IDM_EDITOR_DELETE = 75;
inline constexpr ULONG IDM_EDITOR_ZAP = 76;
inline constexpr ULONG IDM_EDITOR_FIND = 3103;
inline constexpr ULONG IDM_EDITOR_SORT = 3104;
inline constexpr ULONG IDM_EDITOR_EXIT = 3109;

inline constexpr ULONG ID_SORT_DIALOG = 2950;
inline constexpr ULONG ID_FIND_DIALOG = 2951;
inline constexpr ULONG ID_FIND_SEARCH = 3231;
inline constexpr ULONG ID_FIND_CHANGE = 3232;
inline constexpr ULONG ID_FIND_SEARCH_LABEL = 3233;
inline constexpr ULONG ID_FIND_CHANGE_LABEL = 3234;
inline constexpr ULONG ID_BUTTON_FIND = 26;
inline constexpr ULONG ID_BUTTON_CHANGE = 29;
inline constexpr ULONG ID_BUTTON_OK = 11;
inline constexpr ULONG ID_BUTTON_CANCEL = 12;
inline constexpr ULONG ID_BUTTON_HELP = 14;
inline constexpr ULONG ID_BUTTON_APPLY = 15;
inline constexpr ULONG ID_SORT_AREA = 3310;
inline constexpr ULONG ID_SORT_ALL = 3311;
inline constexpr ULONG ID_SORT_HIGHLIGHT = 3312;
inline constexpr ULONG ID_SORT_PARAGRAPHS = 3313;
inline constexpr ULONG ID_SORT_WORDS = 3320;
inline constexpr ULONG ID_SORT_ATOZ = 3321;
inline constexpr ULONG ID_SORT_ZTOA = 3322;
inline constexpr ULONG ID_SORT_NUMBERS = 3330;
inline constexpr ULONG ID_SORT_NUMERIC = 3331;
inline constexpr ULONG ID_SORT_CHARACTERS = 3332;

// Message ids (string table: n is string 65536 + n).
inline constexpr LONG MSG_NOT_FOUND = -902;
inline constexpr LONG MSG_NOTHING_TO_SORT = -903;
inline constexpr LONG MSG_NOTHING_SELECTED = -904;
inline constexpr LONG MSG_MEMORY_LOW = -593;
inline constexpr LONG MSG_MEMO_TOO_LONG = -905;
// The file named on the command line ("%1" stands for its name).
inline constexpr LONG MSG_FILE_NOT_FOUND = -906;
inline constexpr LONG MSG_FILE_NOT_TEXT = -907;
inline constexpr LONG MSG_FILE_TOO_LONG = -908;
inline constexpr LONG MSG_FILE_UNREADABLE = -909;
// Closing the file's window with changes, which are never written.
inline constexpr LONG MSG_FILE_CHANGES_LOST = -910;

#endif  // EDITOR_EDITOR_IDS_H_
