// Accelerator tables and their translation.
#include "platform/gui/frames/accelerator.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gui/core/focus.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/frames/frame_flags.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/frames/menu_internal.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/resource.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// The table WinSetAccelTable gave a window (normally a frame).
class WindowAccelTable : public ClassState {
 public:
  // 0 stands for no table: WinSetAccelTable stores it to clear the setting, and WinQueryAccelTable
  // hands it back as it is.
  HACCEL accel = 0;
};

// mu guards the three fields after it. queue_tables holds handles, not entries, so a queue can go
// on naming a table that has been destroyed; TableOf then finds nothing.
struct AccelRegistry {
  std::mutex mu;
  std::map<HACCEL, std::vector<ACCEL>> tables;
  std::map<HMQ, HACCEL> queue_tables;
  // Raised by one for each new table. WinDestroyAccelTable does not give numbers back, so a stale
  // handle does not turn into another caller's table.
  HACCEL next = 0x00A00001;
};

// Made on first use and never deleted, so no static destructor can take the registry away from a
// thread still running at process exit.
AccelRegistry& Registry() {
  static AccelRegistry* r = new AccelRegistry;
  return *r;
}

// Copies the entries out under the lock, so callers match keys and send messages without holding
// mu. Matching can send WM_INITMENU, and a handler that called an accelerator function would
// otherwise deadlock on this non-recursive mutex.
bool TableOf(HACCEL h, std::vector<ACCEL>* out) {
  AccelRegistry& r = Registry();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.tables.find(h);
  if (it == r.tables.end()) return false;
  *out = it->second;
  return true;
}

HACCEL AddTable(std::vector<ACCEL> entries) {
  AccelRegistry& r = Registry();
  std::lock_guard<std::mutex> lk(r.mu);
  const HACCEL h = r.next++;
  r.tables[h] = std::move(entries);
  return h;
}

// Ctrl and Alt must agree exactly for every kind of entry: one for Alt+F4 matches neither plain F4
// nor Ctrl+Alt+F4. AF_VIRTUALKEY is looked at before AF_SCANCODE, and an entry with neither is
// taken as a character.
bool Matches(const ACCEL& a, USHORT fs, UCHAR ch, USHORT vk, UCHAR sc) {
  const bool shift = fs & KC_SHIFT, ctrl = fs & KC_CTRL, alt = fs & KC_ALT;
  if (static_cast<bool>(a.fs & AF_CONTROL) != ctrl) return false;
  if (static_cast<bool>(a.fs & AF_ALT) != alt) return false;
  if (a.fs & AF_VIRTUALKEY) {
    return (fs & KC_VIRTUALKEY) && vk == a.key && static_cast<bool>(a.fs & AF_SHIFT) == shift;
  }
  if (a.fs & AF_SCANCODE) {
    return sc == a.key && static_cast<bool>(a.fs & AF_SHIFT) == shift;
  }
  // A character: Shift is part of the character itself unless asked for.
  if (!(fs & KC_CHAR)) return false;
  if ((a.fs & AF_SHIFT) && !shift) return false;
  // Case counts: an entry for 'a' does not match 'A'.
  return ch == a.key;
}

// The frame's menu (action bar or system menu) item for a command: when it
// exists and is disabled the accelerator is not translated. The menu's owner
// first gets WM_INITMENU for the pull-down that holds the item.
bool CommandDisabled(HWND frame, USHORT cmd, bool syscommand) {
  const HWND menu = WinWindowFromID(frame, syscommand ? FID_SYSMENU : FID_MENU);
  if (!menu) return false;
  HWND holder = 0;
  // A command that no menu item carries counts as enabled, so accelerators work without a menu
  // entry.
  if (!FindMenuItemHolder(menu, cmd, &holder)) return false;
  if (holder && holder != menu) {
    const HWND owner = WinQueryWindow(menu, QW_OWNER);
    if (owner) WinSendMsg(owner, WM_INITMENU, MPFROMSHORT(static_cast<USHORT>(WinQueryWindowUShort(holder, QWS_ID))),
                          MPFROMHWND(holder));
  }
  // Asked only after WM_INITMENU, because the owner may have just changed the item's state. TRUE
  // extends the search to submenus.
  const ULONG attr = LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(cmd, TRUE), MPFROMSHORT(MIA_DISABLED)));
  return attr & MIA_DISABLED;
}

