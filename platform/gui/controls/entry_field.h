// Entry fields (WC_ENTRYFIELD): one line of editable text.
//
// The field has a text limit (32 characters unless ENTRYFDATA or
// EM_SETTEXTLIMIT sets another), a selection (anchor and cursor), insert
// and overwrite modes, and the text clipboard (EM_CUT, EM_COPY, EM_PASTE,
// EM_CLEAR). It notifies its owner with WM_CONTROL (id | code<<16, the
// field): EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE (after every change of the
// text, also by WinSetWindowText), EN_OVERFLOW (a change refused by the
// limit). Keys: characters insert; Backspace, Delete; Ctrl+Delete deletes
// to the end; Home, End, Left, Right (with Shift to select, with Ctrl by
// words); Insert toggles overwrite; Shift+Delete cut, Ctrl+Insert copy,
// Shift+Insert paste, Ctrl+A selects the whole text. Keys it does not use
// (Tab, Enter, Escape, Up, Down, function keys) go on to its owner.
//
// Tab into the field selects the whole text, so that what is typed
// replaces it; a click puts the cursor where it is pressed (with
// ES_SELECTONCLICK a click that brings the keyboard in selects the whole
// text instead), a drag selects what it crosses (also one that starts with
// such a click), a double click selects a word.
#ifndef PLATFORM_GUI_CONTROLS_ENTRY_FIELD_H_
#define PLATFORM_GUI_CONTROLS_ENTRY_FIELD_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_AUTOTAB = 0x0010;
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_COMMAND = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080;
inline constexpr ULONG ES_AUTOSIZE = 0x0200;
// A field whose text is a whole, replaced rather than edited (a file name
// a dialog offers): a click that brings the keyboard in selects the whole
// text, as Tab does, so that a name typed next replaces it. Without it
// such a click puts the cursor where it was pressed.
inline constexpr ULONG ES_SELECTONCLICK = 0x0100;

inline constexpr ULONG EM_QUERYCHANGED = 0x0140;
inline constexpr ULONG EM_QUERYSEL = 0x0141;        // answer: first | last<<16
inline constexpr ULONG EM_SETSEL = 0x0142;          // mp1 first | last<<16
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
inline constexpr ULONG EM_CUT = 0x0144;
inline constexpr ULONG EM_COPY = 0x0145;
inline constexpr ULONG EM_CLEAR = 0x0146;
inline constexpr ULONG EM_PASTE = 0x0147;
inline constexpr ULONG EM_QUERYFIRSTCHAR = 0x0148;
inline constexpr ULONG EM_SETFIRSTCHAR = 0x0149;
inline constexpr ULONG EM_QUERYREADONLY = 0x014A;
inline constexpr ULONG EM_SETREADONLY = 0x014B;
inline constexpr ULONG EM_SETINSERTMODE = 0x014C;

inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_SCROLL = 0x0008;
inline constexpr USHORT EN_MEMERROR = 0x0010;
inline constexpr USHORT EN_OVERFLOW = 0x0020;
inline constexpr USHORT EN_INSERTMODETOGGLE = 0x0040;

struct ENTRYFDATA {
  USHORT cb;
  USHORT cchEditLimit;
  USHORT ichMinSel;
  USHORT ichMaxSel;
};
using PENTRYFDATA = ENTRYFDATA*;

#endif  // PLATFORM_GUI_CONTROLS_ENTRY_FIELD_H_
