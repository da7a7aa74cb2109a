// What a frame is made with: the frame creation flags (FCF_*), a frame's
// control data, the frame style bits the flags ask for, and whether a
// window is a frame. Below the frame itself, so that the menus, dialogs
// and message boxes that make or recognise frames need not include it.
#ifndef PLATFORM_GUI_FRAMES_FRAME_FLAGS_H_
#define PLATFORM_GUI_FRAMES_FRAME_FLAGS_H_

#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/pm_types.h"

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

namespace gui {

// The frame style bits that frame creation flags ask for.
ULONG FrameStyleFromFlags(ULONG fcf);
// Whether `hwnd` is a window of the frame class.
bool IsFrameWindow(HWND hwnd);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_FRAME_FLAGS_H_
