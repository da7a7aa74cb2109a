// The two root windows, made once per process by WinInitialize, and the
// registration of the layer's own window classes (the platform's public
// classes), which the libraries that implement them make.
#ifndef PLATFORM_GUI_CORE_SYSTEM_CLASSES_H_
#define PLATFORM_GUI_CORE_SYSTEM_CLASSES_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

// The desktop (parent of the top-level windows, sized to the screen) and the
// object window (parent of windows that never show).
void CreateRootWindows();
// Follows the backend's screen size.
void UpdateDesktopSize();
// Registers one of the layer's own classes (takes the tree lock). The
// library that implements a class registers it from its class registrar
// (hooks.h), which WinInitialize runs after the root windows exist.
void RegisterSystemClass(const char* name, PFNWP proc, ULONG style, ULONG words);

// Every control keeps QWL_USER (4 bytes at offset 0) for its creator, as on
// the original platform: programs store their own value there after
// subclassing a button, static or container.
inline constexpr ULONG kControlWindowWords = 4;

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_SYSTEM_CLASSES_H_
