// Buttons (WC_BUTTON): push, default, check, radio, three-state and
// owner-drawn user buttons.
//
// A click (mouse release inside, Space, or BM_CLICK) of a push button sends
// WM_COMMAND (id, CMDSRC_PUSHBUTTON) to the owner (WM_SYSCOMMAND with
// BS_SYSCOMMAND, WM_HELP with BS_HELP); check and radio buttons send
// WM_CONTROL (id | BN_CLICKED<<16) instead (BN_DBLCLICKED for a double
// click), auto styles changing their state first (an auto radio button
// unchecks the others of its group). A user button (BS_USERBUTTON) is
// painted by its owner: WM_CONTROL (id | BN_PAINT<<16, PUSERBUTTON) with
// the presentation space and the state bits BDS_HILITED, BDS_DISABLED and
// BDS_DEFAULT.
#ifndef PLATFORM_GUI_CONTROLS_BUTTON_H_
#define PLATFORM_GUI_CONTROLS_BUTTON_H_

#include <cstddef>

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG BS_PUSHBUTTON = 0;
inline constexpr ULONG BS_CHECKBOX = 1;
inline constexpr ULONG BS_AUTOCHECKBOX = 2;
inline constexpr ULONG BS_RADIOBUTTON = 3;
inline constexpr ULONG BS_AUTORADIOBUTTON = 4;
inline constexpr ULONG BS_3STATE = 5;
inline constexpr ULONG BS_AUTO3STATE = 6;
inline constexpr ULONG BS_USERBUTTON = 7;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
inline constexpr ULONG BS_BITMAP = 0x0040;
inline constexpr ULONG BS_ICON = 0x0080;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;
inline constexpr ULONG BS_NOCURSORSELECT = 0x2000;
inline constexpr ULONG BS_AUTOSIZE = 0x4000;

inline constexpr ULONG BM_CLICK = 0x0120;         // mp1 TRUE: up only
inline constexpr ULONG BM_QUERYHILITE = 0x0121;
inline constexpr ULONG BM_SETHILITE = 0x0122;
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;      // mp1 0, 1 or 2; answer: the previous state
inline constexpr ULONG BM_SETDEFAULT = 0x0126;
inline constexpr ULONG BM_AUTOSIZE = 0x0128;

inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;
inline constexpr USHORT BN_PAINT = 3;

inline constexpr ULONG BDS_HILITED = 0x0100;
inline constexpr ULONG BDS_DISABLED = 0x0200;
inline constexpr ULONG BDS_DEFAULT = 0x0400;

struct USERBUTTON {
  HWND hwnd;
  HPS hps;
  ULONG fsState;
  ULONG fsStateOld;
};
using PUSERBUTTON = USERBUTTON*;

// Control data of a button (WM_SETWINDOWPARAMS with WPM_CTLDATA): the image
// handle of a BS_ICON or BS_BITMAP button.
// The platform packs it on 2-byte boundaries: 10 bytes, hImage at offset 6.
#pragma pack(push, 2)
struct BTNCDATA {
  USHORT cb;
  USHORT fsCheckState;
  USHORT fsHiliteState;
  LHANDLE hImage;
};
#pragma pack(pop)
static_assert(sizeof(BTNCDATA) == 10, "the platform's 10-byte button control data");
static_assert(offsetof(BTNCDATA, hImage) == 6, "the image handle sits at offset 6");

#endif  // PLATFORM_GUI_CONTROLS_BUTTON_H_
