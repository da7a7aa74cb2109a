// The platform's colour values: the fixed colour indexes, the system
// colours, and the options of logical colour tables. Presentation
// parameters and drawing both resolve colours through colour_table.h.
#ifndef PLATFORM_GUI_CORE_COLOURS_H_
#define PLATFORM_GUI_CORE_COLOURS_H_

#include "platform/gui/core/pm_types.h"

// Colour indexes.
inline constexpr LONG CLR_ERROR = -255;
// ColourTable::Resolve has no case for this value or CLR_TRUE and refuses both as colours.
inline constexpr LONG CLR_FALSE = -5;
inline constexpr LONG CLR_TRUE = -6;
// Stands for whatever RGB the caller hands to Resolve as its default, so it has no value of its
// own.
inline constexpr LONG CLR_DEFAULT = -3;
// White and CLR_BLACK resolve to fixed RGB values and do not change when a colour table is loaded.
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
// From here to CLR_PALEGRAY the values are positions in the table, and kFixed lists its colours in
// this order. A loaded table can give them other colours, so CLR_RED need not be red after a load.
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
// Black in the default table, while CLR_BACKGROUND is white there.
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;

// System colours (WinQuerySysColor and colour values of drawing calls).
inline constexpr LONG SYSCLR_SHADOWHILITEBGND = -50;
inline constexpr LONG SYSCLR_SHADOWHILITEFGND = -49;
inline constexpr LONG SYSCLR_SHADOWTEXT = -48;
inline constexpr LONG SYSCLR_ENTRYFIELD = -47;
inline constexpr LONG SYSCLR_MENUDISABLEDTEXT = -46;
inline constexpr LONG SYSCLR_MENUHILITE = -45;
inline constexpr LONG SYSCLR_MENUHILITEBGND = -44;
inline constexpr LONG SYSCLR_PAGEBACKGROUND = -43;
inline constexpr LONG SYSCLR_FIELDBACKGROUND = -42;
inline constexpr LONG SYSCLR_BUTTONLIGHT = -41;
inline constexpr LONG SYSCLR_BUTTONMIDDLE = -40;
inline constexpr LONG SYSCLR_BUTTONDARK = -39;
inline constexpr LONG SYSCLR_BUTTONDEFAULT = -38;
inline constexpr LONG SYSCLR_TITLEBOTTOM = -37;
inline constexpr LONG SYSCLR_SHADOW = -36;
inline constexpr LONG SYSCLR_ICONTEXT = -35;
inline constexpr LONG SYSCLR_DIALOGBACKGROUND = -34;
inline constexpr LONG SYSCLR_HILITEFOREGROUND = -33;
inline constexpr LONG SYSCLR_HILITEBACKGROUND = -32;
inline constexpr LONG SYSCLR_INACTIVETITLETEXTBGND = -31;
inline constexpr LONG SYSCLR_ACTIVETITLETEXTBGND = -30;
inline constexpr LONG SYSCLR_INACTIVETITLETEXT = -29;
inline constexpr LONG SYSCLR_ACTIVETITLETEXT = -28;
inline constexpr LONG SYSCLR_OUTPUTTEXT = -27;
inline constexpr LONG SYSCLR_WINDOWSTATICTEXT = -26;
inline constexpr LONG SYSCLR_SCROLLBAR = -25;
// Not the same as CLR_BACKGROUND: this is a system colour that starts as 0xCCCCCC, whereas index 0
// is looked up in the table.
inline constexpr LONG SYSCLR_BACKGROUND = -24;
inline constexpr LONG SYSCLR_ACTIVETITLE = -23;
inline constexpr LONG SYSCLR_INACTIVETITLE = -22;
inline constexpr LONG SYSCLR_MENU = -21;
inline constexpr LONG SYSCLR_WINDOW = -20;
inline constexpr LONG SYSCLR_WINDOWFRAME = -19;
inline constexpr LONG SYSCLR_MENUTEXT = -18;
inline constexpr LONG SYSCLR_WINDOWTEXT = -17;
inline constexpr LONG SYSCLR_TITLETEXT = -16;
inline constexpr LONG SYSCLR_ACTIVEBORDER = -15;
inline constexpr LONG SYSCLR_INACTIVEBORDER = -14;
inline constexpr LONG SYSCLR_APPWORKSPACE = -13;
inline constexpr LONG SYSCLR_HELPBACKGROUND = -12;
inline constexpr LONG SYSCLR_HELPTEXT = -11;
// The system colour nearest zero, and the origin for their storage: position = -10 - value. The
// values must run down to -50 without a gap, in the order of the initial array.
inline constexpr LONG SYSCLR_HELPHILITE = -10;
// Sets both the array size and the accepted range. If it is raised without adding initial values,
// the new colours start as black.
inline constexpr LONG SYSCLR_CSYSCOLORS = 41;

// Logical colour tables.
inline constexpr ULONG LCOL_RESET = 0x0001;
// Accepted and remembered by ColourTable::Load, but without effect on how colours resolve there;
// the same holds for LCOL_PURECOLOR.
inline constexpr ULONG LCOL_REALIZABLE = 0x0002;
inline constexpr ULONG LCOL_PURECOLOR = 0x0004;
inline constexpr LONG LCOLF_DEFAULT = 0;
// The values are pairs of index and RGB, so two entries are passed with a count of 4.
inline constexpr LONG LCOLF_INDRGB = 1;
// The values are plain RGB for start, start + 1 and so on.
inline constexpr LONG LCOLF_CONSECRGB = 2;
// Non-negative colour values are then RGB themselves, and the table's entries are not consulted.
inline constexpr LONG LCOLF_RGB = 3;
inline constexpr LONG QCD_LCT_FORMAT = 0;
inline constexpr LONG QCD_LCT_LOINDEX = 1;
inline constexpr LONG QCD_LCT_HIINDEX = 2;
inline constexpr LONG QCD_LCT_OPTIONS = 3;
// The highest index a logical colour table can hold.
inline constexpr LONG LCT_MAX_INDEX = 255;

namespace gui {

// The system colours' RGB values; the backend sets them from the desktop's
// style when it starts. `index` is SYSCLR_*.
void SetSystemColor(LONG index, ULONG rgb);
// An index outside the system colours gives 0, which cannot be told apart from a colour that is
// black.
ULONG SystemColorRgb(LONG index);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_COLOURS_H_
