#include "client/toolkit/system_menu.h"

#include <vector>

namespace olm {
namespace {

HWND FrameOf(HWND window) {
  if (WinQueryWindowUShort(window, QWS_ID) == FID_CLIENT) return WinQueryWindow(window, QW_PARENT);
  return window;
}

// The pull-down of a frame's system menu (the item SC_SYSMENU of the title
// button), or 0.
HWND SystemMenuOf(HWND frame) {
  const HWND bar = WinWindowFromID(frame, FID_SYSMENU);
  if (!bar) return 0;
  MENUITEM item{};
  if (!WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), &item)) return 0;
  return item.hwndSubMenu;
}

// The items of a menu by position, edited as a list and then applied. The
// window layer addresses items by id, and every separator has id 0, so a
// separator cannot be removed by position: the edit removes the other items
// by id, then every separator, and puts back the separators that stay at
// their new positions.
class MenuEdit {
 public:
  explicit MenuEdit(HWND menu) : menu_(menu) {
    const int count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr));
    for (int pos = 0; pos < count; ++pos) {
      Entry e;
      e.id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(pos), nullptr));
      MENUITEM mi{};
      if (WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(e.id, FALSE), &mi)) {
        e.separator = (mi.afStyle & MIS_SEPARATOR) != 0;
      }
      items_.push_back(e);
    }
  }

  int Count() const { return static_cast<int>(items_.size()); }
  USHORT Id(int pos) const { return items_[pos].id; }
  bool IsSeparator(int pos) const { return items_[pos].separator; }
  bool IsRemoved(int pos) const { return items_[pos].removed; }
  void Remove(int pos) { items_[pos].removed = true; }

  void Apply() {
    bool separatorsChange = false;
    for (const Entry& e : items_) {
      if (!e.removed) continue;
      if (e.separator) {
        separatorsChange = true;
      } else {
        WinSendMsg(menu_, MM_DELETEITEM, MPFROM2SHORT(e.id, FALSE), nullptr);
      }
    }
    if (!separatorsChange) return;
    std::vector<int> kept;  // new positions of the separators that stay
    int position = 0;
    for (const Entry& e : items_) {
      if (e.removed) continue;
      if (e.separator) kept.push_back(position);
      ++position;
    }
    while (SHORT1FROMMR(WinSendMsg(menu_, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(0, FALSE), nullptr)) !=
           static_cast<USHORT>(MIT_NONE)) {
      if (!WinSendMsg(menu_, MM_DELETEITEM, MPFROM2SHORT(0, FALSE), nullptr)) break;
    }
    for (int pos : kept) {
      MENUITEM mi{static_cast<SHORT>(pos), MIS_SEPARATOR, 0, 0, 0, 0};
      WinSendMsg(menu_, MM_INSERTITEM, &mi, const_cast<char*>(""));
    }
  }

 private:
  struct Entry {
    USHORT id = 0;
    bool separator = false;
    bool removed = false;
  };
  HWND menu_;
  std::vector<Entry> items_;
};

bool IsOneOf(USHORT id, std::initializer_list<USHORT> ids) {
  for (USHORT i : ids) {
    if (i == id) return true;
  }
  return false;
}

}  // namespace

int TrimSystemMenu(HWND window) {
  const HWND frame = FrameOf(window);
  const HWND menu = SystemMenuOf(frame);
  if (!menu) return -1;
  const ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
  const bool dialogBorder = (style & FS_DLGBORDER) != 0;
  if (!dialogBorder && (style & FS_ICON)) return 0;
  MenuEdit edit(menu);
  for (int pos = edit.Count() - 1; pos >= 0; --pos) {
    const USHORT id = edit.Id(pos);
    if (dialogBorder) {
      if (edit.IsSeparator(pos) ? pos <= 8
                                : IsOneOf(id, {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_HIDE,
                                               SC_TASKMANAGER})) {
        edit.Remove(pos);
      }
    } else if (edit.IsSeparator(pos) ? (pos == 7 || pos == 8)
                                     : IsOneOf(id, {SC_MINIMIZE, SC_HIDE, SC_TASKMANAGER})) {
      edit.Remove(pos);
    }
  }
  edit.Apply();
  return 0;
}

int RemoveSystemMenuItem(HWND window, USHORT id, bool all) {
  const HWND menu = SystemMenuOf(FrameOf(window));
  if (!menu) return -1;
  if (id == 0) id = SC_CLOSE;
  MenuEdit edit(menu);
  for (int pos = edit.Count() - 1; pos >= 0; --pos) {
    if (edit.IsSeparator(pos) || edit.Id(pos) != id) continue;
    edit.Remove(pos);
    if (!all) break;
    if (pos > 0 && edit.IsSeparator(pos - 1)) edit.Remove(pos - 1);
  }
  edit.Apply();
  return 0;
}

}  // namespace olm
