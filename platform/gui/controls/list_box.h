// List boxes (WC_LISTBOX): a list of text items with a selection.
//
// Items keep a text and a handle (LM_SETITEMHANDLE). Insertion goes at an
// index, at the end (LIT_END), or in sorted order (LIT_SORTASCENDING,
// LIT_SORTDESCENDING, case-blind). The owner gets WM_CONTROL (id |
// code<<16): LN_SELECT when the selection changes, LN_ENTER on Enter or a
// double click, LN_SETFOCUS, LN_KILLFOCUS, LN_SCROLL. Keys: Up, Down, Page
// Up, Page Down, Home, End and the first letter of an item.
#ifndef PLATFORM_GUI_CONTROLS_LIST_BOX_H_
#define PLATFORM_GUI_CONTROLS_LIST_BOX_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;
inline constexpr ULONG LS_EXTENDEDSEL = 0x0010;

inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;         // mp1 index or LIT_*, mp2 text; answer: the index
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;
inline constexpr ULONG LM_DELETEITEM = 0x0163;
inline constexpr ULONG LM_SELECTITEM = 0x0164;         // mp1 index (LIT_NONE: none), mp2 TRUE to select
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;     // mp1 LIT_FIRST or the index after which to look
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;      // mp1 index | size<<16, mp2 buffer
inline constexpr ULONG LM_SETITEMHANDLE = 0x0169;
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x016A;
inline constexpr ULONG LM_SEARCHSTRING = 0x016B;       // mp1 LSS_* | start index<<16, mp2 text
inline constexpr ULONG LM_SETITEMHEIGHT = 0x016C;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x016D;
inline constexpr ULONG LM_DELETEALL = 0x016E;

inline constexpr SHORT LIT_CURSOR = -4;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;

inline constexpr USHORT LSS_CASESENSITIVE = 0x0001;
inline constexpr USHORT LSS_SUBSTRING = 0x0002;
inline constexpr USHORT LSS_PREFIX = 0x0004;

inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5;

#endif  // PLATFORM_GUI_CONTROLS_LIST_BOX_H_
