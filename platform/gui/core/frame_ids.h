// The names of the layer's public window classes, and the frame's styles,
// flags, window words, control ids and system commands. They live in the
// core because the core's own rules follow frames by them (focus saved in
// QWL_HWNDFOCUSSAVE, FF_OWNERHIDDEN, FS_NOMOVEWITHOWNER, the client's
// FID_CLIENT, SC_CLOSE from the desktop's close button); the frame itself
// is in frames/frame.h.
#ifndef PLATFORM_GUI_CORE_FRAME_IDS_H_
#define PLATFORM_GUI_CORE_FRAME_IDS_H_

#include "platform/gui/core/pm_types.h"

// Public class names (the platform's "#n" form).
inline constexpr PCSZ WC_FRAME = "#1";
inline constexpr PCSZ WC_COMBOBOX = "#2";
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_MENU = "#4";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_ENTRYFIELD = "#6";
inline constexpr PCSZ WC_LISTBOX = "#7";
inline constexpr PCSZ WC_SCROLLBAR = "#8";
inline constexpr PCSZ WC_TITLEBAR = "#9";
inline constexpr PCSZ WC_MLE = "#10";
inline constexpr PCSZ WC_SPINBUTTON = "#32";
inline constexpr PCSZ WC_CONTAINER = "#37";
inline constexpr PCSZ WC_SLIDER = "#38";
inline constexpr PCSZ WC_VALUESET = "#39";
inline constexpr PCSZ WC_NOTEBOOK = "#40";

// Frame styles (low word of a frame's window style).
inline constexpr ULONG FS_ICON = 0x00000001;
inline constexpr ULONG FS_ACCELTABLE = 0x00000002;
inline constexpr ULONG FS_SHELLPOSITION = 0x00000004;
inline constexpr ULONG FS_TASKLIST = 0x00000008;
inline constexpr ULONG FS_NOBYTEALIGN = 0x00000010;
inline constexpr ULONG FS_NOMOVEWITHOWNER = 0x00000020;
inline constexpr ULONG FS_SYSMODAL = 0x00000040;
inline constexpr ULONG FS_DLGBORDER = 0x00000080;
inline constexpr ULONG FS_BORDER = 0x00000100;
inline constexpr ULONG FS_SCREENALIGN = 0x00000200;
inline constexpr ULONG FS_MOUSEALIGN = 0x00000400;
inline constexpr ULONG FS_SIZEBORDER = 0x00000800;
inline constexpr ULONG FS_AUTOICON = 0x00001000;
inline constexpr ULONG FS_STANDARD = 0x0000000F;

// Frame flags (window word QWS_FLAGS).
inline constexpr USHORT FF_FLASHWINDOW = 0x0001;
inline constexpr USHORT FF_ACTIVE = 0x0002;
inline constexpr USHORT FF_FLASHHILITE = 0x0004;
inline constexpr USHORT FF_OWNERHIDDEN = 0x0008;
inline constexpr USHORT FF_DLGDISMISSED = 0x0010;
inline constexpr USHORT FF_OWNERDISABLED = 0x0020;
inline constexpr USHORT FF_SELECTED = 0x0040;
inline constexpr USHORT FF_NOACTIVATESWP = 0x0080;

// Window words of a frame.
inline constexpr LONG QWS_FLAGS = 0x0008;
inline constexpr LONG QWS_RESULT = 0x000A;
inline constexpr LONG QWS_XRESTORE = 0x000C;
inline constexpr LONG QWS_YRESTORE = 0x000E;
inline constexpr LONG QWS_CXRESTORE = 0x0010;
inline constexpr LONG QWS_CYRESTORE = 0x0012;
inline constexpr LONG QWS_XMINIMIZE = 0x0014;
inline constexpr LONG QWS_YMINIMIZE = 0x0016;
inline constexpr LONG QWL_HWNDFOCUSSAVE = 0x0018;
inline constexpr LONG QWL_DEFBUTTON = 0x0040;
inline constexpr ULONG kFrameWindowWords = 0x0060;

// Frame control ids.
inline constexpr ULONG FID_SYSMENU = 0x8002;
inline constexpr ULONG FID_TITLEBAR = 0x8003;
inline constexpr ULONG FID_MINMAX = 0x8004;
inline constexpr ULONG FID_MENU = 0x8005;
inline constexpr ULONG FID_VERTSCROLL = 0x8006;
inline constexpr ULONG FID_HORZSCROLL = 0x8007;
inline constexpr ULONG FID_CLIENT = 0x8008;

// System commands (WM_SYSCOMMAND mp1, system menu item ids).
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_NEXT = 0x8005;
inline constexpr USHORT SC_APPMENU = 0x8006;
inline constexpr USHORT SC_SYSMENU = 0x8007;
inline constexpr USHORT SC_RESTORE = 0x8008;
inline constexpr USHORT SC_NEXTFRAME = 0x8009;
inline constexpr USHORT SC_NEXTWINDOW = 0x8010;
inline constexpr USHORT SC_TASKMANAGER = 0x8011;
inline constexpr USHORT SC_HELPKEYS = 0x8012;
inline constexpr USHORT SC_HELPINDEX = 0x8013;
inline constexpr USHORT SC_HELPEXTENDED = 0x8014;
inline constexpr USHORT SC_HIDE = 0x802A;

#endif  // PLATFORM_GUI_CORE_FRAME_IDS_H_
