// The control classes (button, static, entry field, multi-line editor,
// list box, scroll bar, container, value set): their window procedures, and
// InstallControls, which registers them with the core for WinInitialize.
#ifndef PLATFORM_GUI_CONTROLS_CONTROL_CLASSES_H_
#define PLATFORM_GUI_CONTROLS_CONTROL_CLASSES_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

MRESULT ButtonWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EntryFieldWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ListBoxWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ScrollBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ContainerWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ValueSetWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Registers the control classes' registrar with the core (idempotent).
void InstallControls();

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_CONTROL_CLASSES_H_
