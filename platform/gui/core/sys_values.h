// System values: their ids, and the values a program set with
// WinSetSysValue, which win over what the shell answers from the screen
// (services/shell.h). The core keeps the set values because its own alarm
// (alarm.h) follows SV_ALARM.
#ifndef PLATFORM_GUI_CORE_SYS_VALUES_H_
#define PLATFORM_GUI_CORE_SYS_VALUES_H_

#include "platform/gui/core/pm_types.h"

inline constexpr LONG SV_SWAPBUTTON = 0;
inline constexpr LONG SV_DBLCLKTIME = 1;
inline constexpr LONG SV_CXDBLCLK = 2;
inline constexpr LONG SV_CYDBLCLK = 3;
inline constexpr LONG SV_CXSIZEBORDER = 4;
inline constexpr LONG SV_CYSIZEBORDER = 5;
inline constexpr LONG SV_ALARM = 6;
inline constexpr LONG SV_CURSORRATE = 9;
inline constexpr LONG SV_FIRSTSCROLLRATE = 10;
inline constexpr LONG SV_SCROLLRATE = 11;
inline constexpr LONG SV_NUMBEREDLISTS = 12;
inline constexpr LONG SV_WARNINGFREQ = 13;
inline constexpr LONG SV_NOTEFREQ = 14;
inline constexpr LONG SV_ERRORFREQ = 15;
inline constexpr LONG SV_WARNINGDURATION = 16;
inline constexpr LONG SV_NOTEDURATION = 17;
inline constexpr LONG SV_ERRORDURATION = 18;
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXVSCROLL = 22;
inline constexpr LONG SV_CYHSCROLL = 23;
inline constexpr LONG SV_CYVSCROLLARROW = 24;
inline constexpr LONG SV_CXHSCROLLARROW = 25;
inline constexpr LONG SV_CXBORDER = 26;
inline constexpr LONG SV_CYBORDER = 27;
inline constexpr LONG SV_CXDLGFRAME = 28;
inline constexpr LONG SV_CYDLGFRAME = 29;
inline constexpr LONG SV_CYTITLEBAR = 30;
inline constexpr LONG SV_CYVSLIDER = 31;
inline constexpr LONG SV_CXHSLIDER = 32;
inline constexpr LONG SV_CXMINMAXBUTTON = 33;
inline constexpr LONG SV_CYMINMAXBUTTON = 34;
inline constexpr LONG SV_CYMENU = 35;
inline constexpr LONG SV_CXFULLSCREEN = 36;
inline constexpr LONG SV_CYFULLSCREEN = 37;
inline constexpr LONG SV_CXICON = 38;
inline constexpr LONG SV_CYICON = 39;
inline constexpr LONG SV_CXPOINTER = 40;
inline constexpr LONG SV_CYPOINTER = 41;
inline constexpr LONG SV_DEBUG = 42;
inline constexpr LONG SV_CMOUSEBUTTONS = 43;
inline constexpr LONG SV_CPOINTERBUTTONS = 43;
inline constexpr LONG SV_POINTERLEVEL = 44;
inline constexpr LONG SV_CURSORLEVEL = 45;
inline constexpr LONG SV_TRACKRECTLEVEL = 46;
inline constexpr LONG SV_CTIMERS = 47;
inline constexpr LONG SV_MOUSEPRESENT = 48;
inline constexpr LONG SV_CXBYTEALIGN = 49;
inline constexpr LONG SV_CYBYTEALIGN = 50;

namespace gui {

// Records a value set by the program (any thread).
void SetSysValueOverride(LONG id, LONG value);
// The value the program set for `id`; false when it set none.
bool QuerySysValueOverride(LONG id, LONG* value);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_SYS_VALUES_H_
