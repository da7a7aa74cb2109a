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
#include "platform/gui/frames/frame_flags.h"

// The standard frame and its client. The frame's id is idResources, which
// also names the menu, icon and accelerator table it loads (FCF_MENU,
// FCF_ICON, FCF_ACCELTABLE). Without FCF_SHELLPOSITION the frame starts at
// 0,0 with no size. The client is made with styleClient and id FID_CLIENT.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient);
BOOL WinCreateFrameControls(HWND hwndFrame, PFRAMECDATA pfcdata, PCSZ pszTitle);
// Client rectangle from a frame rectangle (fClient TRUE) or the reverse:
// the frame's border, title row, shown action bar and scroll bars around
// its client area, whether or not it has a client window (a dialog).
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);
BOOL WinFlashWindow(HWND hwndFrame, BOOL fFlash);

#endif  // PLATFORM_GUI_FRAMES_FRAME_H_
