// Drags that come from outside the process.
#include "platform/gui/services/drag_external.h"

#include <mutex>

#include "platform/gui/services/drag_internal.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"

namespace gui {
namespace {

// Invariant: `info` is pinned while it is set, so a target's free during
// the drag takes effect only when the layer lets go of it.
struct IncomingState {
  // Later calls are matched by this text: an equal one keeps the block, a different one ends the
  // drag and starts another.
  std::string identity;
  HWND source = 0;
  PDRAGINFO info = nullptr;
  // Zero when no window is entered. It is cleared before a leave, drop or help is sent, so a call
  // that comes back in during the send finds no target to tell twice.
  HWND target = 0;
  USHORT answer_indicator = DOR_NEVERDROP;
  USHORT answer_operation = 0;
  USHORT asked_operation = 0;
  // x of -1 marks a target that has not been asked yet.
  POINTL asked_at{-1, -1};
};

// Allocated once and never deleted, so no destructor runs on it at process exit.
IncomingState& State() {
  static auto* s = new IncomingState;
  return *s;
}

// The slash stays with the directory: "/home/a/b.txt" gives "/home/a/" and "b.txt".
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

PDRAGINFO MakeFilesInfo(const std::vector<ExternalDragFile>& files, USHORT supported) {
  PDRAGINFO info = DrgAllocDraginfo(static_cast<ULONG>(files.size()));
  if (!info) return nullptr;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string dir, name;
    SplitPath(files[i].path, &dir, &name);
    DRAGITEM item{};
    // Item IDs count from 1 while the item index counts from 0.
    item.ulItemID = static_cast<ULONG>(i + 1);
    item.hstrType = DrgAddStrHandle(files[i].text ? DRT_TEXT : DRT_UNKNOWN);
    item.hstrRMF = DrgAddStrHandle(files[i].text ? "<DRM_OS2FILE,DRF_TEXT>" : "<DRM_OS2FILE,DRF_UNKNOWN>");
    item.hstrContainerName = DrgAddStrHandle(dir.c_str());
    item.hstrSourceName = DrgAddStrHandle(name.c_str());
    item.hstrTargetName = DrgAddStrHandle(name.c_str());
    item.fsSupportedOps = supported;
    DrgSetDragitem(info, &item, sizeof(item), static_cast<ULONG>(i));
  }
  return info;
}

// The files and operations of a drag as one text: the same text is the
// same drag.
std::string FilesIdentity(const std::vector<ExternalDragFile>& files, USHORT supported) {
  // The operations are part of the text because the items get them only when the block is made; a
  // change needs a new block. The zero byte cannot occur in a Linux path, so it separates entries
  // unambiguously: a text file /a and another file /b with operations 3 give "files:3", then "t/a"
  // and "u/b", each after a zero byte.
  std::string id = "files:" + std::to_string(supported);
  for (const ExternalDragFile& f : files) {
    id += '\0';
    id += f.text ? 't' : 'u';
    id += f.path;
  }
  return id;
}

// Lets go of the block: with `handed_over` the target has it, else it is
// freed.
void Release(IncomingState& s, bool handed_over) {
  if (!s.info) return;
  if (!handed_over) {
    // The handles are read out of the block, so they go before it does.
    DrgDeleteDraginfoStrHandles(s.info);
    DrgFreeDraginfo(s.info);
  }
  // Needed on both paths: a free made while the block was pinned, here or by the target, takes
  // effect now.
  UnpinDragInfo(s.info);
  s = IncomingState();
}

void Leave(IncomingState& s) {
  if (s.target && s.info) {
    const HWND target = s.target;
    s.target = 0;
    WinSendMsg(target, DM_DRAGLEAVE, MPFROMP(s.info), MPVOID);
  }
}

// One disabled window anywhere up the parent chain rules out the spot, even if the window under
// the pointer is itself enabled.
HWND EnabledWindowAt(POINTL pos) {
  HWND under = WinWindowFromPoint(HWND_DESKTOP, &pos, TRUE);
  const HWND desktop = WinQueryDesktopWindow(0, 0);
  for (HWND h = under; h && h != desktop; h = WinQueryWindow(h, QW_PARENT)) {
    if (!WinIsWindowEnabled(h)) return 0;
  }
  return under;
}

// Needs a block in `s.info`; callers check that first.
void Position(const IncomingState& s, POINTL pos, USHORT operation) {
  s.info->xDrop = static_cast<SHORT>(pos.x);
  s.info->yDrop = static_cast<SHORT>(pos.y);
  s.info->usOperation = operation;
  s.info->hwndSource = s.source;
}

}  // namespace