// Rewrites *m for the first matching entry, so table order decides between entries for the same
// key. When it returns false, *m is unchanged and the caller can offer the same key to another
// table.
bool TranslateWith(HWND hwnd, const std::vector<ACCEL>& table, PQMSG m) {
  const USHORT fs = SHORT1FROMMP(m->mp1);
  if (fs & KC_KEYUP) return false;
  const UCHAR sc = CHAR4FROMMP(m->mp1);
  const UCHAR ch = static_cast<UCHAR>(SHORT1FROMMP(m->mp2));
  const USHORT vk = SHORT2FROMMP(m->mp2);
  for (const ACCEL& a : table) {
    if (!Matches(a, fs, ch, vk, sc)) continue;
    const bool sys = a.fs & AF_SYSCOMMAND;
    // A match on a disabled command ends the search; later entries for the key are not tried. Help
    // entries skip the menu check.
    if (!(a.fs & AF_HELP) && CommandDisabled(hwnd, a.cmd, sys)) return false;
    m->hwnd = hwnd;
    m->msg = (a.fs & AF_HELP) ? WM_HELP : (sys ? WM_SYSCOMMAND : WM_COMMAND);
    m->mp1 = MPFROMSHORT(a.cmd);
    m->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    return true;
  }
  return false;
}

// The platform's standard keys of a frame.
const std::vector<ACCEL>& StandardKeys() {
  // F10 stands here twice: alone it gives SC_APPMENU, with Alt SC_MAXIMIZE. The exact modifier
  // test in Matches keeps the two apart.
  static const std::vector<ACCEL> keys = {
      {AF_VIRTUALKEY | AF_HELP, VK_F1, 0},
      {AF_VIRTUALKEY | AF_SYSCOMMAND, VK_F10, SC_APPMENU},
      {AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_F4, SC_CLOSE},
      {AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_F5, SC_RESTORE},
      {AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_F7, SC_MOVE},
      {AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_F8, SC_SIZE},
      {AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_F9, SC_MINIMIZE},
      {AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_F10, SC_MAXIMIZE},
      {AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND, VK_SPACE, SC_SYSMENU},
      {AF_VIRTUALKEY | AF_SHIFT | AF_SYSCOMMAND, VK_ESC, SC_SYSMENU},
  };
  return keys;
}

}  // namespace

// Offers the key to the window itself, then to the calling thread's queue table, then to the
// standard keys; the first that takes it ends the search.
void TranslateAccelForMessage(QMSG* qmsg) {
  if (!qmsg || qmsg->msg != WM_CHAR || !qmsg->hwnd) return;
  if (SHORT1FROMMP(qmsg->mp1) & KC_KEYUP) return;
  if (WinSendMsg(qmsg->hwnd, WM_TRANSLATEACCEL, qmsg, nullptr)) return;
  // The window may have handed the key on (a menu leaving its menu mode).
  const HWND target = qmsg->hwnd;
  auto q = CurrentQueue();
  HACCEL qt = 0;
  if (q) {
    AccelRegistry& r = Registry();
    // The lock covers just this lookup. TableOf takes the same mutex below, so it must be released
    // by then.
    std::lock_guard<std::mutex> lk(r.mu);
    auto it = r.queue_tables.find(q->hmq);
    if (it != r.queue_tables.end()) qt = it->second;
  }
  // The queue's table and the standard keys act for the frame that holds
  // the key's window.
  HWND frame = 0;
  // Starts at the target itself, which may be the frame, and stops at the innermost frame.
  for (HWND w = target; w != 0 && w != HWND_DESKTOP; w = WinQueryWindow(w, QW_PARENT)) {
    if (IsFrameWindow(w)) {
      frame = w;
      break;
    }
  }
  std::vector<ACCEL> table;
  // Without a frame the queue's table still acts, for the key's own window, while the standard
  // keys need a frame. A destroyed queue table fails in TableOf and the standard keys get their
  // turn.
  if (qt && TableOf(qt, &table) && TranslateWith(frame ? frame : target, table, qmsg)) return;
  if (frame) TranslateWith(frame, StandardKeys(), qmsg);
}

}  // namespace gui

