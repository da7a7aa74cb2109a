// Focus and activation.
#include "platform/gui/core/focus.h"

#include <algorithm>
#include <vector>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/hooks.h"
#include "platform/gui/core/focus_internal.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/stacking.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {
namespace {

// Process-wide state, guarded by the tree lock.
HWND g_focus = 0;
HWND g_active = 0;
// The top-level windows that were active, the most recent last (each once):
// a window that hides hands the activation back along it.
std::vector<HWND> g_recent;
constexpr size_t kRecentKept = 32;

void NoteActiveLocked(HWND top) {
  if (!top) return;
  g_recent.erase(std::remove(g_recent.begin(), g_recent.end(), top), g_recent.end());
  if (g_recent.size() >= kRecentKept) g_recent.erase(g_recent.begin());
  g_recent.push_back(top);
}
// Set while the backend reports an activation, so the core does not ask
// the window manager to activate what it just activated.
thread_local bool t_from_backend = false;

struct FocusChange {
  HWND old_focus;
  HWND new_focus;
  HWND old_top;
  HWND new_top;
};

thread_local std::vector<FocusChange> t_changes;

bool IsTopLevelLocked(const Window& w) { return w.parent == DesktopHandle(); }

void WriteFocusSaveLocked(Window& frame, HWND focus) {
  frame.focus_save = focus;
  if (frame.cls && frame.cls->name == "#1" && frame.words.size() >= static_cast<size_t>(QWL_HWNDFOCUSSAVE + 4)) {
    for (int i = 0; i < 4; ++i) frame.words[QWL_HWNDFOCUSSAVE + i] = static_cast<uint8_t>(focus >> (8 * i));
  }
}

}  // namespace

HWND ActivatableTopLevel(HWND hwnd) {
  TreeGuard g;
  return TopLevelOfLocked(hwnd);
}

// The default processing of WM_FOCUSCHANGE at a top-level window (called by
// WinDefWindowProc).
MRESULT FocusChangeAtTop(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  if (t_changes.empty()) return nullptr;
  const FocusChange c = t_changes.back();
  const bool gaining = SHORT1FROMMP(mp2) != 0;
  (void)hwnd;
  (void)mp1;
  if (!gaining) {
    if (c.old_focus && WinIsWindow(0, c.old_focus)) {
      WinSendMsg(c.old_focus, WM_SETFOCUS, MPFROMHWND(c.new_focus), MPFROMSHORT(FALSE));
    }
    if (c.old_top != c.new_top && c.old_top && WinIsWindow(0, c.old_top)) {
      WinSendMsg(c.old_top, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(c.old_top));
    }
  } else {
    if (c.old_top != c.new_top && c.new_top) {
      WinSendMsg(c.new_top, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(c.new_top));
    }
    if (c.new_focus && WinIsWindow(0, c.new_focus)) {
      WinSendMsg(c.new_focus, WM_SETFOCUS, MPFROMHWND(c.old_focus), MPFROMSHORT(TRUE));
    }
  }
  return nullptr;
}

bool SetActiveWindowInternal(HWND hwnd, bool from_backend);

// Asks the screen to make `top`'s surface the active one.
void ActivateSurfaceOf(HWND top) {
  bool surface = false;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(top);
    surface = w && w->has_surface;
  }
  if (surface) GetBackend().ActivateSurface(top);
}

// Activates the modal window `modal` in the place of a window it blocks.
// When the window manager activated the blocked window, the screen gets
// the modal window back as its active one even if the core never left it.
bool ActivateInsteadOfBlocked(HWND modal, bool from_backend) {
  const bool ok = SetActiveWindowInternal(modal, false);
  if (from_backend) {
    ActivateSurfaceOf(modal);
    RestackTopLevels();  // the manager raised the blocked window over it
  }
  return ok;
}