ULONG IncomingDragOver(const IncomingDrag& drag, POINTL pos, USHORT operation) {
  IncomingState& s = State();
  if (s.info && s.identity != drag.identity) {
    // The old window must hear of the leave while its block still exists, so this comes before the
    // release.
    Leave(s);
    Release(s, false);
  }
  if (!s.info) {
    PDRAGINFO info = drag.make ? drag.make() : nullptr;
    if (!info) return MAKELONG(DOR_NEVERDROP, 0);
    // Until the pin succeeds the state does not own the block, so a failure has to free it here by
    // hand.
    if (!PinDragInfo(info)) {
      DrgDeleteDraginfoStrHandles(info);
      DrgFreeDraginfo(info);
      return MAKELONG(DOR_NEVERDROP, 0);
    }
    s.info = info;
    s.identity = drag.identity;
    s.source = drag.source;
  }
  const HWND under = EnabledWindowAt(pos);
  if (under != s.target) {
    Leave(s);
    s.target = under;
    // Forgets the previous window's answer, so the new one is asked even if it appeared under a
    // resting pointer or the last answer was DOR_NEVERDROP.
    s.asked_at = POINTL{-1, -1};
  }
  if (!s.target) {
    s.answer_indicator = DOR_NEVERDROP;
    s.answer_operation = 0;
    return MAKELONG(DOR_NEVERDROP, 0);
  }
  // With position and operation unchanged the stored answer is returned and no message is sent.
  // After DOR_NEVERDROP at (10,10) with DO_COPY, a move to (11,10) is not asked about either, but
  // a change to DO_MOVE is.
  const bool again = pos.x != s.asked_at.x || pos.y != s.asked_at.y || operation != s.asked_operation;
  // A window that answered DOR_NEVERDROP is not asked again while the
  // pointer stays in it with the same operation.
  if (again && !(s.answer_indicator == DOR_NEVERDROP && s.asked_at.x != -1 && operation == s.asked_operation)) {
    Position(s, pos, operation);
    const MRESULT answer = WinSendMsg(s.target, DM_DRAGOVER, MPFROMP(s.info),
                                      MPFROM2SHORT(static_cast<USHORT>(pos.x), static_cast<USHORT>(pos.y)));
    s.answer_indicator = SHORT1FROMMR(answer);
    s.answer_operation = SHORT2FROMMR(answer);
    s.asked_at = pos;
    s.asked_operation = operation;
  }
  return MAKELONG(s.answer_indicator, s.answer_operation);
}

void IncomingDragLeave() {
  IncomingState& s = State();
  Leave(s);
  Release(s, false);
}

HWND IncomingDrop(POINTL pos, USHORT operation) {
  IncomingState& s = State();
  if (!s.info) return 0;
  // Carries the current identity and no `make`: the block at hand is kept, and the call below only
  // refreshes target and answer for the drop position.
  IncomingDrag same;
  same.identity = s.identity;
  same.source = s.source;
  IncomingDragOver(same, pos, operation);
  if (!s.target || s.answer_indicator != DOR_DROP) {
    IncomingDragLeave();
    return 0;
  }
  const HWND target = s.target;
  // Filled in again because the call above leaves the block alone when it reuses a stored answer.
  Position(s, pos, operation);
  s.target = 0;
  WinSendMsg(target, DM_DROP, MPFROMP(s.info), MPVOID);
  // Comes after the send, so a target that frees the block inside DM_DROP does not pull it away
  // during the message. One that frees it later finds it unpinned.
  Release(s, true);
  return target;
}

void IncomingDropHelp() {
  IncomingState& s = State();
  if (!s.info) return;
  // No window can take over the block, so this ends as a plain leave, which frees it.
  if (!s.target) {
    IncomingDragLeave();
    return;
  }
  const HWND target = s.target;
  s.target = 0;
  WinSendMsg(target, DM_DROPHELP, MPFROMP(s.info), MPVOID);
  Release(s, true);
}

ULONG ExternalDragOver(const std::vector<ExternalDragFile>& files, USHORT supported, POINTL pos, USHORT operation) {
  if (files.empty()) {
    // Not a drag of files (any more): whatever was there has left.
    IncomingDragLeave();
    return MAKELONG(DOR_NEVERDROP, 0);
  }
  IncomingDrag drag;
  drag.identity = FilesIdentity(files, supported);
  // Capturing `files` by reference holds because `make` runs only inside the call below; the state
  // copies just the identity and the source, not the function.
  drag.make = [&files, supported] { return MakeFilesInfo(files, supported); };
  return IncomingDragOver(drag, pos, operation);
}

}  // namespace gui