HACCEL WinLoadAccelTable(HAB, HMODULE hmod, ULONG idAccelTable) {
  const gui::AccelTableTemplate* t = gui::FindAccelTable(hmod, idAccelTable);
  if (!t) {
    gui::SetLastError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  std::vector<ACCEL> v;
  v.reserve(t->entry_count);
  for (uint16_t i = 0; i < t->entry_count; ++i) {
    v.push_back(ACCEL{t->entries[i].flags, t->entries[i].key, t->entries[i].command});
  }
  return gui::AddTable(std::move(v));
}

HACCEL WinCreateAccelTable(HAB, PACCELTABLE pAccelTable) {
  if (!pAccelTable) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  // aaccel is declared with one element but used as a variable-length array: the caller's memory
  // must hold cAccel entries. They are copied, so the caller may free the structure afterwards.
  std::vector<ACCEL> v(pAccelTable->aaccel, pAccelTable->aaccel + pAccelTable->cAccel);
  return gui::AddTable(std::move(v));
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
  gui::AccelRegistry& r = gui::Registry();
  std::lock_guard<std::mutex> lk(r.mu);
  if (!r.tables.erase(haccel)) {
    gui::SetLastError(PMERR_INVALID_HACCEL);
    return FALSE;
  }
  return TRUE;
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
  if (haccel) {
    std::vector<ACCEL> unused;
    // The copy is discarded; the call only checks that the handle names a table.
    if (!gui::TableOf(haccel, &unused)) {
      gui::SetLastError(PMERR_INVALID_HACCEL);
      return FALSE;
    }
  }
  if (!hwndFrame) {
    auto q = gui::CurrentQueue();
    if (!q) {
      gui::SetLastError(PMERR_NO_MSG_QUEUE);
      return FALSE;
    }
    gui::AccelRegistry& r = gui::Registry();
    std::lock_guard<std::mutex> lk(r.mu);
    r.queue_tables[q->hmq] = haccel;
    return TRUE;
  }
  gui::TreeGuard g;
  // true creates the state if the window has none yet; WinQueryAccelTable passes false, so asking
  // attaches nothing.
  auto table = gui::AttachedStateLocked<gui::WindowAccelTable>(hwndFrame, true);
  if (!table) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  table->accel = haccel;
  return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
  if (!hwndFrame) {
    auto q = gui::CurrentQueue();
    if (!q) return 0;
    gui::AccelRegistry& r = gui::Registry();
    std::lock_guard<std::mutex> lk(r.mu);
    auto it = r.queue_tables.find(q->hmq);
    return it == r.queue_tables.end() ? 0 : it->second;
  }
  gui::TreeGuard g;
  auto table = gui::AttachedStateLocked<gui::WindowAccelTable>(hwndFrame, false);
  return table ? table->accel : 0;
}

// hwnd is both the window whose menus can veto the command and the one the rewritten message is
// addressed to. Only the given table is tried, not the standard keys.
BOOL WinTranslateAccel(HAB, HWND hwnd, HACCEL haccel, PQMSG pqmsg) {
  if (!pqmsg || pqmsg->msg != WM_CHAR) return FALSE;
  std::vector<ACCEL> table;
  if (!gui::TableOf(haccel, &table)) {
    gui::SetLastError(PMERR_INVALID_HACCEL);
    return FALSE;
  }
  return gui::TranslateWith(hwnd, table, pqmsg) ? TRUE : FALSE;
}

ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE pAccelTable, ULONG cbCopyMax) {
  std::vector<ACCEL> table;
  if (!gui::TableOf(haccel, &table)) {
    gui::SetLastError(PMERR_INVALID_HACCEL);
    return 0;
  }
  const ULONG header = offsetof(ACCELTABLE, aaccel);
  const ULONG need = header + static_cast<ULONG>(table.size() * sizeof(ACCEL));
  if (!pAccelTable) return need;
  if (cbCopyMax < header) return 0;
  // Only whole entries are copied. With a 4-byte header and 6-byte entries, a table of three needs
  // 22 bytes; a 20-byte buffer takes (20 - 4) / 6 = 2 entries, and 16 is returned.
  const ULONG fit = std::min<ULONG>(static_cast<ULONG>(table.size()), (cbCopyMax - header) / sizeof(ACCEL));
  pAccelTable->cAccel = static_cast<USHORT>(fit);
  pAccelTable->codepage = 437;
  std::memcpy(pAccelTable->aaccel, table.data(), fit * sizeof(ACCEL));
  return header + fit * static_cast<ULONG>(sizeof(ACCEL));
}
