// Keyboard and mouse input: routing events to windows as messages, the
// capture, the pointer and the key states.
#include "platform/gui/core/input.h"

#include <cstdlib>
#include <mutex>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/focus_internal.h"
#include "platform/gui/core/input_internal.h"
#include "platform/gui/core/hooks.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/messages.h"
#include "platform/gui/core/pointer_position.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {
namespace {

// Movement (pixels) that turns a held button into a drag.
constexpr LONG kDragThreshold = 4;

struct InputState {
  std::mutex mu;
  HWND capture = 0;
  HPOINTER shape = 0;
  uint8_t keys[256] = {};  // bit 0x80 down, 0x01 toggled
  // Button gesture tracking.
  int pressed_button = 0;
  POINTL press_pos{0, 0};
  HWND press_window = 0;
  bool moved_since_press = false;
  bool drag_started = false;
  // The surface that held the pointer when a capture gave up a press: the
  // screen gives it that press's moves and release too, wherever the
  // pointer is, so they are routed by the desktop's windows alone.
  HWND grabbing_surface = 0;
  int last_click_button = 0;
  int64_t last_click_time = -1000000;
  POINTL last_click_pos{0, 0};
};

InputState& State() {
  static InputState* s = new InputState;
  return *s;
}

USHORT Flags(bool shift, bool ctrl, bool alt) {
  return static_cast<USHORT>((shift ? KC_SHIFT : 0) | (ctrl ? KC_CTRL : 0) | (alt ? KC_ALT : 0));
}

// The window under a desktop point, searching the given surface first.
HWND WindowUnder(POINTL pos, HWND surface) {
  TreeGuard g;
  if (surface) {
    WindowPtr s = FindWindowLocked(surface);
    if (s && (s->style & WS_VISIBLE)) {
      POINTL p{pos.x - s->x, pos.y - s->y};
      if (p.x >= 0 && p.y >= 0 && p.x < s->cx && p.y < s->cy) {
        HWND h = WinWindowFromPoint(s->hwnd, &p, TRUE);
        return h ? h : s->hwnd;
      }
    }
  }
  return WinWindowFromPoint(DesktopHandle(), &pos, TRUE);
}

POINTL ToWindow(HWND hwnd, POINTL desk) {
  TreeGuard g;
  const POINTL o = DesktopOriginLocked(hwnd);
  return POINTL{desk.x - o.x, desk.y - o.y};
}

MPARAM PosParam(POINTL p) { return MPFROM2SHORT(static_cast<USHORT>(p.x), static_cast<USHORT>(p.y)); }

void PostMouse(HWND hwnd, ULONG msg, POINTL desk, USHORT kc) {
  WinPostMsg(hwnd, msg, PosParam(ToWindow(hwnd, desk)), MPFROM2SHORT(static_cast<USHORT>(HT_NORMAL), kc));
}

void PostGesture(HWND hwnd, ULONG msg, POINTL desk) {
  WinPostMsg(hwnd, msg, PosParam(ToWindow(hwnd, desk)), MPFROMSHORT(TRUE));
}

bool IsDisabled(HWND hwnd) {
  // A window counts as disabled when it or any of its parents is.
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  while (w && w->hwnd != DesktopHandle()) {
    if (w->style & WS_DISABLED) return true;
    w = FindWindowLocked(w->parent);
  }
  return false;
}

}  // namespace

HWND KeyboardTarget() {
  HWND target = KeyboardGrabWindow();
  if (!target) target = WinQueryFocus(HWND_DESKTOP);
  if (!target) target = WinQueryActiveWindow(HWND_DESKTOP);
  return target;
}

void ReleaseCaptureInDyingTree(HWND root) {
  if (!FindWindow(root)) return;
  if (WinQueryCapture(HWND_DESKTOP) && WinIsChild(WinQueryCapture(HWND_DESKTOP), root)) {
    WinSetCapture(HWND_DESKTOP, 0);
  }
  if (WinQueryCapture(HWND_DESKTOP) == root) WinSetCapture(HWND_DESKTOP, 0);
}

HWND CaptureWindow() {
  InputState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  return s.capture;
}

void ForgetCaptureIfDead() {
  InputState& s = State();
  HWND c;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    c = s.capture;
  }
  if (c && !FindWindow(c)) {
    std::lock_guard<std::mutex> lk(s.mu);
    if (s.capture == c) s.capture = 0;
  }
}

