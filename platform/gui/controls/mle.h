// The multi-line editor (WC_MLE).
//
// The text is held with single line feeds. Import and export with
// MLFIE_NOTRANS keep it as it is; MLFIE_CFTEXT (the default) turns CR LF
// into LF on import and LF into CR LF on export. The layer enforces the
// text limit (MLM_SETTEXTLIMIT, at most 32766 characters, the default):
// typing, pasting and MLM_INSERT that would pass it are refused whole;
// MLM_IMPORT and WinSetWindowText take what fits; either way the owner gets
// MLN_OVERFLOW. Positions count characters from 0, a line feed counting one.
// Undo is one level deep, as on the platform: MLM_UNDO undoes the last
// change (a run of typing counts as one), a second MLM_UNDO redoes it.
// MLM_SEARCH finds a text (case-blind unless MLFSEARCH_CASESENSITIVE) from
// MLE_SEARCHDATA.iptStart (-1: the cursor) and, with MLFSEARCH_SELECTMATCH,
// selects it. The line messages (MLM_QUERYLINECOUNT, MLM_CHARFROMLINE,
// MLM_LINEFROMCHAR, MLM_QUERYLINELENGTH) count lines by line feeds, not by
// the rows that word wrapping shows; a last line feed starts no new line.
//
// Notifications (WM_CONTROL, id | code<<16): MLN_CHANGE, MLN_SETFOCUS,
// MLN_KILLFOCUS, MLN_OVERFLOW, MLN_VSCROLL.
#ifndef PLATFORM_GUI_CONTROLS_MLE_H_
#define PLATFORM_GUI_CONTROLS_MLE_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG MLS_WORDWRAP = 0x0001;
inline constexpr ULONG MLS_BORDER = 0x0002;
inline constexpr ULONG MLS_VSCROLL = 0x0004;
inline constexpr ULONG MLS_HSCROLL = 0x0008;
inline constexpr ULONG MLS_READONLY = 0x0010;
inline constexpr ULONG MLS_IGNORETAB = 0x0020;
inline constexpr ULONG MLS_DISABLEUNDO = 0x0040;

inline constexpr ULONG MLM_SETTEXTLIMIT = 0x01B0;
inline constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01B1;
inline constexpr ULONG MLM_SETFORMATRECT = 0x01B2;
inline constexpr ULONG MLM_QUERYFORMATRECT = 0x01B3;
inline constexpr ULONG MLM_SETWRAP = 0x01B4;
inline constexpr ULONG MLM_QUERYWRAP = 0x01B5;
inline constexpr ULONG MLM_SETTABSTOP = 0x01B6;
inline constexpr ULONG MLM_QUERYTABSTOP = 0x01B7;
inline constexpr ULONG MLM_SETREADONLY = 0x01B8;
inline constexpr ULONG MLM_QUERYREADONLY = 0x01B9;
inline constexpr ULONG MLM_QUERYCHANGED = 0x01BA;
inline constexpr ULONG MLM_SETCHANGED = 0x01BB;
inline constexpr ULONG MLM_QUERYLINECOUNT = 0x01BC;
inline constexpr ULONG MLM_CHARFROMLINE = 0x01BD;
inline constexpr ULONG MLM_LINEFROMCHAR = 0x01BE;
inline constexpr ULONG MLM_QUERYLINELENGTH = 0x01BF;
inline constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01C0;
inline constexpr ULONG MLM_FORMAT = 0x01C1;
inline constexpr ULONG MLM_SETIMPORTEXPORT = 0x01C2;  // mp1 buffer, mp2 its size
inline constexpr ULONG MLM_IMPORT = 0x01C3;           // mp1 PIPT insertion point, mp2 count
inline constexpr ULONG MLM_EXPORT = 0x01C4;           // mp1 PIPT start, mp2 PULONG count
inline constexpr ULONG MLM_DELETE = 0x01C6;           // mp1 start, mp2 count
inline constexpr ULONG MLM_QUERYFORMATLINELENGTH = 0x01C7;
inline constexpr ULONG MLM_QUERYFORMATTEXTLENGTH = 0x01C8;
inline constexpr ULONG MLM_INSERT = 0x01C9;           // mp1 the text, replacing the selection
inline constexpr ULONG MLM_SETSEL = 0x01CA;           // mp1 anchor, mp2 cursor
inline constexpr ULONG MLM_QUERYSEL = 0x01CB;         // mp1 MLFQS_*
inline constexpr ULONG MLM_QUERYSELTEXT = 0x01CC;
inline constexpr ULONG MLM_QUERYUNDO = 0x01CD;
inline constexpr ULONG MLM_UNDO = 0x01CE;
inline constexpr ULONG MLM_RESETUNDO = 0x01CF;
inline constexpr ULONG MLM_QUERYFONT = 0x01D0;
inline constexpr ULONG MLM_SETFONT = 0x01D1;
inline constexpr ULONG MLM_SETTEXTCOLOR = 0x01D2;
inline constexpr ULONG MLM_QUERYTEXTCOLOR = 0x01D3;
inline constexpr ULONG MLM_SETBACKCOLOR = 0x01D4;
inline constexpr ULONG MLM_QUERYBACKCOLOR = 0x01D5;
inline constexpr ULONG MLM_QUERYFIRSTCHAR = 0x01D6;
inline constexpr ULONG MLM_SETFIRSTCHAR = 0x01D7;
inline constexpr ULONG MLM_CUT = 0x01D8;
inline constexpr ULONG MLM_COPY = 0x01D9;
inline constexpr ULONG MLM_PASTE = 0x01DA;
inline constexpr ULONG MLM_CLEAR = 0x01DB;
inline constexpr ULONG MLM_ENABLEREFRESH = 0x01DC;
inline constexpr ULONG MLM_DISABLEREFRESH = 0x01DD;
inline constexpr ULONG MLM_SEARCH = 0x01DE;           // mp1 MLFSEARCH_*, mp2 PMLE_SEARCHDATA
inline constexpr ULONG MLM_QUERYIMPORTEXPORT = 0x01DF;

