// Qt key events as the platform's keys: virtual keys, code page 437
// characters and modifiers. Ctrl or Alt with a letter gives the letter
// itself (Qt gives a control character for Ctrl), as the platform does.
#ifndef PLATFORM_GUI_QT_BACKEND_KEYS_H_
#define PLATFORM_GUI_QT_BACKEND_KEYS_H_

#include "platform/gui/core/backend_events.h"

class QKeyEvent;

namespace gui::qt {

// False for keys the layer has no use for (dead keys, media keys).
bool KeyEventFromQt(const QKeyEvent* e, bool down, gui::KeyEvent* out);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_BACKEND_KEYS_H_
