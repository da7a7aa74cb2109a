// Drags that come from other programs.
#include "platform/gui/services/drag_external.h"

#include <mutex>

#include "platform/gui/services/drag_internal.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"

namespace gui {
namespace {

// Invariant: `info` is pinned while it is set, so a target's free during
// the drag takes effect only when the layer lets go of it.
struct ExternalState {
  std::vector<ExternalDragFile> files;
  USHORT supported = 0;
  PDRAGINFO info = nullptr;
  HWND target = 0;
  USHORT answer_indicator = DOR_NEVERDROP;
  USHORT answer_operation = 0;
  USHORT asked_operation = 0;
  POINTL asked_at{-1, -1};
};

ExternalState& State() {
  static auto* s = new ExternalState;
  return *s;
}

bool SameFiles(const std::vector<ExternalDragFile>& a, const std::vector<ExternalDragFile>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].path != b[i].path || a[i].text != b[i].text) return false;
  }
  return true;
}

void SplitPath(const std::string& path, std::string* dir, std::string* name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = "";
    *name = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

PDRAGINFO MakeInfo(const std::vector<ExternalDragFile>& files, USHORT supported) {
  PDRAGINFO info = DrgAllocDraginfo(static_cast<ULONG>(files.size()));
  if (!info) return nullptr;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string dir, name;
    SplitPath(files[i].path, &dir, &name);
    DRAGITEM item{};
    item.ulItemID = static_cast<ULONG>(i + 1);
    item.hstrType = DrgAddStrHandle(files[i].text ? DRT_TEXT : DRT_UNKNOWN);
    item.hstrRMF = DrgAddStrHandle(files[i].text ? "<DRM_OS2FILE,DRF_TEXT>" : "<DRM_OS2FILE,DRF_UNKNOWN>");
    item.hstrContainerName = DrgAddStrHandle(dir.c_str());
    item.hstrSourceName = DrgAddStrHandle(name.c_str());
    item.hstrTargetName = DrgAddStrHandle(name.c_str());
    item.fsSupportedOps = supported;
    DrgSetDragitem(info, &item, sizeof(item), static_cast<ULONG>(i));
  }
  PinDragInfo(info);
  return info;
}

// Lets go of the block: with `drop` the target has it, else it is freed.
void Release(ExternalState& s, bool dropped) {
  if (!s.info) return;
  if (!dropped) {
    DrgDeleteDraginfoStrHandles(s.info);
    DrgFreeDraginfo(s.info);
  }
  UnpinDragInfo(s.info);
  s = ExternalState();
}

void Leave(ExternalState& s) {
  if (s.target && s.info) {
    const HWND target = s.target;
    s.target = 0;
    WinSendMsg(target, DM_DRAGLEAVE, MPFROMP(s.info), MPVOID);
  }
}

HWND EnabledWindowAt(POINTL pos) {
  HWND under = WinWindowFromPoint(HWND_DESKTOP, &pos, TRUE);
  const HWND desktop = WinQueryDesktopWindow(0, 0);
  for (HWND h = under; h && h != desktop; h = WinQueryWindow(h, QW_PARENT)) {
    if (!WinIsWindowEnabled(h)) return 0;
  }
  return under;
}

void Position(PDRAGINFO info, POINTL pos, USHORT operation) {
  info->xDrop = static_cast<SHORT>(pos.x);
  info->yDrop = static_cast<SHORT>(pos.y);
  info->usOperation = operation;
  info->hwndSource = 0;
}

}  // namespace

ULONG ExternalDragOver(const std::vector<ExternalDragFile>& files, USHORT supported, POINTL pos, USHORT operation) {
  ExternalState& s = State();
  if (s.info && (!SameFiles(s.files, files) || s.supported != supported)) {
    Leave(s);
    Release(s, false);
  }
  if (files.empty()) return MAKELONG(DOR_NEVERDROP, 0);
  if (!s.info) {
    s.info = MakeInfo(files, supported);
    if (!s.info) return MAKELONG(DOR_NEVERDROP, 0);
    s.files = files;
    s.supported = supported;
  }
  const HWND under = EnabledWindowAt(pos);
  if (under != s.target) {
    Leave(s);
    s.target = under;
    s.asked_at = POINTL{-1, -1};
  }
  if (!s.target) {
    s.answer_indicator = DOR_NEVERDROP;
    s.answer_operation = 0;
    return MAKELONG(DOR_NEVERDROP, 0);
  }
  const bool again = pos.x != s.asked_at.x || pos.y != s.asked_at.y || operation != s.asked_operation;
  // A window that answered DOR_NEVERDROP is not asked again while the
  // pointer stays in it with the same operation.
  if (again && !(s.answer_indicator == DOR_NEVERDROP && s.asked_at.x != -1 && operation == s.asked_operation)) {
    Position(s.info, pos, operation);
    const MRESULT answer = WinSendMsg(s.target, DM_DRAGOVER, MPFROMP(s.info),
                                      MPFROM2SHORT(static_cast<USHORT>(pos.x), static_cast<USHORT>(pos.y)));
    s.answer_indicator = SHORT1FROMMR(answer);
    s.answer_operation = SHORT2FROMMR(answer);
    s.asked_at = pos;
    s.asked_operation = operation;
  }
  return MAKELONG(s.answer_indicator, s.answer_operation);
}

void ExternalDragLeave() {
  ExternalState& s = State();
  Leave(s);
  Release(s, false);
}

HWND ExternalDrop(POINTL pos, USHORT operation) {
  ExternalState& s = State();
  if (!s.info) return 0;
  ExternalDragOver(s.files, s.supported, pos, operation);
  if (!s.target || s.answer_indicator != DOR_DROP) {
    ExternalDragLeave();
    return 0;
  }
  const HWND target = s.target;
  Position(s.info, pos, operation);
  s.target = 0;
  WinSendMsg(target, DM_DROP, MPFROMP(s.info), MPVOID);
  Release(s, true);
  return target;
}

}  // namespace gui
