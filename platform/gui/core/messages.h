// The window messages of the platform, with the platform's numbers.
//
// Programs number their private messages from WM_USER (4096) up; messages a
// program relays to another window may add a base to one of these numbers,
// so the numbers must never change. Messages of one control class (BM_*,
// EM_*, LM_*, MM_*, MLM_*, SBM_*, ...) are in that control's header.
#ifndef PLATFORM_GUI_CORE_MESSAGES_H_
#define PLATFORM_GUI_CORE_MESSAGES_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;   // mp1 control data, mp2 PCREATESTRUCT; TRUE fails the creation
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;   // mp1 the new enabled state
inline constexpr ULONG WM_SHOW = 0x0005;     // mp1 TRUE when shown
inline constexpr ULONG WM_MOVE = 0x0006;     // only to classes with CS_MOVENOTIFY
inline constexpr ULONG WM_SIZE = 0x0007;     // mp1 old cx|cy<<16, mp2 new cx|cy<<16
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;  // mp1 PSWP the window may change
inline constexpr ULONG WM_CALCVALIDRECTS = 0x0009;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;  // mp1 PWNDPARAMS
inline constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
inline constexpr ULONG WM_HITTEST = 0x000C;
inline constexpr ULONG WM_ACTIVATE = 0x000D;  // mp1 TRUE when activated, mp2 the window
inline constexpr ULONG WM_SETFOCUS = 0x000F;  // mp1 the other window, mp2 TRUE when receiving
inline constexpr ULONG WM_SETSELECTION = 0x0010;
inline constexpr ULONG WM_COMMAND = 0x0020;     // mp1 command id, mp2 source (CMDSRC_*) | pointer flag<<16
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;  // mp1 SC_* command, mp2 as WM_COMMAND
inline constexpr ULONG WM_HELP = 0x0022;        // mp1 id, mp2 as WM_COMMAND
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;  // mp1 timer id
inline constexpr ULONG WM_SEM1 = 0x0025;
inline constexpr ULONG WM_SEM2 = 0x0026;
inline constexpr ULONG WM_SEM3 = 0x0027;
inline constexpr ULONG WM_SEM4 = 0x0028;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_SYSCOLORCHANGE = 0x002B;
inline constexpr ULONG WM_SYSVALUECHANGED = 0x002D;
inline constexpr ULONG WM_APPTERMINATENOTIFY = 0x002E;
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x002F;  // mp1 the parameter id (0 = all)
inline constexpr ULONG WM_CONTROL = 0x0030;   // mp1 id | notification<<16, mp2 control specific
inline constexpr ULONG WM_VSCROLL = 0x0031;   // mp1 scroll bar id, mp2 position | SB_* command<<16
inline constexpr ULONG WM_HSCROLL = 0x0032;
inline constexpr ULONG WM_INITMENU = 0x0033;   // mp1 menu id, mp2 menu window
inline constexpr ULONG WM_MENUSELECT = 0x0034; // mp1 item id | post-command flag<<16, mp2 menu window
inline constexpr ULONG WM_MENUEND = 0x0035;    // mp1 menu id, mp2 menu window
inline constexpr ULONG WM_DRAWITEM = 0x0036;
inline constexpr ULONG WM_MEASUREITEM = 0x0037;
inline constexpr ULONG WM_CONTROLPOINTER = 0x0038;
inline constexpr ULONG WM_QUERYDLGCODE = 0x003A;
inline constexpr ULONG WM_INITDLG = 0x003B;          // mp1 the focus window proposed, mp2 creation parameter
inline constexpr ULONG WM_SUBSTITUTESTRING = 0x003C; // mp1 index 0..9; answer: PSZ
inline constexpr ULONG WM_MATCHMNEMONIC = 0x003D;
inline constexpr ULONG WM_SAVEAPPLICATION = 0x003E;
inline constexpr ULONG WM_FLASHWINDOW = 0x0040;
inline constexpr ULONG WM_FORMATFRAME = 0x0041;
inline constexpr ULONG WM_UPDATEFRAME = 0x0042;   // mp1 FCF_* flags of the changed controls
inline constexpr ULONG WM_FOCUSCHANGE = 0x0043;   // mp1 the other window, mp2 TRUE when receiving | FC_* flags<<16
inline constexpr ULONG WM_SETBORDERSIZE = 0x0044;
inline constexpr ULONG WM_TRACKFRAME = 0x0045;
inline constexpr ULONG WM_MINMAXFRAME = 0x0046;   // mp1 PSWP of the change
inline constexpr ULONG WM_SETICON = 0x0047;
inline constexpr ULONG WM_QUERYICON = 0x0048;
inline constexpr ULONG WM_SETACCELTABLE = 0x0049;
inline constexpr ULONG WM_QUERYACCELTABLE = 0x004A;
inline constexpr ULONG WM_TRANSLATEACCEL = 0x004B;  // mp1 PQMSG
inline constexpr ULONG WM_QUERYTRACKINFO = 0x004C;
inline constexpr ULONG WM_QUERYBORDERSIZE = 0x004D;
inline constexpr ULONG WM_NEXTMENU = 0x004E;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
inline constexpr ULONG WM_QUERYFRAMEINFO = 0x0050;
inline constexpr ULONG WM_QUERYFOCUSCHAIN = 0x0051;
inline constexpr ULONG WM_OWNERPOSCHANGE = 0x0052;
inline constexpr ULONG WM_CALCFRAMERECT = 0x0053;
inline constexpr ULONG WM_WINDOWPOSCHANGED = 0x0055;
inline constexpr ULONG WM_ADJUSTFRAMEPOS = 0x0056;
inline constexpr ULONG WM_QUERYFRAMECTLCOUNT = 0x0059;
inline constexpr ULONG WM_QUERYHELPINFO = 0x005B;
inline constexpr ULONG WM_SETHELPINFO = 0x005C;
inline constexpr ULONG WM_ERROR = 0x005D;
inline constexpr ULONG WM_REALIZEPALETTE = 0x005E;
inline constexpr ULONG WM_RENDERFMT = 0x0060;
inline constexpr ULONG WM_RENDERALLFMTS = 0x0061;
inline constexpr ULONG WM_DESTROYCLIPBOARD = 0x0062;

