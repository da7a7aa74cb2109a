// Scroll bars (WC_SCROLLBAR): a range, a slider position and thumb size.
// The owner gets WM_VSCROLL or WM_HSCROLL (id, position | SB_*<<16) for
// clicks on the arrows and the shaft and for slider drags; it moves the
// slider itself with SBM_SETPOS.
#ifndef PLATFORM_GUI_CONTROLS_SCROLL_BAR_H_
#define PLATFORM_GUI_CONTROLS_SCROLL_BAR_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG SBS_HORZ = 0x0000;
inline constexpr ULONG SBS_VERT = 0x0001;
inline constexpr ULONG SBS_THUMBSIZE = 0x0002;
inline constexpr ULONG SBS_AUTOTRACK = 0x0004;
inline constexpr ULONG SBS_AUTOSIZE = 0x2000;

inline constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;  // mp1 position, mp2 first | last<<16
inline constexpr ULONG SBM_SETPOS = 0x01A1;
inline constexpr ULONG SBM_QUERYPOS = 0x01A2;
inline constexpr ULONG SBM_QUERYRANGE = 0x01A3;    // answer: first | last<<16
inline constexpr ULONG SBM_SETTHUMBSIZE = 0x01A6;  // mp1 visible | total<<16

inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

struct SBCDATA {
  USHORT cb;
  USHORT sHilite;
  SHORT posFirst;
  SHORT posLast;
  SHORT posThumb;
  SHORT cVisible;
  SHORT cTotal;
};

#endif  // PLATFORM_GUI_CONTROLS_SCROLL_BAR_H_