void InjectKey(const KeyEvent& e) {
  InputState& s = State();
  USHORT fs = Flags(e.shift, e.ctrl, e.alt) | KC_SCANCODE;
  if (e.vk) fs |= KC_VIRTUALKEY;
  if (e.ch) fs |= KC_CHAR;
  if (!e.down) fs |= KC_KEYUP;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    if (e.vk) {
      uint8_t& k = s.keys[e.vk & 0xFF];
      if (e.down) {
        if (k & 0x80) fs |= KC_PREVDOWN;
        if (!(k & 0x80)) k ^= 0x01;  // toggles on each press
        k |= 0x80;
      } else {
        k &= ~0x80;
      }
    }
  }
  // A menu in menu mode has the keyboard. The target is looked up again
  // when the key is taken from the queue, since keys typed ahead must reach
  // the window that has the keyboard by then.
  HWND target = KeyboardTarget();
  if (!target && e.surface && e.down && WinIsWindow(0, e.surface)) {
    // The screen gave a key to one of our surfaces while none is active
    // (the screen's focus went away and came back without telling, as it
    // does without a window manager): the surface is the active one now.
    ActivateFromBackend(e.surface, true);
    target = KeyboardTarget();
  }
  if (!target) return;
  const ULONG mp1 = fs | (1u << 16) | (static_cast<ULONG>(e.scancode) << 24);
  const ULONG mp2 = static_cast<ULONG>(e.ch) | (static_cast<ULONG>(e.vk) << 16);
  PostKeyMessage(target, WM_CHAR, MPFROMLONG(mp1), MPFROMLONG(mp2));
  if (e.down && e.vk == VK_F10 && e.shift && !e.ctrl && !e.alt) {
    PostKeyMessage(target, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROMSHORT(FALSE));
  }
}

void InjectMouse(const MouseEvent& e) {
  InputState& s = State();
  RecordPointerPosition(e.pos);
  HWND capture = CaptureWindow();
  // The holder of the capture may give it up for this press (a menu left
  // open from the keyboard): the press then goes where it points.
  if (e.action == MouseAction::kPress) {
    const bool givenUp = capture && CaptureGivesUpPress(capture, e.pos);
    if (givenUp) {
      if (CaptureWindow() == capture) WinSetCapture(HWND_DESKTOP, 0);
      capture = 0;
    }
    std::lock_guard<std::mutex> lk(s.mu);
    s.grabbing_surface = givenUp ? e.surface : 0;
  }
  // The surface the event came through lies under the pointer, except the
  // one that held the pointer for the capture when it was given up: the
  // screen gave it that press wherever it was, and gives it the moves and
  // the release that follow.
  HWND surface = e.surface;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    if (s.grabbing_surface && e.surface == s.grabbing_surface) surface = 0;
  }
  HWND target = capture ? capture : WindowUnder(e.pos, surface);
  const USHORT kc = Flags(e.shift, e.ctrl, e.alt);
  if (target && !capture && IsDisabled(target)) {
    if (e.action == MouseAction::kPress) GetBackend().Beep(0);
    target = 0;
  }
  // A move or a release where no window takes it (off every window, or
  // over a disabled one) still goes on with the gesture of the button
  // held: the drag started in a window begins, or ends, there.
  if (!target && e.action == MouseAction::kPress) return;
  switch (e.action) {
    case MouseAction::kMove: {
      if (target) PostMouse(target, WM_MOUSEMOVE, e.pos, kc);
      HWND drag_window = 0;
      int button = 0;
      bool start_motion = false;
      {
        std::lock_guard<std::mutex> lk(s.mu);
        if (s.pressed_button && !s.moved_since_press &&
            (std::abs(e.pos.x - s.press_pos.x) > kDragThreshold ||
             std::abs(e.pos.y - s.press_pos.y) > kDragThreshold)) {
          s.moved_since_press = true;
          start_motion = true;
          button = s.pressed_button;
          drag_window = s.press_window;
        }
      }
      if (start_motion && WinIsWindow(0, drag_window)) {
        const ULONG motion = button == 1 ? WM_BUTTON1MOTIONSTART
                                         : (button == 2 ? WM_BUTTON2MOTIONSTART : WM_BUTTON3MOTIONSTART);
        POINTL at;
        {
          std::lock_guard<std::mutex> lk(s.mu);
          at = s.press_pos;
        }
        PostGesture(drag_window, motion, at);
        if (button == 2) PostGesture(drag_window, WM_BEGINDRAG, at);
      }
      return;
    }
    case MouseAction::kPress: {
      // A press activates the window's top-level window first.
      const HWND top = ActivatableTopLevel(target);
      if (top && WinQueryActiveWindow(HWND_DESKTOP) != top) WinSetActiveWindow(HWND_DESKTOP, top);
      bool dbl = false;
      {
        std::lock_guard<std::mutex> lk(s.mu);
        const int64_t now = MessageClockNow();
        dbl = s.last_click_button == e.button && now - s.last_click_time <= GetBackend().DoubleClickTime() &&
              std::abs(e.pos.x - s.last_click_pos.x) <= kDragThreshold &&
              std::abs(e.pos.y - s.last_click_pos.y) <= kDragThreshold;
        s.pressed_button = e.button;
        s.press_pos = e.pos;
        s.press_window = target;
        s.moved_since_press = false;
        if (dbl) {
          s.last_click_button = 0;
        } else {
          s.last_click_button = e.button;
          s.last_click_time = now;
          s.last_click_pos = e.pos;
        }
      }
      static const ULONG kDown[] = {WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
      static const ULONG kDbl[] = {WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK};
      if (e.button < 1 || e.button > 3) return;
      PostMouse(target, dbl ? kDbl[e.button - 1] : kDown[e.button - 1], e.pos, kc);
      return;
    }
    case MouseAction::kRelease: {
      if (e.button < 1 || e.button > 3) return;
      static const ULONG kUp[] = {WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
      static const ULONG kClick[] = {WM_BUTTON1CLICK, WM_BUTTON2CLICK, WM_BUTTON3CLICK};
      static const ULONG kMotionEnd[] = {WM_BUTTON1MOTIONEND, WM_BUTTON2MOTIONEND, WM_BUTTON3MOTIONEND};
      if (target) PostMouse(target, kUp[e.button - 1], e.pos, kc);
      bool click = false, motion_end = false;
      HWND press_window = 0;
      {
        std::lock_guard<std::mutex> lk(s.mu);
        if (s.pressed_button == e.button) {
          click = !s.moved_since_press;
          motion_end = s.moved_since_press;
          press_window = s.press_window;
          s.pressed_button = 0;
          s.grabbing_surface = 0;
        }
      }
      if (click && target && press_window == target) {
        PostGesture(target, kClick[e.button - 1], e.pos);
        if (e.button == 2) PostGesture(target, WM_CONTEXTMENU, e.pos);
      } else if (motion_end && WinIsWindow(0, press_window)) {
        PostGesture(press_window, kMotionEnd[e.button - 1], e.pos);
      }
      return;
    }
  }
}

void InjectChar(UCHAR ch, bool ctrl, bool alt) {
  KeyEvent e;
  e.ch = ch;
  e.ctrl = ctrl;
  e.alt = alt;
  e.shift = ch >= 'A' && ch <= 'Z';
  switch (ch) {
    case '\r':
      e.vk = VK_NEWLINE;
      break;
    case '\b':
      e.vk = VK_BACKSPACE;
      break;
    case '\t':
      e.vk = VK_TAB;
      break;
    case 0x1B:
      e.vk = VK_ESC;
      break;
    case ' ':
      e.vk = VK_SPACE;
      break;
    default:
      break;
  }
  InjectKey(e);
  e.down = false;
  InjectKey(e);
}

void InjectVirtualKey(USHORT vk, bool shift, bool ctrl, bool alt) {
  KeyEvent e;
  e.vk = vk;
  e.shift = shift;
  e.ctrl = ctrl;
  e.alt = alt;
  switch (vk) {
    case VK_NEWLINE:
    case VK_ENTER:
      e.ch = '\r';
      break;
    case VK_BACKSPACE:
      e.ch = '\b';
      break;
    case VK_TAB:
      e.ch = '\t';
      break;
    case VK_ESC:
      e.ch = 0x1B;
      break;
    case VK_SPACE:
      e.ch = ' ';
      break;
    default:
      break;
  }
  if (ctrl || alt) e.ch = vk == VK_SPACE ? ' ' : e.ch;
  InjectKey(e);
  e.down = false;
  InjectKey(e);
}

void InjectClick(POINTL pos, int button) {
  MouseEvent e;
  e.pos = pos;
  e.action = MouseAction::kMove;
  InjectMouse(e);
  e.button = button;
  e.action = MouseAction::kPress;
  InjectMouse(e);
  e.action = MouseAction::kRelease;
  InjectMouse(e);
}

}  // namespace gui

