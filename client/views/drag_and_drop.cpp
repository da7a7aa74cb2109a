/*
 * Runs both ends of a Presentation Manager drag: as source it builds the drag block and renders,
 * prints or discards the item, and as target it judges and carries out drops. Work that may take
 * long is split in two: Drop and PrepareDragRender only record or check the request and post a
 * message to their own window, and ProcessDrop and RenderDragItem do the work when it arrives. The
 * current source drag, the list of unfinished drops and the flag for a rendering in progress are
 * shared by all these steps. Each recorded drop must finish through EndTargetConversation, which
 * tells the source the outcome and releases the block.
 */
#include "client/views/drag_and_drop.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "client/core/text_file.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/inverted_boxes.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/owner_drawn_button.h"
#include "client/toolkit/pointer_cache.h"
#include "client/views/client_views.h"
#include "client/views/drop_actions.h"
#include "client/views/dropped_printer.h"
#include "client/views/note_list.h"
#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/runtime_dir.h"

namespace olm {

namespace {

constexpr size_t kDragTextMax = 255;
constexpr ULONG kRenderNameMax = 262;
// Ten attempts have nine waits between them, so at the usual 1000 ms a source that keeps asking
// for a retry is given up after about nine seconds.
constexpr int kRenderAttempts = 10;
// WaitDispatching knows the end of its wait by this id, so no other timer on the same window may
// use it.
constexpr ULONG kRenderWaitTimerId = 0x7F31;

// The client's current drag as a source.
struct SourceDrag {
  bool active = false;
  // The value -1 stands for the whole view instead of a single item; StartDrag refuses 0.
  uint32_t itemId = 0;
  std::string text;
  PDRAGINFO info = nullptr;
};

// One drop between DM_DROP and the end of its processing. Each drop has its
// own, so a drop that arrives while another waits cannot end the wrong
// conversation.
struct PendingDrop {
  DropRequest request;
  PDRAGINFO info = nullptr;
};

SourceDrag g_source;
// Holds the drops that have not ended yet and serves as the test for whether a drop pointer is
// still alive. Entries are allocated in Drop and deleted in EndTargetConversation, nowhere else.
std::vector<PendingDrop*> g_pending;
// True while RenderForeignItem waits for a source. Its message loop lets new drag messages in, and
// these are refused while the flag is set.
bool g_renderWaiting = false;
ULONG g_retryWaitMs = 1000;

// The result ends in a separator in each case, so a name can be appended directly: "/home/me"
// gives "/home/me/", and a failed query gives "/".
std::string CurrentDirectoryWithSeparator() {
  std::string dir;
  if (sys::GetCurrentDirectory(&dir) != 0) dir.clear();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Reads a string handle into a buffer with one byte more than max for the terminator. Longer
// strings are cut, and a null handle gives an empty string.
std::string StringOf(HSTR handle, ULONG max = 1024) {
  if (!handle) return {};
  std::vector<char> buffer(max + 1, 0);
  DrgQueryStrName(handle, static_cast<ULONG>(buffer.size()), buffer.data());
  return buffer.data();
}

std::string TrueTypeOf(const DRAGITEM* item) {
  char type[64] = "";
  if (!item || !DrgQueryTrueType(item, sizeof(type), type)) return {};
  return type;
}

bool HeldAsTarget(PDRAGINFO info) {
  return std::any_of(g_pending.begin(), g_pending.end(), [info](const PendingDrop* p) { return p->info == info; });
}

HAB AnchorOf(HWND window) { return window ? WinQueryAnchorBlock(window) : 0; }

// Frees the remembered source drag when `itemId` is its item. A drag
// information block that the client also holds as a target (it dropped
// onto itself) is the target's to free and counts as freed here.
int FreeSourceDragInfo(uint32_t itemId) {
  // Another item's id, or a drag already ended, is no error: the call changes nothing and reports
  // success, so a repeated end message does no harm.
  if (!g_source.active || itemId != g_source.itemId) return 0;
  if (g_source.info && !HeldAsTarget(g_source.info)) {
    if (!DrgFreeDraginfo(g_source.info)) {
      // The low 16 bits hold the error code; the upper ones carry the severity and would spoil the
      // comparison. On an error that counts, the drag stays remembered.
      const ULONG error = WinGetLastError(0) & 0xFFFF;
      if (error != 0 && error != PMERR_SOURCE_SAME_AS_TARGET) return -1;
    }
  }
  g_source = SourceDrag();
  return 0;
}

// Ends the target side of a drop: the string handles go, each item's
// window hears whether the drop did what it was asked, the block is freed.
void EndTargetConversation(PendingDrop* drop, bool succeeded) {
  auto it = std::find(g_pending.begin(), g_pending.end(), drop);
  // A drop that is no longer listed has already been ended and deleted, so the pointer may be
  // compared but not followed.
  if (it == g_pending.end()) return;
  g_pending.erase(it);
  PDRAGINFO info = drop->info;
  delete drop;
  if (!DrgAccessDraginfo(info)) return;
  // Window and id are copied out of the block first, so the sends below read nothing from it while
  // the source windows run their own handling.
  struct Ending {
    HWND window;
    ULONG id;
  };
  std::vector<Ending> endings;
  const ULONG count = DrgQueryDragitemCount(info);
  for (ULONG i = 0; i < count; ++i) {
    if (const DRAGITEM* item = DrgQueryDragitemPtr(info, i)) endings.push_back({item->hwndItem, item->ulItemID});
  }
  DrgDeleteDraginfoStrHandles(info);
  const USHORT flag = succeeded ? DMFL_TARGETSUCCESSFUL : DMFL_TARGETFAIL;
  for (const Ending& e : endings) {
    if (e.window) WinSendMsg(e.window, DM_ENDCONVERSATION, MPFROMLONG(e.id), MPFROMSHORT(flag));
  }
  DrgFreeDraginfo(info);
}

// Waits `ms` in a message loop of its own, dispatching every other
// message. False when the program is quitting.
bool WaitDispatching(HWND window, ULONG ms) {
  const HAB hab = AnchorOf(window);
  if (!WinStartTimer(hab, window, kRenderWaitTimerId, ms)) return false;
  QMSG q{};
  bool ok = true;
  while (true) {
    if (!WinGetMsg(hab, &q, 0, 0, 0)) {
      // WinGetMsg has taken WM_QUIT off the queue. It is posted again so that the program's main
      // loop sees it too and ends.
      WinPostMsg(q.hwnd, WM_QUIT, q.mp1, q.mp2);
      ok = false;
      break;
    }
    // Only this wait's own timer ends the loop. Every other message, including other timers, is
    // dispatched, so the windows stay alive during the wait.
    if (q.msg == WM_TIMER && q.hwnd == window && SHORT1FROMMP(q.mp1) == kRenderWaitTimerId) break;
    WinDispatchMsg(hab, &q);
  }
  WinStopTimer(hab, window, kRenderWaitTimerId);
  return ok;
}

// Asks the source of a foreign item to render it as a text file, retrying
// while it asks to. The file is this process's own in the runtime
// directory (never a name in the current directory, where the user may
// keep a file of that name), and the receiver of its name removes it. The
// file's name, or empty when the source would not render it.
std::string RenderForeignItem(HWND window, PDRAGINFO info, DRAGITEM* item) {
  std::string file;
  if (sys::GetRuntimeDirectory(&file) != 0) return {};
  // Process 1234 gets DROP1234.TXT. The name is the same for each rendering of one process.
  file = sys::JoinPath(file, "DROP" + std::to_string(sys::OwnProcessId()) + ".TXT");
  PDRAGTRANSFER x = DrgAllocDragtransfer(1);
  if (!x) return {};
  x->hwndClient = window;
  x->pditem = item;
  x->hstrSelectedRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT>");
  x->hstrRenderToName = DrgAddStrHandle(file.c_str());
  x->usOperation = info->usOperation;
  bool accepted = false;
  g_renderWaiting = true;
  for (int attempt = 0; attempt < kRenderAttempts && !accepted; ++attempt) {
    x->fsReply = 0;
    accepted = DrgSendTransferMsg(item->hwndItem, DM_RENDER, MPFROMP(x), nullptr) != nullptr;
    if (accepted) break;
    // A refusal without the retry flag is final. With it, the loop waits and asks again, except
    // after the last attempt, where waiting would serve nothing, or when the wait reports that the
    // program is quitting.
    if (!(x->fsReply & DMFL_RENDERRETRY)) break;
    if (attempt + 1 < kRenderAttempts && !WaitDispatching(window, g_retryWaitMs)) break;
  }
  g_renderWaiting = false;
  if (!accepted) {
    // Nobody else holds the transfer: its strings and block go now.
    DrgDeleteStrHandle(x->hstrSelectedRMF);
    DrgDeleteStrHandle(x->hstrRenderToName);
    DrgFreeDragtransfer(x);
    return {};
  }
  // The source answers with DM_RENDERCOMPLETE, which frees our hold.
  DrgFreeDragtransfer(x);
  return file;
}

// Turns the first item of a foreign drag into a file name and hands it to the client window. A
// source name means the file already exists and is used in place; without one the source is asked
// to render it.
int ProcessForeignItem(HWND window, PDRAGINFO info) {
  DRAGITEM* item = DrgQueryDragitemPtr(info, 0);
  if (!item) return -1;
  std::string file;
  USHORT kind = kDroppedFileOfSource;
  if (item->hstrSourceName) {
    const std::string container = StringOf(item->hstrContainerName, kRenderNameMax);
    const std::string source = StringOf(item->hstrSourceName, kRenderNameMax);
    if (source.empty()) return -1;
    file = StripTrailingBackslash(container);
    // Joins the parts with exactly one separator: container "/tmp/" with source "a.txt" or
    // "/a.txt" gives "/tmp/a.txt" both times.
    if (source.front() != '/') file += '/';
    file += source;
  } else {
    file = RenderForeignItem(window, info, item);
    if (file.empty()) return -1;
    kind = kDroppedFileRendered;
  }
  // The client window owns the posted copy and frees it.
  char* copy = new (std::nothrow) char[file.size() + 1];
  if (!copy) return -1;
  std::memcpy(copy, file.c_str(), file.size() + 1);
  if (!PostToClient(UM_REPORTERRESUME, MPFROMP(copy), MPFROM2SHORT(1, kind))) {
    delete[] copy;
    // No receiver will remove the rendered file now, so it goes here. A file that belongs to the
    // source is left alone.
    if (kind == kDroppedFileRendered) sys::DeleteFile(file);
    return -1;
  }
  return 0;
}

MRESULT ProcessDrop(HWND window, MPARAM mp2) {
  auto* drop = static_cast<PendingDrop*>(PVOIDFROMMP(mp2));
  // The pointer comes from a posted message, and the drop may have ended since. It is looked up in
  // the list before anything is read from it.
  if (std::find(g_pending.begin(), g_pending.end(), drop) == g_pending.end()) return nullptr;
  // Failure is the starting value, so an unreachable block or an action not listed below is
  // reported to the source as a failed drop.
  int rc = -1;
  if (DrgAccessDraginfo(drop->info)) {
    const DropRequest& r = drop->request;
    const HAB hab = AnchorOf(window);
    switch (r.action) {
      case kDropNote:
        rc = DropNoteOnTarget(hab, r.itemKinds, r.ontoKinds, r.itemId, r.ontoValue);
        break;
      case kDropDateTimeOrType:
        rc = DropDateTimeOrType(r.itemKinds, r.itemId, r.ontoKinds, r.ontoValue);
        break;
      case kDropCommand:
        rc = DropCommandOnIconBar(r.itemKinds, r.ontoKinds, r.itemId);
        break;
      case kDropForeignItem:
        rc = ProcessForeignItem(window, drop->info);
        break;
      default:
        break;
    }
  }
  EndTargetConversation(drop, rc == 0);
  return MRFROMLONG(rc);
}

// Answers the target's DM_RENDER at once and leaves the writing to RenderDragItem, so the target
// is not blocked while the file is made. Once the message is posted, the transfer belongs to
// RenderDragItem, which frees it.
MRESULT PrepareDragRender(HWND window, MPARAM mp1) {
  auto* x = static_cast<PDRAGTRANSFER>(PVOIDFROMMP(mp1));
  if (!x) return MRFROMLONG(FALSE);
  x->fsReply = 0;
  if (x->pditem) {
    if (x->pditem->hstrSourceName) DrgDeleteStrHandle(x->pditem->hstrSourceName);
    // MakeDragInfo leaves the source name empty. It is filled in here because RenderDragItem
    // builds its alternate file name from it when the target gives none.
    x->pditem->hstrSourceName = DrgAddStrHandle(kDragTargetName);
  }
  if (!WinPostMsg(window, UM_DEFERREDRENDER, MPFROMP(x), nullptr)) {
    DrgFreeDragtransfer(x);
    return MRFROMLONG(FALSE);
  }
  return MRFROMLONG(TRUE);
}

MRESULT RenderDragItem(HWND window, MPARAM mp1) {
  auto* x = static_cast<PDRAGTRANSFER>(PVOIDFROMMP(mp1));
  if (!x) return nullptr;
  const bool viewFormat = StringOf(x->hstrSelectedRMF) == "<DRM_OS2FILE,DRF_ZORVELVIEW>";
  if (viewFormat) LogWithValue("Zorvel View format requested!\n", 0);
  std::string file = StringOf(x->hstrRenderToName, kRenderNameMax);
  // When the target names no file, the item's container and source names are joined instead. If
  // either is empty the file name stays empty and the target is told that the rendering failed.
  if (file.empty()) {
    LogWithValue("Attempt to render to empty name; using alternate.\n", 0);
    if (!x->pditem) {
      LogWithValue("pditem is NULL!\n", 0);
    } else {
      LogWithValue("About to check container name...\n", 0);
      LogWithValue("...checked...\n", 0);
      LogWithValue("Calling DrgQueryStrName on for ContainerName...\n", 0);
      std::string container = StringOf(x->pditem->hstrContainerName, kRenderNameMax);
      LogWithValue("Returned from DrgQueryStrName, cb: %d\n", static_cast<int32_t>(container.size()));
      LogWithValue("Calling DrgQueryStrName on for SourceName...\n", 0);
      const std::string source = StringOf(x->pditem->hstrSourceName, kRenderNameMax);
      LogWithValue("Returned from DrgQueryStrName, cb: %d\n", static_cast<int32_t>(source.size()));
      if (!container.empty() && !source.empty()) {
        if (container.back() != '/') container += '/';
        file = container + source;
      }
    }
  }
  USHORT reply = DMFL_RENDERFAIL;
  if (!file.empty()) {
    int rc;
    if (g_source.active && g_source.itemId == static_cast<uint32_t>(-1)) {
      // The whole view: its record, or its list as text by the window
      // that shows it.
      rc = viewFormat ? RenderViewToFile(file)
                      : static_cast<int>(LONGFROMMR(WinSendMsg(window, UM_RENDERTOFILE, MPFROMLONG(-1),
                                                               MPFROMP(file.c_str()))));
    } else {
      // The text is the one remembered by StartDrag, at most 255 characters, and is not looked up
      // again from the item id.
      rc = viewFormat ? RenderViewToFile(file) : WriteTextFile(file, g_source.text);
    }
    reply = rc == 0 ? DMFL_RENDEROK : DMFL_RENDERFAIL;
  }
  // Sent for success and failure alike, since the target releases the transfer's strings on this
  // message. It must come before the free below, which gives up this side's hold on the transfer.
  DrgPostTransferMsg(x->hwndClient, DM_RENDERCOMPLETE, x, reply, 0, FALSE);
  DrgFreeDragtransfer(x);
  return nullptr;
}

// The target's end of a rendering: the transfer's strings and our hold go.
MRESULT RenderComplete(MPARAM mp1) {
  auto* x = static_cast<PDRAGTRANSFER>(PVOIDFROMMP(mp1));
  if (!x) return nullptr;
  DrgDeleteStrHandle(x->hstrSelectedRMF);
  DrgDeleteStrHandle(x->hstrRenderToName);
  DrgFreeDragtransfer(x);
  return nullptr;
}

// The first item of a drag information block handed to the source by a
// desktop object; null unless the block is live and holds items.
const DRAGITEM* FirstItemOf(MPARAM mp1) {
  auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
  if (!info || !DrgAccessDraginfo(info) || DrgQueryDragitemCount(info) == 0) return nullptr;
  return DrgQueryDragitemPtr(info, 0);
}

// A printer object asks the source to print the dropped item on the
// printer it names. Only the drag information block is taken as the item,
// and only for the client's own drag; the destination lives only during
// this message, so the client's print message carries a copy of it.
MRESULT PrintDroppedItem(MPARAM mp1, MPARAM mp2) {
  const DRAGITEM* item = FirstItemOf(mp1);
  if (!item || item->ulItemID == 0 || !g_source.active || item->ulItemID != g_source.itemId) {
    return MRFROMLONG(DRR_ABORT);
  }
  std::unique_ptr<DroppedPrinter> printer = CopyDroppedPrinter(static_cast<const PRINTDEST*>(PVOIDFROMMP(mp2)));
  if (!printer) return MRFROMLONG(DRR_ABORT);
  const uint32_t id = item->ulItemID;
  const DragKind kinds = DraggedKindsOfType(TrueTypeOf(item).c_str());
  // A date prints its day, a view item with an id of its own prints the calendar, and everything
  // else, including the whole view with id -1, prints as a view.
  ULONG msg = UM_PRINTVIEW;
  if (kinds & kDragDate) {
    msg = UM_PRINTDAY;
  } else if ((kinds & kDragView) && id != static_cast<uint32_t>(-1)) {
    msg = UM_PRINTCALENDAR;
  }
  // From here the message parameter owns the copied printer. If the post fails, it is taken back
  // below and destroyed.
  const MPARAM dest = ReleaseDroppedPrinter(std::move(printer));
  if (!PostToClient(msg, MPFROMLONG(id), dest)) {
    TakeDroppedPrinter(dest);  // nobody received it
    return MRFROMLONG(DRR_ABORT);
  }
  return MRFROMLONG(DRR_SOURCE);
}

// The shredder asks the source to discard the dropped item: the client
// asks the user before erasing the note.
MRESULT DiscardDroppedItem(MPARAM mp1) {
  const DRAGITEM* item = FirstItemOf(mp1);
  if (!item) return MRFROMLONG(DRR_ABORT);
  PostToClient(UM_ERASENOTE, MPFROMLONG(item->ulItemID), MPFROMLONG(0));
  return MRFROMLONG(DRR_SOURCE);
}

}  // namespace

// Removes one trailing separator of either kind. A lone "/" becomes empty, which still works in
// ProcessForeignItem because it puts the separator back.
std::string StripTrailingBackslash(std::string path) {
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

PDRAGINFO MakeDragInfo(HWND source, DragKind kinds, uint32_t itemId) {
  kinds = NormalizeDragKind(kinds);
  PDRAGINFO info = DrgAllocDraginfo(1);
  if (!info) return nullptr;
  DRAGITEM item{};
  item.hwndItem = source;
  item.ulItemID = itemId;
  item.hstrType = DrgAddStrHandle(DragTypeString(kinds).c_str());
  item.hstrRMF = DrgAddStrHandle(DragRenderList(kinds).c_str());
  item.hstrContainerName = DrgAddStrHandle(CurrentDirectoryWithSeparator().c_str());
  // Left null on purpose: a target reads a missing source name as a sign that there is no file yet
  // and that it must ask for rendering, as ProcessForeignItem itself does.
  item.hstrSourceName = 0;
  item.hstrTargetName = DrgAddStrHandle(kDragTargetName);
  item.fsControl = 0;
  item.fsSupportedOps = DragSupportedOps(kinds);
  if (!DrgSetDragitem(info, &item, sizeof(item), 0)) {
    // The item never got into the block, so freeing the block would not release its strings; each
    // handle is deleted by itself.
    DrgDeleteStrHandle(item.hstrType);
    DrgDeleteStrHandle(item.hstrRMF);
    DrgDeleteStrHandle(item.hstrContainerName);
    DrgDeleteStrHandle(item.hstrTargetName);
    DrgFreeDraginfo(info);
    return nullptr;
  }
  info->hwndSource = source;
  return info;
}

// Runs one drag from start to finish. It returns 0 when the id is 0 or no block could be made, and
// 1 once a drag has run, even if the user cancelled it.
int StartDrag(HAB, HWND source, DragKind kinds, uint32_t itemId, const std::string& text) {
  kinds = NormalizeDragKind(kinds);
  if (itemId == 0) return 0;
  PDRAGINFO info = MakeDragInfo(source, kinds, itemId);
  if (!info) return 0;
  // Recorded before DrgDrag, which does not return until the drag is over; messages that arrive
  // meanwhile look the item up here.
  g_source.active = true;
  g_source.itemId = itemId;
  g_source.text = text.substr(0, kDragTextMax);
  g_source.info = info;

  DRAGIMAGE image{};
  image.cb = sizeof(image);
  image.hImage = LoadPointerCached(DragPointerId(kinds, itemId));
  image.fl = DRG_ICON;
  const HWND target = DrgDrag(source, info, &image, 1, VK_ENDDRAG, nullptr);
  // The second test guards against freeing twice: an end message handled during DrgDrag may
  // already have cleared the remembered drag. After a successful drop the block is left for
  // DM_ENDCONVERSATION.
  if (!target && g_source.info == info) {
    // No drop: nobody else will end this drag.
    DrgDeleteDraginfoStrHandles(info);
    FreeSourceDragInfo(itemId);
  }
  return 1;
}

int StartListDrag(HAB hab, HWND source, DragKind kinds, uint32_t itemId, const std::string& text) {
  return StartDrag(hab, source, kinds, itemId, text);
}

// The answers differ in force: DOR_NODROP refuses for the moment, DOR_NODROPOP refuses this
// operation but not another, and DOR_NEVERDROP refuses the item altogether, so the system stops
// asking until the pointer leaves and returns.
MRESULT EvaluateDragOver(HAB, HWND, DragKind target, PDRAGINFO info, uint32_t targetId) {
  if (g_renderWaiting) return MRFROM2SHORT(DOR_NODROP, 0);
  if (!info || !DrgAccessDraginfo(info)) return MRFROM2SHORT(DOR_NODROPOP, 0);
  const DRAGITEM* first = DrgQueryDragitemPtr(info, 0);
  if (!first) return MRFROM2SHORT(DOR_NEVERDROP, 0);
  const DragKind dragged = DraggedKindsOfType(TrueTypeOf(first).c_str());
  // The id of an item whose type is not one of the client's own means nothing here, so it is
  // passed on as 0.
  const uint32_t itemId = dragged ? first->ulItemID : 0;
  const USHORT op = ResolveDragOperation(info->usOperation, dragged, itemId, target);
  if (op == 0) return MRFROM2SHORT(DOR_NODROPOP, 0);
  USHORT indicator = DOR_DROP;
  const ULONG count = DrgQueryDragitemCount(info);
  // Every item must support the operation and offer a usable format, and the first that does not
  // decides the answer. Kinds and id are taken from the first item for the whole drag.
  for (ULONG i = 0; i < count; ++i) {
    const DRAGITEM* item = DrgQueryDragitemPtr(info, i);
    const USHORT needed = op == DO_MOVE ? DO_MOVEABLE : DO_COPYABLE;
    if (!item || !(item->fsSupportedOps & needed)) {
      indicator = DOR_NODROPOP;
      break;
    }
    const bool text = DrgVerifyRMF(item, DRM_OS2FILE, DRF_TEXT);
    // Commands may also come in an unknown format, because a drop of one can be carried out from
    // its id without any file.
    const bool command = (dragged & kDragCommand) && DrgVerifyRMF(item, DRM_OS2FILE, DRF_UNKNOWN);
    if (!text && !command) {
      indicator = DOR_NEVERDROP;
      break;
    }
    indicator = DragOverIndicator(target, dragged, itemId, targetId, op);
  }
  return MRFROM2SHORT(indicator, op);
}

MRESULT Drop(HAB, HWND window, DragKind target, PDRAGINFO info, uint32_t targetId) {
  if (!info || !DrgAccessDraginfo(info)) {
    LogWithValue("Can't access Draginfo (Drop)!\n", 0);
    return nullptr;
  }
  auto* drop = new (std::nothrow) PendingDrop;
  if (!drop) {
    LogWithValue("No memory for drop request: %d\n", 0);
    return nullptr;
  }
  drop->info = info;
  // Listed before the remaining checks, because EndTargetConversation ignores drops that are not
  // in the list; the failure paths below rely on it to free the drop and its block.
  g_pending.push_back(drop);
  const DRAGITEM* first = DrgQueryDragitemPtr(info, 0);
  if (!first) {
    LogWithValue("Can't access drag item (Drop)!\n", 0);
    EndTargetConversation(drop, false);
    return nullptr;
  }
  if (g_renderWaiting) {
    // A drop while another waits for its rendering is refused outright.
    EndTargetConversation(drop, false);
    return nullptr;
  }
  const std::string type = TrueTypeOf(first);
  const DragKind dragged = DraggedKindsOfType(type.c_str());
  const USHORT op = ResolveDragOperation(info->usOperation, dragged, dragged ? first->ulItemID : 0, target);
  drop->request = ClassifyDrop(target, targetId, type.c_str(), first->ulItemID, op);
  // On success the block and the drop stay held until ProcessDrop runs. If the post fails nobody
  // would end them, so it is done at once.
  if (!WinPostMsg(window, UM_DEFERREDDROP, MPFROMP(info), MPFROMP(drop))) EndTargetConversation(drop, false);
  return nullptr;
}

MRESULT DropHelp(HAB, HWND, DragKind target, PDRAGINFO info) {
  if (!info || !DrgAccessDraginfo(info)) {
    LogWithValue("Can't access Draginfo (DropHelp)!\n", 0);
    return nullptr;
  }
  const DRAGITEM* first = DrgQueryDragitemPtr(info, 0);
  if (!first) {
    LogWithValue("Can't access drag item (DropHelp)!\n", 0);
    return nullptr;
  }
  const ULONG panel = DropHelpPanelId(target, TrueTypeOf(first).c_str());
  PostToClient(UM_HELPFORID, MPFROMLONG(panel), nullptr);
  // A drag of another program ends with the help: its block is ours to
  // free. The client's own drag is ended by its source.
  if (!HeldAsTarget(info) && !(g_source.active && g_source.info == info)) {
    DrgDeleteDraginfoStrHandles(info);
    DrgFreeDraginfo(info);
  }
  return nullptr;
}

// The set is wider than what HandleDragMessage acts on: DM_RENDERPREPARE and DM_PRINT are claimed
// as well but get its null answer.
bool IsDragLayerMessage(ULONG msg) {
  switch (msg) {
    case DM_DISCARDOBJECT:
    case DM_PRINTOBJECT:
    case DM_RENDERPREPARE:
    case DM_RENDERCOMPLETE:
    case DM_RENDER:
    case DM_PRINT:
    case DM_ENDCONVERSATION:
    case UM_DEFERREDDROP:
    case UM_DEFERREDRENDER:
      return true;
    default:
      return false;
  }
}

// Gives the plain number of a window drag message, whether it came directly or shifted by
// UM_CHILDDRAGBASE: DM_DROP and UM_CHILDDRAGBASE + DM_DROP both give DM_DROP. Anything else gives
// 0.
ULONG WindowDragMessage(ULONG msg) {
  const ULONG plain = msg >= UM_CHILDDRAGBASE ? msg - UM_CHILDDRAGBASE : msg;
  switch (plain) {
    case WM_BEGINDRAG:
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROP:
    case DM_DROPHELP:
      if (msg == plain || msg == UM_CHILDDRAGBASE + plain) return plain;
      return 0;
    default:
      return 0;
  }
}

// For WM_BEGINDRAG, kinds and id describe the item being dragged; for the other messages they
// describe the target under the pointer.
MRESULT RunWindowDrag(HWND window, ULONG dragMsg, MPARAM mp1, DragKind kinds, uint32_t id, const std::string& text) {
  const HAB hab = AnchorOf(window);
  auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
  switch (dragMsg) {
    case WM_BEGINDRAG:
      return MRFROMLONG(StartDrag(hab, window, kinds, id, text));
    case DM_DRAGOVER:
      return EvaluateDragOver(hab, window, kinds, info, id);
    case DM_DROP:
      return Drop(hab, window, kinds, info, id);
    case DM_DROPHELP:
      return DropHelp(hab, window, kinds, info);
    default:
      return nullptr;
  }
}

MRESULT RunChildDrag(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2, ChildDragSpot* spot, const std::string& text,
                     void (*emphasis)(HWND child, bool on)) {
  const ULONG dm = WindowDragMessage(msg);
  // Keeps at most one child emphasised: the old one is switched off before the new one is switched
  // on, and nothing is repainted while the pointer stays on the same child.
  const auto setEmphasis = [&](HWND child) {
    if (spot->emphasised == child) return;
    if (spot->emphasised && emphasis) emphasis(spot->emphasised, false);
    spot->emphasised = child;
    if (child && emphasis) emphasis(child, true);
  };
  // Handled before the test of spot->kinds, so the emphasis is cleared even when the pointer is no
  // longer over a spot that takes part in drags.
  if (dm == DM_DRAGLEAVE) {
    setEmphasis(0);
    return WinDefWindowProc(window, msg, mp1, mp2);
  }
  if (dm == 0 || spot->kinds == 0) return WinDefWindowProc(window, msg, mp1, mp2);
  switch (dm) {
    case DM_DRAGOVER:
      setEmphasis(spot->child);
      break;
    case DM_DROP:
      // A drop is not followed by DM_DRAGLEAVE, so the emphasis has to go here.
      setEmphasis(0);
      break;
    case WM_BEGINDRAG: {
      const HWND source = spot->checkSource ? spot->child : 0;
      if (source) WinSendMsg(source, BM_SETCHECK, MPFROMSHORT(1), nullptr);
      RunWindowDrag(window, dm, mp1, spot->kinds, spot->value, text);
      // The drag has run to its end by now, and the button may have been destroyed meanwhile,
      // hence the check before it is reset.
      if (source && WinIsWindow(0, source)) WinSendMsg(source, BM_SETCHECK, MPFROMSHORT(0), nullptr);
      return MRFROMLONG(TRUE);
    }
    default:
      break;
  }
  return RunWindowDrag(window, dm, mp1, spot->kinds, spot->value, text);
}

MRESULT RunNoteListDrag(HWND owner, HWND list, USHORT code, MPARAM mp2, bool* between) {
  const HAB hab = AnchorOf(owner);
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  // Entries count as book entries for kind 9, and for kind 4 only when the request starts at the
  // phone book's start time. The extra kind then applies both to dragging from the list and to
  // dropping on it.
  const bool book = kind == 9 || (kind == 4 && request.startTime == kPhoneBookStartTime);
  DragKind kinds = static_cast<DragKind>(kDragNote | (book ? kDragBookEntry : 0));
  if (code == CN_INITDRAG) {
    const auto* init = static_cast<const CNRDRAGINIT*>(PVOIDFROMMP(mp2));
    const uint32_t id = init ? GetListRecordNoteId(init->pRecord) : 0;
    // An id of 0 means there is no note under the pointer, so no drag starts.
    if (!id) return nullptr;
    const std::string text = GetListRecordText(init->pRecord);
    SetListRecordEmphasis(list, init->pRecord, 1);
    StartListDrag(hab, owner, kinds, id, text);
    if (WinIsWindow(0, list)) SetListRecordEmphasis(list, nullptr, 0);
    return nullptr;
  }
  const auto* over = static_cast<const CNRDRAGINFO*>(PVOIDFROMMP(mp2));
  const uint32_t id = over ? GetListRecordNoteId(over->pRecord) : 0;
  PDRAGINFO info = over ? over->pDragInfo : nullptr;
  switch (code) {
    case CN_DRAGAFTER:
      *between = true;
      return EvaluateDragOver(hab, owner, static_cast<DragKind>(kinds | kDragBetween), info, id);
    case CN_DRAGOVER:
      *between = false;
      return EvaluateDragOver(hab, owner, kinds, info, id);
    case CN_DRAGLEAVE:
      *between = false;
      return nullptr;
    case CN_DROP:
      if (*between) kinds |= kDragBetween;
      *between = false;
      return Drop(hab, owner, kinds, info, id);
    case CN_DROPHELP:
      return DropHelp(hab, owner, kinds, info);
    default:
      return nullptr;
  }
}

MRESULT HandleDragMessage(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case DM_DISCARDOBJECT:
      return DiscardDroppedItem(mp1);
    case DM_PRINTOBJECT:
      return PrintDroppedItem(mp1, mp2);
    case DM_RENDER:
      return PrepareDragRender(window, mp1);
    case DM_RENDERCOMPLETE:
      return RenderComplete(mp1);
    case DM_ENDCONVERSATION:
      FreeSourceDragInfo(LONGFROMMP(mp1));
      return nullptr;
    case UM_DEFERREDDROP:
      return ProcessDrop(window, mp2);
    case UM_DEFERREDRENDER:
      return RenderDragItem(window, mp1);
    default:
      return nullptr;
  }
}

ClientState* QueryActiveClientState() {
  const HWND client = GetClientWindow();
  if (!client) return nullptr;
  return static_cast<ClientState*>(PVOIDFROMMR(WinSendMsg(client, UM_QUERYACTIVEDIALOG, nullptr, nullptr)));
}

int RenderViewToFile(const std::string& fileName) {
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  // The kind is returned apart from the request, while the file holds a single record, so it is
  // stored in the request before encoding.
  request.postType = kind;
  uint8_t record[kNoteRecordSize];
  EncodeNoteRecord(request, record);
  sys::FileHandle file = sys::kNoFile;
  int rc = CreateTextFile(fileName, &file);
  if (rc != 0) return rc;
  rc = sys::Write(file, record, sizeof(record));
  // The file is closed even after a failed write, and the write's error takes precedence. A failed
  // close is reported too, since data may not have reached the file.
  const int closed = sys::CloseFile(file);
  return rc != 0 ? rc : closed;
}

void PaintDragEmphasis(HWND button, bool pressed, int area, ULONG style) {
  if (!button) return;
  if (pressed) style |= 0x80;
  // During a drag the screen is locked against ordinary drawing, so the presentation space comes
  // from DrgGetPS and must go back through DrgReleasePS.
  HPS hps = DrgGetPS(button);
  if (!hps) return;
  USERBUTTON paint{};
  paint.hwnd = button;
  paint.hps = hps;
  // The button's default, highlighted and disabled states are gathered by hand as an owner-draw
  // notice would bring them, so the usual painting routine can be used.
  const ULONG windowStyle = WinQueryWindowULong(button, QWL_STYLE);
  if (windowStyle & BS_DEFAULT) paint.fsState |= BDS_DEFAULT;
  if (WinSendMsg(button, BM_QUERYHILITE, nullptr, nullptr)) paint.fsState |= BDS_HILITED;
  if (!WinIsWindowEnabled(button)) paint.fsState |= BDS_DISABLED;
  PaintOwnerDrawnButton(paint, area, style);
  DrgReleasePS(hps);
}

void DrawDragTargetBox(HWND window, const POINTL& corner, const POINTL& opposite) {
  HPS hps = DrgGetPS(window);
  if (!hps) return;
  DrawInvertedFrame(window, hps, corner, opposite);
  DrgReleasePS(hps);
}

void DrawDottedBox(HWND window, const POINTL& corner, const POINTL& opposite) {
  // Unlike DrawDragTargetBox this takes an ordinary presentation space, so it is for drawing while
  // no drag is under way.
  HPS hps = WinGetPS(window);
  if (!hps) return;
  GpiSetLineType(hps, LINETYPE_DOT);
  DrawInvertedFrame(window, hps, corner, opposite);
  WinReleasePS(hps);
}

DragLayerState QueryDragLayerState() {
  DragLayerState s;
  s.sourceActive = g_source.active;
  s.sourceItemId = g_source.itemId;
  s.sourceText = g_source.text;
  s.pendingDrops = static_cast<int>(g_pending.size());
  s.renderWaiting = g_renderWaiting;
  return s;
}

void SetRenderRetryWaitForTesting(ULONG milliseconds) { g_retryWaitMs = milliseconds; }

}  // namespace olm
