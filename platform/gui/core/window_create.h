// Window creation with a hook that runs between the record's birth and
// WM_CREATE (dialog templates and menus set presentation parameters and
// class state there).
#ifndef PLATFORM_GUI_CORE_WINDOW_CREATE_H_
#define PLATFORM_GUI_CORE_WINDOW_CREATE_H_

#include <functional>

#include "platform/gui/core/pm_types.h"

namespace gui {

HWND CreateWindowWithHook(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                          LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                          PVOID pPresParams, const std::function<void(HWND)>& before_create);

// Runs `fn` on the thread that owns `hwnd` and waits for it (at once when
// that is the calling thread). False when the window does not exist.
bool CallOnWindowThread(HWND hwnd, const std::function<void()>& fn);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_WINDOW_CREATE_H_
