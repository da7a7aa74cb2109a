// Shell services: system values, the task list (switch entries) and the
// task's title and default position.
//
// System values come from the screen (the backend) and from the layer's own
// frame style, so programs that lay out with them match what they see.
// The task title is what the shell would show for the program: the text of
// $ZORVEL_TASK_TITLE when a launcher sets it, otherwise the program file's
// name in upper case with ".EXE" (as the platform shows a program started
// by its file name).
#ifndef PLATFORM_GUI_SERVICES_SHELL_H_
#define PLATFORM_GUI_SERVICES_SHELL_H_

#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/sys_values.h"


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
// The shell's position for a new main window: five eighths of the screen,
// at the next of eight places stepping down and to the right, passing over
// places whose top-left corner a window of the layer on the screen (of any
// program) holds already.
BOOL WinQueryTaskSizePos(HAB hab, ULONG idSession, PSWP pswp);

namespace gui {

// Every task-list entry of the process, for tests and the demonstration.
int SwitchEntryCount();

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_SHELL_H_
