// Shell services: system values, the task list (switch entries) and the
// task's title and default position.
//
// System values come from the screen (the backend) and from the layer's own
// frame style, so programs that lay out with them match what they see.
// The task title is what the shell would show for the program: the text of
// $ZORVEL_TASK_TITLE when a launcher sets it, otherwise the program file's
// name in upper case with ".EXE" (as the platform shows a program started
// by its file name).
#ifndef PLATFORM_GUI_SHELL_H_
#define PLATFORM_GUI_SHELL_H_

#include "platform/gui/pm_types.h"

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

LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
BOOL WinSetSysValue(HWND hwndDesktop, LONG iSysValue, LONG lValue);

inline constexpr ULONG MAXNAMEL = 60;
inline constexpr ULONG SWL_INVISIBLE = 0x01;
inline constexpr ULONG SWL_GRAYED = 0x02;
inline constexpr ULONG SWL_VISIBLE = 0x04;
inline constexpr ULONG SWL_NOTJUMPABLE = 0x01;
inline constexpr ULONG SWL_JUMPABLE = 0x02;

using PID = ULONG;
using HPROGRAM = LHANDLE;

struct SWCNTRL {
  HWND hwnd;
  HWND hwndIcon;
  HPROGRAM hprog;
  PID idProcess;
  ULONG idSession;
  ULONG uchVisibility;
  ULONG fbJump;
  CHAR szSwtitle[MAXNAMEL + 4];
  ULONG bProgType;
};
using PSWCNTRL = SWCNTRL*;

// Task-list entries; the title is cut to MAXNAMEL characters.
HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl);
ULONG WinChangeSwitchEntry(HSWITCH hswitch, const SWCNTRL* pswctl);  // 0 on success
ULONG WinRemoveSwitchEntry(HSWITCH hswitch);
HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid);
ULONG WinQuerySwitchEntry(HSWITCH hswitch, PSWCNTRL pswctl);
// The task's title (see above); 0 on success.
ULONG WinQueryTaskTitle(ULONG idSession, PSZ pszTitle, ULONG cbTitle);
// The shell's position for a new main window.
BOOL WinQueryTaskSizePos(HAB hab, ULONG idSession, PSWP pswp);

namespace gui {

// Every task-list entry of the process, for tests and the demonstration.
int SwitchEntryCount();

}  // namespace gui

#endif  // PLATFORM_GUI_SHELL_H_
