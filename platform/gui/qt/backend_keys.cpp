/*
 * Turns a Qt key event into the layer's KeyEvent. The key is first looked up as a virtual key,
 * which also decides its character; only keys without one go on to the letter, digit and text
 * rules. A key that yields neither is refused, and the caller then drops the event.
 */
#include "platform/gui/qt/backend_keys.h"

#include <QKeyEvent>

#include "platform/gui/core/input.h"
#include "platform/gui/qt/codepage_qt.h"

namespace gui::qt {
namespace {

// Returns 0 for a key without a virtual key, which sends KeyEventFromQt on to the character rules.
// Function keys are mapped by offset, so F5 is VK_F1 + 4; those beyond F12 give 0.
USHORT VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Backspace: return VK_BACKSPACE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backtab: return VK_BACKTAB;
    case Qt::Key_Return: return VK_NEWLINE;
    case Qt::Key_Enter: return VK_ENTER;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CTRL;
    case Qt::Key_Alt: return VK_ALT;
    case Qt::Key_AltGr: return VK_ALTGRAF;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPSLOCK;
    case Qt::Key_Escape: return VK_ESC;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PAGEUP;
    case Qt::Key_PageDown: return VK_PAGEDOWN;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_PRINTSCRN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_ScrollLock: return VK_SCRLLOCK;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_SysReq: return VK_SYSRQ;
    case Qt::Key_Clear: return VK_CLEAR;
    default:
      if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
      return 0;
  }
}

// The character that accompanies a virtual key, so that Tab or Enter also reaches code that looks
// at characters. Keys such as the arrows give 0.
UCHAR ControlChar(USHORT vk) {
  switch (vk) {
    case VK_BACKSPACE: return '\b';
    case VK_TAB:
    case VK_BACKTAB: return '\t';
    case VK_NEWLINE:
    case VK_ENTER: return '\r';
    case VK_ESC: return 0x1B;
    case VK_SPACE: return ' ';
    default: return 0;
  }
}

}  // namespace

// Writes to out only on success. The surface is not filled in here: the caller must set it before
// injecting the event.
bool KeyEventFromQt(const QKeyEvent* e, bool down, gui::KeyEvent* out) {
  gui::KeyEvent k;
  k.down = down;
  k.autorepeat = e->isAutoRepeat();
  k.shift = e->modifiers() & Qt::ShiftModifier;
  k.ctrl = e->modifiers() & Qt::ControlModifier;
  k.alt = e->modifiers() & Qt::AltModifier;
  k.scancode = static_cast<UCHAR>(e->nativeScanCode());
  const int key = e->key();
  k.vk = VirtualKey(key);
  if (k.vk) {
    k.ch = ControlChar(k.vk);
  } else if ((k.ctrl || k.alt) && key >= Qt::Key_A && key <= Qt::Key_Z) {
    // The letter itself: lower case unless Shift is held.
    k.ch = static_cast<UCHAR>((k.shift ? 'A' : 'a') + (key - Qt::Key_A));
  } else if ((k.ctrl || k.alt) && key >= Qt::Key_0 && key <= Qt::Key_9) {
    k.ch = static_cast<UCHAR>('0' + (key - Qt::Key_0));
  } else {
    const QString text = e->text();
    // An empty text or a control character is not a character to type.
    if (text.isEmpty() || text.at(0).unicode() < 0x20) return false;
    // Only the first UTF-16 unit is converted, as the event has room for one code page byte.
    const std::string cp = ToCp437(text.left(1));
    if (cp.empty()) return false;
    k.ch = static_cast<UCHAR>(cp[0]);
  }
  *out = k;
  return true;
}

}  // namespace gui::qt