// Mouse: mp1 position in the window (x | y<<16, signed), mp2 hit-test
// result | KC_* flags<<16.
inline constexpr ULONG WM_MOUSEFIRST = 0x0070;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_BUTTON3DOWN = 0x0077;
inline constexpr ULONG WM_BUTTON3UP = 0x0078;
inline constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
inline constexpr ULONG WM_MOUSELAST = 0x0079;

// Keyboard: mp1 KC_* flags | repeat count<<16 | scan code<<24, mp2
// character | virtual key<<16.
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_VIOCHAR = 0x007B;

inline constexpr ULONG WM_DDE_FIRST = 0x00A0;
inline constexpr ULONG WM_DDE_INITIATE = 0x00A0;
inline constexpr ULONG WM_DDE_REQUEST = 0x00A1;
inline constexpr ULONG WM_DDE_ACK = 0x00A2;
inline constexpr ULONG WM_DDE_DATA = 0x00A3;
inline constexpr ULONG WM_DDE_ADVISE = 0x00A4;
inline constexpr ULONG WM_DDE_UNADVISE = 0x00A5;
inline constexpr ULONG WM_DDE_POKE = 0x00A6;
inline constexpr ULONG WM_DDE_EXECUTE = 0x00A7;
inline constexpr ULONG WM_DDE_TERMINATE = 0x00A8;
inline constexpr ULONG WM_DDE_INITIATEACK = 0x00A9;
inline constexpr ULONG WM_DDE_LAST = 0x00AF;

// Extended mouse messages made by the layer from button and motion
// sequences: mp1 position, mp2 TRUE when made by the pointer (FALSE when
// made from the keyboard, e.g. Shift+F10 for the context menu).
inline constexpr ULONG WM_CHORD = 0x0410;
inline constexpr ULONG WM_BUTTON1MOTIONSTART = 0x0411;
inline constexpr ULONG WM_BUTTON1MOTIONEND = 0x0412;
inline constexpr ULONG WM_BUTTON1CLICK = 0x0413;
inline constexpr ULONG WM_BUTTON2MOTIONSTART = 0x0414;
inline constexpr ULONG WM_BUTTON2MOTIONEND = 0x0415;
inline constexpr ULONG WM_BUTTON2CLICK = 0x0416;
inline constexpr ULONG WM_BUTTON3MOTIONSTART = 0x0417;
inline constexpr ULONG WM_BUTTON3MOTIONEND = 0x0418;
inline constexpr ULONG WM_BUTTON3CLICK = 0x0419;
inline constexpr ULONG WM_BEGINDRAG = 0x0420;
inline constexpr ULONG WM_ENDDRAG = 0x0421;
inline constexpr ULONG WM_SINGLESELECT = 0x0422;
inline constexpr ULONG WM_OPEN = 0x0423;
inline constexpr ULONG WM_CONTEXTMENU = 0x0424;
inline constexpr ULONG WM_CONTEXTHELP = 0x0425;
inline constexpr ULONG WM_TEXTEDIT = 0x0426;
inline constexpr ULONG WM_BEGINSELECT = 0x0427;
inline constexpr ULONG WM_ENDSELECT = 0x0428;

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
