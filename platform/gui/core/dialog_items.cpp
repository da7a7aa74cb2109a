/*
 * Walks a dialog's children for keyboard navigation. The list is rebuilt from the window tree on
 * each enumeration, so changed ids, styles or z-order count at the next call. Tab moves cover the
 * whole list; group moves stay within the run of items around the given window.
 */
#include "platform/gui/core/dialog_items.h"

#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/messages.h"
#include "platform/gui/core/window.h"

namespace gui {

ULONG DlgCode(HWND hwnd) { return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, nullptr, nullptr)); }

std::vector<HWND> Items(HWND dlg) {
  std::vector<HWND> out;
  for (HWND c = WinQueryWindow(dlg, QW_BOTTOM); c; c = WinQueryWindow(c, QW_PREV)) {
    const USHORT id = WinQueryWindowUShort(c, QWS_ID);
    // Ids 0x8002 to 0x8007 are dropped; 0x8008, the client, stays in the list.
    if (id >= FID_SYSMENU && id <= FID_CLIENT && id != FID_CLIENT) continue;
    out.push_back(c);
  }
  return out;
}

bool Usable(HWND h) { return (WinQueryWindowULong(h, QWL_STYLE) & WS_VISIBLE) && WinIsWindowEnabled(h); }

bool IsTabStop(HWND h) { return (WinQueryWindowULong(h, QWL_STYLE) & WS_TABSTOP) && Usable(h); }

// Climbs the parent chain until the next parent is dlg; dlg itself or a window outside it gives 0.
HWND ItemOf(HWND dlg, HWND hwnd) {
  while (hwnd) {
    const HWND p = WinQueryWindow(hwnd, QW_PARENT);
    if (p == dlg) return hwnd;
    hwnd = p;
  }
  return 0;
}

}  // namespace gui

HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
  const std::vector<HWND> items = gui::Items(hwndDlg);
  if (items.empty()) return 0;
  const size_t n = items.size();
  size_t at = 0;
  bool found = false;
  for (size_t i = 0; i < n; ++i) {
    if (items[i] == hwnd) {
      at = i;
      found = true;
    }
  }
  auto is_group_start = [&](size_t i) { return (WinQueryWindowULong(items[i], QWL_STYLE) & WS_GROUP) != 0; };
  switch (code) {
    case EDI_FIRSTTABITEM:
      for (HWND h : items) {
        if (gui::IsTabStop(h)) return h;
      }
      return 0;
    case EDI_LASTTABITEM:
      for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (gui::IsTabStop(*it)) return *it;
      }
      return 0;
    case EDI_NEXTTABITEM:
    case EDI_PREVTABITEM: {
      if (!found) return WinEnumDlgItem(hwndDlg, 0, code == EDI_NEXTTABITEM ? EDI_FIRSTTABITEM : EDI_LASTTABITEM);
      // Step n comes back to the start, so a lone tab stop returns itself. Adding n before
      // subtracting keeps the unsigned index from wrapping: n 5, at 0 gives 4 as the previous.
      for (size_t step = 1; step <= n; ++step) {
        const size_t i = code == EDI_NEXTTABITEM ? (at + step) % n : (at + n - step) % n;
        if (gui::IsTabStop(items[i])) return items[i];
      }
      return hwnd;
    }
    case EDI_FIRSTGROUPITEM:
    case EDI_LASTGROUPITEM:
    case EDI_NEXTGROUPITEM:
    case EDI_PREVGROUPITEM: {
      if (!found) return 0;
      // A group runs from its WS_GROUP item, or item 0, up to the next one. With starts at 2 and
      // 5, item 4 lies in 2 to 4, and its next is offset (4 - 2 + 1) % 3 = 0, item 2.
      size_t start = at;
      while (start > 0 && !is_group_start(start)) --start;
      size_t end = at + 1;
      while (end < n && !is_group_start(end)) ++end;
      const size_t size = end - start;
      if (code == EDI_FIRSTGROUPITEM) return items[start];
      if (code == EDI_LASTGROUPITEM) return items[end - 1];
      for (size_t step = 1; step <= size; ++step) {
        const size_t off = code == EDI_NEXTGROUPITEM ? (at - start + step) % size : (at - start + size - step) % size;
        const HWND h = items[start + off];
        if (gui::Usable(h) && !(gui::DlgCode(h) & DLGC_STATIC)) return h;
      }
      return hwnd;
    }
    default:
      return 0;
  }
}