inline constexpr ULONG MLFIE_CFTEXT = 0;
inline constexpr ULONG MLFIE_NOTRANS = 1;
inline constexpr ULONG MLFIE_WINFMT = 2;

inline constexpr ULONG MLFQS_MINMAXSEL = 0;
inline constexpr ULONG MLFQS_MINSEL = 1;
inline constexpr ULONG MLFQS_MAXSEL = 2;
inline constexpr ULONG MLFQS_ANCHORSEL = 3;
inline constexpr ULONG MLFQS_CURSORSEL = 4;

inline constexpr ULONG MLFSEARCH_CASESENSITIVE = 0x00000001;
inline constexpr ULONG MLFSEARCH_SELECTMATCH = 0x00000002;
inline constexpr ULONG MLFSEARCH_CHANGEALL = 0x00000004;

inline constexpr USHORT MLN_OVERFLOW = 0x0001;
inline constexpr USHORT MLN_PIXHORZOVERFLOW = 0x0002;
inline constexpr USHORT MLN_PIXVERTOVERFLOW = 0x0003;
inline constexpr USHORT MLN_TEXTOVERFLOW = 0x0004;
inline constexpr USHORT MLN_VSCROLL = 0x0005;
inline constexpr USHORT MLN_HSCROLL = 0x0006;
inline constexpr USHORT MLN_CHANGE = 0x0007;
inline constexpr USHORT MLN_SETFOCUS = 0x0008;
inline constexpr USHORT MLN_KILLFOCUS = 0x0009;
inline constexpr USHORT MLN_MARGIN = 0x000A;
inline constexpr USHORT MLN_SEARCHPAUSE = 0x000B;
inline constexpr USHORT MLN_MEMERROR = 0x000C;
inline constexpr USHORT MLN_UNDOOVERFLOW = 0x000D;
inline constexpr USHORT MLN_CLPBDFAIL = 0x000F;

// The layer's hard ceiling of an editor's text, in characters.
inline constexpr LONG kMleMaxText = 32766;

using IPT = LONG;
using PIPT = IPT*;

struct MLE_SEARCHDATA {
  USHORT cb;
  PCHAR pchFind;
  PCHAR pchReplace;
  SHORT cchFind;
  SHORT cchReplace;
  IPT iptStart;   // -1: from the cursor
  IPT iptStop;    // -1: to the end
  USHORT cchFound;
};
using PMLE_SEARCHDATA = MLE_SEARCHDATA*;

struct MLECTLDATA {
  USHORT cbCtlData;
  USHORT afIEFormat;
  ULONG cchText;
  IPT iptAnchor;
  IPT iptCursor;
  LONG cxFormat;
  LONG cyFormat;
  ULONG afFormatFlags;
};

#endif  // PLATFORM_GUI_CONTROLS_MLE_H_
