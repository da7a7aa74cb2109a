// Static controls (WC_STATIC): texts with their alignment, group boxes,
// rectangles and frames, and icons.
//
// The text of SS_TEXT is drawn with the DT_* alignment bits of the style
// (DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM, DT_WORDBREAK, DT_MNEMONIC,
// DT_HALFTONE: the bits 0x7F80). An SS_ICON shows the pointer named by its
// text "#<id>" from the program's resources, or the handle set with
// SM_SETHANDLE.
#ifndef PLATFORM_GUI_CONTROLS_STATIC_CONTROL_H_
#define PLATFORM_GUI_CONTROLS_STATIC_CONTROL_H_

#include <string>

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_HALFTONERECT = 0x0006;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_HALFTONEFRAME = 0x0009;
inline constexpr ULONG SS_BKGNDFRAME = 0x000A;
inline constexpr ULONG SS_SYSICON = 0x000B;
inline constexpr ULONG SS_AUTOSIZE = 0x0040;

inline constexpr ULONG SM_SETHANDLE = 0x0100;    // mp1 the pointer; answer: the previous one
inline constexpr ULONG SM_QUERYHANDLE = 0x0101;

namespace gui {

// The lines a word-broken static text (DT_WORDBREAK) of `text` takes when
// it is `width` pels wide, in the font of `measure`, as the control breaks
// them when it paints (a line end always breaks); at least 1. A window
// made to show the text whole is that many text heights tall.
LONG StaticTextLines(HWND measure, const std::string& text, LONG width);

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_STATIC_CONTROL_H_
