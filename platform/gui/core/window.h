// Windows: the anchor block, window classes, creation and destruction, the
// parent and owner trees, z-order, ids, styles, texts, window words,
// positions, visibility, enabling, painting bookkeeping and enumeration.
//
// The model is the platform's: every window belongs to the thread that made
// it and is handled by its class's window procedure (or the one a program
// subclassed it with); the layer talks to it only through messages. Handles
// are never reused while the layer runs, so a stale handle is always
// recognised as invalid.
//
// Order of messages:
// - WinCreateWindow: WM_CREATE; when it succeeds and the window has a size,
//   WM_ADJUSTWINDOWPOS is not sent but WM_SIZE (0 -> size) is; WM_MOVE for
//   CS_MOVENOTIFY classes; then, for WS_VISIBLE, WM_SHOW (TRUE).
// - WinDestroyWindow: the focus leaves the window's tree first (see
//   focus.h); the window is hidden; windows it owns are destroyed; then
//   WM_DESTROY goes to the window and afterwards to each of its children
//   (parents before children, while all of them still exist); then the
//   handles die.
// - WinSetWindowPos: WM_ADJUSTWINDOWPOS (unless SWP_NOADJUST) for moves,
//   sizes and min/max/restore; then WM_SIZE, WM_MOVE (to the window and its
//   descendants whose class has CS_MOVENOTIFY: their place on the screen
//   changed), WM_SHOW, activation.
#ifndef PLATFORM_GUI_CORE_WINDOW_H_
#define PLATFORM_GUI_CORE_WINDOW_H_

#include "platform/gui/core/messages.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/rect.h"

// Reserved window handles.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;
inline constexpr HWND HWND_THREADCAPTURE = 5;

// Class styles.
inline constexpr ULONG CS_MOVENOTIFY = 0x00000001;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004;
inline constexpr ULONG CS_HITTEST = 0x00000008;
inline constexpr ULONG CS_PUBLIC = 0x00000010;
inline constexpr ULONG CS_FRAME = 0x00000020;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000;
inline constexpr ULONG CS_SAVEBITS = 0x04000000;
inline constexpr ULONG CS_PARENTCLIP = 0x08000000;
inline constexpr ULONG CS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG CS_CLIPCHILDREN = 0x20000000;

// Window styles (the low 16 bits belong to the class).
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;
inline constexpr ULONG WS_MULTISELECT = 0x00040000;
inline constexpr ULONG WS_ANIMATE = 0x00400000;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000;
inline constexpr ULONG WS_MINIMIZED = 0x01000000;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_PARENTCLIP = 0x08000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_VISIBLE = 0x80000000;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_EXTSTATECHANGE = 0x0200;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;
inline constexpr ULONG SWP_FOCUSACTIVATE = 0x2000;
inline constexpr ULONG SWP_FOCUSDEACTIVATE = 0x4000;
inline constexpr ULONG SWP_NOAUTOCLOSE = 0x8000;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;     // next sibling below in the z-order
inline constexpr LONG QW_PREV = 1;     // next sibling above
inline constexpr LONG QW_TOP = 2;      // topmost child
inline constexpr LONG QW_BOTTOM = 3;   // bottommost child
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_NEXTTOP = 6;  // next main window in the switching order
inline constexpr LONG QW_PREVTOP = 7;
inline constexpr LONG QW_FRAMEOWNER = 8;

// Indexes of the layer's own window words (the program's start at 0).
inline constexpr LONG QWS_USER = 0;
inline constexpr LONG QWL_USER = 0;
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;
inline constexpr LONG QWP_PFNWP = -3;
inline constexpr LONG QWL_HMQ = -4;

// Creation record passed with WM_CREATE (mp2).
struct CREATESTRUCT {
  PVOID pPresParams;
  PVOID pCtlData;
  ULONG id;
  HWND hwndInsertBehind;
  HWND hwndOwner;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  ULONG flStyle;
  PCSZ pszText;
  PCSZ pszClass;
  HWND hwndParent;
};
using PCREATESTRUCT = CREATESTRUCT*;

struct CLASSINFO {
  ULONG flClassStyle;
  PFNWP pfnWindowProc;
  ULONG cbWindowData;
};
using PCLASSINFO = CLASSINFO*;

// WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS.
inline constexpr ULONG WPM_TEXT = 0x0001;
inline constexpr ULONG WPM_CTLDATA = 0x0002;
inline constexpr ULONG WPM_PRESPARAMS = 0x0004;
inline constexpr ULONG WPM_CCHTEXT = 0x0008;
inline constexpr ULONG WPM_CBCTLDATA = 0x0010;
inline constexpr ULONG WPM_CBPRESPARAMS = 0x0020;

struct WNDPARAMS {
  ULONG fsStatus;
  ULONG cchText;
  PSZ pszText;
  ULONG cbPresParams;
  PVOID pPresParams;
  ULONG cbCtlData;
  PVOID pCtlData;
};
using PWNDPARAMS = WNDPARAMS*;

// Anchor block: one per thread that uses the layer. The first thread to
// call WinInitialize also starts the backend (the Qt backend when it is
// linked into the program, else a null backend without a screen).
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HAB WinQueryAnchorBlock(HWND hwnd);

// Classes. Names are case-sensitive; the platform's public classes are named
// "#<number>" (WC_FRAME "#1", WC_BUTTON "#3", ...).
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch);

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams);
BOOL WinDestroyWindow(HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Replaces the window's procedure; returns the previous one (null on error).
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
BOOL WinIsWindow(HAB hab, HWND hwnd);

HWND WinQueryDesktopWindow(HAB hab, HDC hdc);
HWND WinQueryObjectWindow(HWND hwndDesktop);

// Relations and ids.
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren);

// Enumeration of a window's children, top of the z-order first. For the
// desktop these are the top-level windows.
HENUM WinBeginEnumWindows(HWND hwnd);
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

// Position and visibility. Positions are relative to the parent.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinSetMultWindowPos(HAB hab, PSWP pswp, ULONG cswp);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);  // the window and all its parents have WS_VISIBLE
BOOL WinIsWindowShowing(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
// Suppresses (FALSE) or allows again (TRUE, repainting the window) drawing
// and painting of a window without hiding it.
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);

// Texts (the programs' code page).
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// Window words. Positive indexes address the class's window words; the
// negative QW* indexes the layer's fields. A pointer stored with
// WinSetWindowPtr is kept at full width even when the words hold 4 bytes.
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

// Painting bookkeeping. A window's invalid area is kept as one rectangle;
// WM_PAINT comes when the queue holds nothing else. Invalidating a window
// also invalidates the parts of its children (and of siblings above it) that
// overlap, because all of them share one retained image per top-level window.
// The spaces that paint (WinBeginPaint, WinGetPS) are drawing's (gpi.h).
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
BOOL WinUpdateWindow(HWND hwnd);

namespace gui {

// The presentation-parameter list of a window (presparam.h keeps its
// contents); made on first use when `create` is set. nullptr for an invalid
// window. The list lives as long as the window.
class PresParamList;
PresParamList* WindowPresParams(HWND hwnd, bool create);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_WINDOW_H_
