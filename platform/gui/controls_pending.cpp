// Temporary: classes whose procedures are still being written.
#include "platform/gui/system_classes.h"
#include "platform/gui/window.h"

namespace gui {
// Forwards its four arguments unchanged to WinDefWindowProc and returns that answer, as do the
// three below, so windows of these classes get default handling only and keep no state here.
MRESULT EntryFieldWindowProc(HWND h, ULONG m, MPARAM a, MPARAM b) { return WinDefWindowProc(h, m, a, b); }
MRESULT MleWindowProc(HWND h, ULONG m, MPARAM a, MPARAM b) { return WinDefWindowProc(h, m, a, b); }
MRESULT ListBoxWindowProc(HWND h, ULONG m, MPARAM a, MPARAM b) { return WinDefWindowProc(h, m, a, b); }
MRESULT ScrollBarWindowProc(HWND h, ULONG m, MPARAM a, MPARAM b) { return WinDefWindowProc(h, m, a, b); }
}  // namespace gui
