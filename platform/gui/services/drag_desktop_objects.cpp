// Stand-ins for the desktop's shredder and printer objects.
#include "platform/gui/services/drag_desktop_objects.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/gui/services/drag.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"

namespace gui {
namespace {

// Posted to itself by a desktop object after a drop (mp1 the PDRAGINFO).
constexpr ULONG kProcessDrop = WM_USER + 1;

struct ObjectKind {
  const char* mechanism;
  USHORT operation;  // the one it takes
  ULONG request;     // what it asks of the source
};

const ObjectKind kShredder{DRM_DISCARD, DO_MOVE, DM_DISCARDOBJECT};
const ObjectKind kPrinter{DRM_PRINT, DO_COPY, DM_PRINTOBJECT};

MRESULT DragOver(const ObjectKind& kind, PDRAGINFO info) {
  if (!DrgAccessDraginfo(info)) return MRFROM2SHORT(DOR_NEVERDROP, 0);
  const ULONG n = DrgQueryDragitemCount(info);
  for (ULONG i = 0; i < n; ++i) {
    PDRAGITEM item = DrgQueryDragitemPtr(info, i);
    if (!item || !DrgVerifyRMF(item, kind.mechanism, nullptr)) return MRFROM2SHORT(DOR_NEVERDROP, 0);
  }
  if (info->usOperation != DO_DEFAULT && info->usOperation != kind.operation) {
    return MRFROM2SHORT(DOR_NODROPOP, kind.operation);
  }
  return MRFROM2SHORT(DOR_DROP, kind.operation);
}

void ProcessDrop(const ObjectKind& kind, HWND self, PDRAGINFO info) {
  if (!DrgAccessDraginfo(info)) return;
  std::string printer(256, '\0');
  printer.resize(static_cast<size_t>(WinQueryWindowText(self, static_cast<LONG>(printer.size()), printer.data())));
  PRINTDEST dest{};
  dest.cb = sizeof(dest);
  dest.pszPrinter = printer.data();
  // Ask each source window once; remember the items for the end.
  std::vector<std::pair<HWND, ULONG>> items;
  std::vector<std::pair<HWND, ULONG>> answers;  // window, DRR_*
  const ULONG n = DrgQueryDragitemCount(info);
  for (ULONG i = 0; i < n; ++i) {
    PDRAGITEM item = DrgQueryDragitemPtr(info, i);
    if (!item) continue;
    items.emplace_back(item->hwndItem, item->ulItemID);
    bool asked = false;
    for (auto& [w, a] : answers) asked |= w == item->hwndItem;
    if (asked || !item->hwndItem) continue;
    const MRESULT answer = WinSendMsg(item->hwndItem, kind.request, MPFROMP(info),
                                      kind.request == DM_PRINTOBJECT ? MPFROMP(&dest) : MPVOID);
    answers.emplace_back(item->hwndItem, LONGFROMMR(answer));
  }
  DrgDeleteDraginfoStrHandles(info);
  for (auto& [w, id] : items) {
    ULONG answer = DRR_ABORT;
    for (auto& [aw, a] : answers) {
      if (aw == w) answer = a;
    }
    if (w) {
      WinSendMsg(w, DM_ENDCONVERSATION, MPFROMLONG(id),
                 MPFROMLONG(answer == DRR_SOURCE ? DMFL_TARGETSUCCESSFUL : DMFL_TARGETFAIL));
    }
  }
  DrgFreeDraginfo(info);  // fails harmlessly when the source freed it at the end
}

MRESULT ObjectProc(const ObjectKind& kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case DM_DRAGOVER:
      return DragOver(kind, static_cast<PDRAGINFO>(mp1));
    case DM_DROP:
      // The source is still in its drag: the work is done afterwards.
      WinPostMsg(hwnd, kProcessDrop, mp1, MPVOID);
      return 0;
    case kProcessDrop:
      ProcessDrop(kind, hwnd, static_cast<PDRAGINFO>(mp1));
      return 0;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT ShredderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return ObjectProc(kShredder, hwnd, msg, mp1, mp2); }
MRESULT PrinterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return ObjectProc(kPrinter, hwnd, msg, mp1, mp2); }

}  // namespace

bool RegisterDesktopObjectClasses(HAB hab) {
  return WinRegisterClass(hab, WC_SHREDDEROBJECT, ShredderProc, 0, 0) &&
         WinRegisterClass(hab, WC_PRINTEROBJECT, PrinterProc, 0, 0);
}

}  // namespace gui
