// Value sets (WC_VALUESET): a grid of items (icons, texts or colours) of
// which one is selected. Rows and columns are counted from 1, row 1 at the
// top, column 1 at the left.
//
// Shape: the rows and columns come from the control data (VSCDATA) given at
// creation, and change with WM_SETWINDOWPARAMS (WPM_CTLDATA with a VSCDATA).
// Items keep their row-major order when the shape changes: item k (counted
// row by row) of the old shape is item k of the new one, and items beyond
// the new size are dropped. The cells share the window evenly.
//
// Items: VM_SETITEM sets an item's data (an HPOINTER for VIA_ICON, a PSZ
// (copied) for VIA_TEXT, an RGB value for VIA_RGB, a colour index for
// VIA_COLORINDEX); the item's type is the style's (VS_ICON, VS_TEXT, ...)
// until VM_SETITEMATTR gives it another. VIA_DISABLED items cannot be
// selected; VIA_DRAGGABLE items start drags (VN_INITDRAG), VIA_DROPONABLE
// items take drops.
//
// The owner gets WM_CONTROL (id | VN_*<<16, mp2): VN_SELECT (a new item was
// selected, by the user or by VM_SELECTITEM; mp2 row | column<<16), VN_ENTER
// (Enter or a double click; row | column<<16), VN_SETFOCUS / VN_KILLFOCUS,
// VN_HELP (row | column<<16 of the selected item), VN_INITDRAG (WM_BEGINDRAG
// on a draggable item; VSDRAGINIT), and, from the drag engine's DM_*
// messages over a droponable item, VN_DRAGOVER (the owner's answer is the
// answer to DM_DRAGOVER), VN_DRAGLEAVE, VN_DROP, VN_DROPHELP (VSDRAGINFO).
// Over any other item DM_DRAGOVER is answered DOR_NODROP.
#ifndef PLATFORM_GUI_CONTROLS_VALUE_SET_H_
#define PLATFORM_GUI_CONTROLS_VALUE_SET_H_

#include "platform/gui/services/drag_messages.h"
#include "platform/gui/core/pm_types.h"

// Styles: the default type of the items, and borders.
inline constexpr ULONG VS_BITMAP = 0x0001;
inline constexpr ULONG VS_ICON = 0x0002;
inline constexpr ULONG VS_TEXT = 0x0004;
inline constexpr ULONG VS_RGB = 0x0008;
inline constexpr ULONG VS_COLORINDEX = 0x0010;
inline constexpr ULONG VS_BORDER = 0x0020;
inline constexpr ULONG VS_ITEMBORDER = 0x0040;
inline constexpr ULONG VS_SCALEBITMAPS = 0x0080;
inline constexpr ULONG VS_RIGHTTOLEFT = 0x0100;
inline constexpr ULONG VS_OWNERDRAW = 0x0200;

// Item attributes.
inline constexpr USHORT VIA_BITMAP = 0x0001;
inline constexpr USHORT VIA_ICON = 0x0002;
inline constexpr USHORT VIA_TEXT = 0x0004;
inline constexpr USHORT VIA_RGB = 0x0008;
inline constexpr USHORT VIA_COLORINDEX = 0x0010;
inline constexpr USHORT VIA_OWNERDRAW = 0x0020;
inline constexpr USHORT VIA_DISABLED = 0x0040;
inline constexpr USHORT VIA_DRAGGABLE = 0x0080;
inline constexpr USHORT VIA_DROPONABLE = 0x0100;

// Metrics of VM_QUERYMETRICS and VM_SETMETRICS.
inline constexpr USHORT VMA_ITEMSIZE = 0x0001;
inline constexpr USHORT VMA_ITEMSPACING = 0x0002;

// Messages; mp1 row | column<<16 where an item is named.
inline constexpr ULONG VM_QUERYITEM = 0x0375;          // mp2 PVSTEXT for text items; answer: the data
inline constexpr ULONG VM_QUERYITEMATTR = 0x0376;      // answer: VIA_*
inline constexpr ULONG VM_QUERYMETRICS = 0x0377;       // mp1 VMA_*; answer: cx | cy<<16
inline constexpr ULONG VM_QUERYSELECTEDITEM = 0x0378;  // answer: row | column<<16 (0: none)
inline constexpr ULONG VM_SELECTITEM = 0x0379;
inline constexpr ULONG VM_SETITEM = 0x037A;            // mp2 the item's data
inline constexpr ULONG VM_SETITEMATTR = 0x037B;        // mp2 VIA_* | on<<16
inline constexpr ULONG VM_SETMETRICS = 0x037C;         // mp1 VMA_*, mp2 cx | cy<<16

// Notifications (high word of WM_CONTROL's mp1).
inline constexpr USHORT VN_SELECT = 120;
inline constexpr USHORT VN_ENTER = 121;
inline constexpr USHORT VN_DRAGLEAVE = 122;
inline constexpr USHORT VN_DRAGOVER = 123;
inline constexpr USHORT VN_DROP = 124;
inline constexpr USHORT VN_DROPHELP = 125;
inline constexpr USHORT VN_INITDRAG = 126;
inline constexpr USHORT VN_SETFOCUS = 127;
inline constexpr USHORT VN_KILLFOCUS = 128;
inline constexpr USHORT VN_HELP = 129;

// Control data: the shape.
struct VSCDATA {
  ULONG cbSize;  // 8
  USHORT usRowCount;
  USHORT usColumnCount;
};
using PVSCDATA = VSCDATA*;

struct VSDRAGINFO {
  PDRAGINFO pDragInfo;
  USHORT usRow;
  USHORT usColumn;
};
using PVSDRAGINFO = VSDRAGINFO*;

struct VSDRAGINIT {
  HWND hwnd;
  LONG x;   // the pointer on the desktop
  LONG y;
  LONG cx;  // the pointer's offset from the item's lower-left corner
  LONG cy;
  USHORT usRow;
  USHORT usColumn;
};
using PVSDRAGINIT = VSDRAGINIT*;

// VM_QUERYITEM of a text item: the text is copied into the buffer (cut to
// fit, always terminated); the answer is its length.
struct VSTEXT {
  PSZ pszItemText;
  ULONG ulBufLen;
};
using PVSTEXT = VSTEXT*;

namespace gui {

// For the drag engine: the item of value set `vs` under a desktop point
// (false when none or `vs` is no value set).
bool ValueSetItemAtPoint(HWND vs, POINTL desktop, USHORT* row, USHORT* column);
// Shows or removes target emphasis on an item.
bool SetValueSetTargetEmphasis(HWND vs, USHORT row, USHORT column, bool on);

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_VALUE_SET_H_
