// Frame windows: the standard frame with its frame controls (system menu,
// title bar, minimise and maximise buttons, action bar menu, sizing border,
// scroll bars) and its client window, all of them real layer windows that
// programs can query by id (FID_*), subclass and trim.
//
// The frame lays out its controls on WM_FORMATFRAME (sent on every size
// change and on WM_UPDATEFRAME): the border, then the title row (system
// menu at the left, minimise/maximise buttons at the right, the title bar
// between), the action bar below it, and the client in the rest.
//
// Minimising, maximising and restoring go through WM_ADJUSTWINDOWPOS: the
// frame keeps its restore position in the window words QWS_XRESTORE..
// QWS_CYRESTORE and its minimised position in QWS_XMINIMIZE/QWS_YMINIMIZE,
// sends WM_MINMAXFRAME to itself and its client, hides the client while
// minimised, and hides the windows it owns (FF_OWNERHIDDEN) until it is
// restored. Windows owned by a frame move with it unless they have
// FS_NOMOVEWITHOWNER.
//
// Closing: the system menu's Close (SC_CLOSE) posts WM_CLOSE to the client
// (or the frame when it has none); the default WM_CLOSE of a main window
// (the client of a top-level frame, or a top-level frame without client)
// sends WM_SAVEAPPLICATION to it and then posts WM_QUIT.
#ifndef PLATFORM_GUI_FRAMES_FRAME_H_
#define PLATFORM_GUI_FRAMES_FRAME_H_

#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/window.h"

// Frame creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = 0x00000030;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000;
inline constexpr ULONG FCF_SCREENALIGN = 0x00020000;
inline constexpr ULONG FCF_MOUSEALIGN = 0x00040000;
inline constexpr ULONG FCF_HIDEBUTTON = 0x01000000;
inline constexpr ULONG FCF_HIDEMAX = 0x01000020;
inline constexpr ULONG FCF_AUTOICON = 0x40000000;
inline constexpr ULONG FCF_STANDARD = 0x0000CC3F;

// Control data of a frame made with WinCreateWindow(WC_FRAME).
struct FRAMECDATA {
  USHORT cb;
  ULONG flCreateFlags;
  USHORT hmodResources;
  USHORT idResources;
};
using PFRAMECDATA = FRAMECDATA*;

// The standard frame and its client. The frame's id is idResources, which
// also names the menu, icon and accelerator table it loads (FCF_MENU,
// FCF_ICON, FCF_ACCELTABLE). Without FCF_SHELLPOSITION the frame starts at
// 0,0 with no size. The client is made with styleClient and id FID_CLIENT.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient);
BOOL WinCreateFrameControls(HWND hwndFrame, PFRAMECDATA pfcdata, PCSZ pszTitle);
// Client rectangle from a frame rectangle (fClient TRUE) or the reverse.
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);
BOOL WinFlashWindow(HWND hwndFrame, BOOL fFlash);

namespace gui {

// The frame style bits that frame creation flags ask for.
ULONG FrameStyleFromFlags(ULONG fcf);
bool IsFrameWindow(HWND hwnd);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_FRAME_H_