bool ChangeFocus(HWND new_focus, ULONG fl, bool from_backend) {
  FocusChange c{};
  HWND blocked_by = 0;
  {
    TreeGuard g;
    if (new_focus) {
      WindowPtr w = FindWindowLocked(new_focus);
      if (!w || w->destroying) {
        SetLastError(PMERR_INVALID_HWND);
        return false;
      }
      new_focus = w->hwnd == DesktopHandle() ? 0 : w->hwnd;
    }
    // A window that a modal window blocks keeps the focus it is given for
    // when the modal window ends; the modal window keeps the keyboard.
    if (new_focus) {
      const HWND top = TopLevelOfLocked(new_focus);
      blocked_by = BlockingModalLocked(top);
      if (blocked_by) {
        if (WindowPtr tw = FindWindowLocked(top)) WriteFocusSaveLocked(*tw, new_focus);
      }
    }
  }
  if (blocked_by) return ActivateInsteadOfBlocked(blocked_by, from_backend);
  {
    TreeGuard g;
    if (g_focus && !FindWindowLocked(g_focus)) g_focus = 0;
    if (g_active && !FindWindowLocked(g_active)) g_active = 0;
    c.old_focus = g_focus;
    c.new_focus = new_focus;
    c.old_top = g_active;
    c.new_top = new_focus ? TopLevelOfLocked(new_focus) : 0;
    if (c.old_focus == c.new_focus && c.old_top == c.new_top) return true;
    // The frame being left remembers where its focus was.
    if (c.old_top != c.new_top && c.old_top && c.old_focus && IsDescendantLocked(c.old_focus, c.old_top)) {
      if (WindowPtr ot = FindWindowLocked(c.old_top)) WriteFocusSaveLocked(*ot, c.old_focus);
    }
  }
  t_changes.push_back(c);
  if (c.old_focus && !(fl & FC_NOLOSEFOCUS)) {
    WinSendMsg(c.old_focus, WM_FOCUSCHANGE, MPFROMHWND(c.new_focus), MPFROM2SHORT(FALSE, static_cast<USHORT>(fl)));
  } else if (!c.old_focus && c.old_top && c.old_top != c.new_top) {
    WinSendMsg(c.old_top, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(c.old_top));
  }
  {
    TreeGuard g;
    g_focus = (c.new_focus && FindWindowLocked(c.new_focus)) ? c.new_focus : 0;
    g_active = (c.new_top && FindWindowLocked(c.new_top)) ? c.new_top : 0;
    NoteActiveLocked(g_active);
  }
  if (c.new_focus && !(fl & FC_NOSETFOCUS)) {
    WinSendMsg(c.new_focus, WM_FOCUSCHANGE, MPFROMHWND(c.old_focus), MPFROM2SHORT(TRUE, static_cast<USHORT>(fl)));
  }
  t_changes.pop_back();
  if (c.new_top && c.new_top != c.old_top) {
    // The screen's active surface follows (unless the screen reported the
    // change), and activation brings the window to the top of the z-order,
    // where the stacking rules keep the windows it owns above it.
    if (!from_backend) ActivateSurfaceOf(c.new_top);
    WinSetWindowPos(c.new_top, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
  }
  return true;
}

bool SetActiveWindowInternal(HWND hwnd, bool from_backend) {
  HWND target = 0;
  HWND blocked_by = 0;
  do {
    TreeGuard g;
    if (hwnd == 0 || ResolveHandle(hwnd) == DesktopHandle()) {
      target = 0;
    } else {
      WindowPtr w = FindWindowOrFlagError(hwnd);
      if (!w) return false;
      const HWND top = TopLevelOfLocked(w->hwnd);
      WindowPtr tw = FindWindowLocked(top);
      if (!tw) return false;
      blocked_by = BlockingModalLocked(top);
      if (blocked_by) break;
      if (g_active == top && g_focus && IsDescendantLocked(g_focus, top)) return true;
      target = top;
      if (tw->focus_save && IsDescendantLocked(tw->focus_save, top)) {
        WindowPtr fs = FindWindowLocked(tw->focus_save);
        if (fs && !fs->destroying) target = fs->hwnd;
      } else if (tw->cls && tw->cls->name == "#1") {
        // A frame gives the focus to its client when it has one.
        for (HWND c : tw->children) {
          WindowPtr cw = FindWindowLocked(c);
          if (cw && cw->id == FID_CLIENT) {
            target = c;
            break;
          }
        }
      }
    }
  } while (false);
  if (blocked_by) return ActivateInsteadOfBlocked(blocked_by, from_backend);
  return ChangeFocus(target, 0, from_backend);
}

void ActivateAnotherIfActive(HWND top) {
  HWND next = 0;
  {
    TreeGuard g;
    if (g_active != top) return;
    WindowPtr w = FindWindowLocked(top);
    auto usable = [&](const WindowPtr& c) {
      return c && c->hwnd != top && !c->destroying && (c->style & WS_VISIBLE) && !(c->style & WS_MINIMIZED) &&
             IsTopLevelLocked(*c) && !(c->owner && IsDescendantLocked(c->owner, top));
    };
    // The owner's window first, then the window active before (the one a
    // window without an owner, the help window, came from), then the
    // highest window in the z-order.
    if (w && w->owner) {
      WindowPtr o = FindWindowLocked(TopLevelOfLocked(w->owner));
      if (usable(o)) next = o->hwnd;
    }
    for (size_t i = g_recent.size(); !next && i-- > 0;) {
      WindowPtr r = FindWindowLocked(g_recent[i]);
      if (usable(r)) next = r->hwnd;
    }
    if (!next) {
      if (WindowPtr d = FindWindowLocked(DesktopHandle())) {
        for (HWND c : d->children) {
          WindowPtr cw = FindWindowLocked(c);
          if (usable(cw)) {
            next = c;
            break;
          }
        }
      }
    }
  }
  if (next) {
    SetActiveWindowInternal(next, false);
  } else {
    ChangeFocus(0, 0, false);
  }
}

void MoveFocusOutOfDyingTree(HWND root) {
  HWND parent = 0;
  bool focus_inside = false, active_is_root = false, top_level = false;
  {
    TreeGuard g;
    WindowPtr w = FindWindowLocked(root);
    if (!w) return;
    parent = w->parent;
    top_level = IsTopLevelLocked(*w);
    focus_inside = g_focus && IsDescendantLocked(g_focus, root);
    active_is_root = g_active == root;
  }
  if (top_level) {
    if (active_is_root || focus_inside) ActivateAnotherIfActive(root);
    TreeGuard g;
    if (g_focus && IsDescendantLocked(g_focus, root)) g_focus = 0;
    if (g_active == root) g_active = 0;
    return;
  }
  if (focus_inside) {
    bool parent_ok;
    {
      TreeGuard g;
      WindowPtr p = FindWindowLocked(parent);
      parent_ok = p && !p->destroying && p->hwnd != DesktopHandle() && p->hwnd != ObjectHandle();
    }
    ChangeFocus(parent_ok ? parent : 0, 0, false);
  }
}

void AfterWindowDestroyed(HWND) {
  TreeGuard g;
  if (g_focus && !FindWindowLocked(g_focus)) g_focus = 0;
  if (g_active && !FindWindowLocked(g_active)) g_active = 0;
  for (const WindowPtr& w : AllWindowsLocked()) {
    if (w->focus_save && !FindWindowLocked(w->focus_save)) w->focus_save = 0;
  }
  g_recent.erase(std::remove_if(g_recent.begin(), g_recent.end(), [](HWND h) { return !FindWindowLocked(h); }),
                 g_recent.end());
}

// The window manager (or the user through it) activated or deactivated one
// of our surfaces.
void ActivateFromBackend(HWND hwnd, bool active) {
  t_from_backend = true;
  if (active) {
    SetActiveWindowInternal(hwnd, true);
  } else {
    bool ours;
    {
      TreeGuard g;
      ours = g_active == hwnd;
    }
    if (ours) ChangeFocus(0, 0, true);
  }
  t_from_backend = false;
}

}  // namespace gui

BOOL WinSetFocus(HWND, HWND hwndSetFocus) { return gui::ChangeFocus(hwndSetFocus, 0, false) ? TRUE : FALSE; }

BOOL WinFocusChange(HWND, HWND hwndSetFocus, ULONG fl) {
  return gui::ChangeFocus(hwndSetFocus, fl, false) ? TRUE : FALSE;
}

HWND WinQueryFocus(HWND) {
  gui::TreeGuard g;
  if (gui::g_focus && !gui::FindWindowLocked(gui::g_focus)) gui::g_focus = 0;
  return gui::g_focus;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  // A window of another process (a DDE partner) is activated by its own
  // process, through the service that owns such handles (hooks.h).
  if (hwnd && gui::IsForeignWindow(hwnd)) return gui::ActivateForeignWindow(hwnd) ? TRUE : FALSE;
  return gui::SetActiveWindowInternal(hwnd, false) ? TRUE : FALSE;
}

HWND WinQueryActiveWindow(HWND) {
  gui::TreeGuard g;
  if (gui::g_active && !gui::FindWindowLocked(gui::g_active)) gui::g_active = 0;
  return gui::g_active;
}