BOOL WinSetCapture(HWND, HWND hwnd) {
  if (hwnd && !gui::FindWindow(hwnd)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  gui::InputState& s = gui::State();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.capture = hwnd == HWND_DESKTOP ? 0 : hwnd;
  }
  if (gui::IsBackendThread()) gui::GetBackend().SetCapture(hwnd == HWND_DESKTOP ? 0 : hwnd);
  return TRUE;
}

HWND WinQueryCapture(HWND) { return gui::CaptureWindow(); }

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
  if (!pptl) return FALSE;
  gui::QueryPointerPosition(pptl);
  return TRUE;
}

BOOL WinSetPointerPos(HWND, LONG x, LONG y) {
  gui::RecordPointerPosition(POINTL{x, y});
  if (gui::IsBackendThread()) gui::GetBackend().SetPointerPosition(POINTL{x, y});
  return TRUE;
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
  gui::InputState& s = gui::State();
  bool changed;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    changed = s.shape != hptr;
    s.shape = hptr;
  }
  if (changed && gui::IsBackendThread()) gui::GetBackend().SetPointerShape(hptr);
  return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
  gui::InputState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  return s.shape;
}

LONG WinGetKeyState(HWND, LONG vkey) {
  gui::InputState& s = gui::State();
  std::lock_guard<std::mutex> lk(s.mu);
  const uint8_t k = s.keys[vkey & 0xFF];
  return (k & 0x80 ? 0x8000 : 0) | (k & 0x01);
}

LONG WinGetPhysKeyState(HWND hwnd, LONG sc) { return WinGetKeyState(hwnd, sc); }
