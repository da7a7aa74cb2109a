// Drag information and transfer blocks: allocation, access, items and
// freeing, with a registry that lets every call check the pointer it gets.
//
// Invariants:
// - Every block the layer handed out is in `blocks` from its allocation
//   until it leaves the quarantine; the memory stays allocated that long, so
//   no new block can take the address of one a caller may still hold.
// - A block is usable while `freed` is false. A drag information block
//   freed during its drag (`pins` > 0) stays usable until the drag ends.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>

#include "platform/gui/services/drag.h"
#include "platform/gui/services/drag_internal.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/window.h"

namespace gui {
namespace {

// Hands out drag blocks from the heap and records each by start address in one mutex-guarded
// registry, where later calls look up the pointer they get before using it. Information blocks are
// found by exact start address and kept usable by pins while a drag runs; transfer blocks are
// found by an address anywhere inside them and counted by holds. Both end in the same quarantine,
// whose oldest entry is released once it overflows. Functions ending in Locked expect the caller
// to hold the mutex, which is not recursive.
constexpr ULONG kMaxItems = 1000;
constexpr ULONG kMaxTransfers = 1000;
// Freed blocks whose addresses stay reserved.
constexpr size_t kQuarantine = 64;

enum class Kind { kInfo, kTransfer };

struct Block {
  Kind kind = Kind::kInfo;
  void* memory = nullptr;
  size_t size = 0;
  ULONG count = 0;         // items or transfer records
  bool freed = false;      // given back by its holders (or waiting for its drag)
  int pins = 0;            // running drags (info blocks)
  // Set when DrgFreeDraginfo meets a pinned block; `freed` stays false until the last unpin.
  bool free_pending = false;
  int holds = 0;           // transfer blocks: allocation + accepted DM_RENDERs
};

// The mutex guards the bookkeeping only; item and transfer contents are read and written outside
// it.
struct Registry {
  std::mutex mu;
  std::map<const void*, Block> blocks;  // by start address
  std::deque<const void*> quarantine;   // oldest first
};

// Allocated once and not destroyed, so calls made while static objects are torn down still find
// it.
Registry& TheRegistry() {
  static auto* r = new Registry;
  return *r;
}

// The block that contains p (lock held); null when none.
Block* ContainingLocked(Registry& r, const void* p) {
  if (!p || r.blocks.empty()) return nullptr;
  // upper_bound finds the first block starting after p, so only the one before it can contain p.
  // With a block at 1000 of size 80, 1040 is inside and 1080 is already outside.
  auto it = r.blocks.upper_bound(p);
  if (it == r.blocks.begin()) return nullptr;
  --it;
  const char* start = static_cast<const char*>(it->first);
  if (static_cast<const char*>(p) >= start + it->second.size) return nullptr;
  return &it->second;
}

// Compares addresses without reading through the pointer, so a stale one does no harm here.
// Quarantined blocks are returned too; callers must check `freed`.
Block* InfoLocked(Registry& r, const DRAGINFO* pdinfo) {
  auto it = r.blocks.find(pdinfo);
  if (it == r.blocks.end() || it->second.kind != Kind::kInfo) return nullptr;
  return &it->second;
}

void QuarantineLocked(Registry& r, Block& b, const void* address) {
  b.freed = true;
  r.quarantine.push_back(address);
  // The 65th block to enter pushes out the first: its memory is released and its entry erased
  // together. The block just added is at the back, so `b` itself is not the one erased.
  while (r.quarantine.size() > kQuarantine) {
    const void* old = r.quarantine.front();
    r.quarantine.pop_front();
    auto it = r.blocks.find(old);
    if (it != r.blocks.end()) {
      std::free(it->second.memory);
      r.blocks.erase(it);
    }
  }
}

// Items start right after the 20-byte header: item 2 is at 20 + 2 * 36 = 92. The index is not
// checked here.
DRAGITEM* ItemAt(DRAGINFO* pdinfo, ULONG i) {
  return reinterpret_cast<DRAGITEM*>(reinterpret_cast<char*>(pdinfo) + sizeof(DRAGINFO)) + i;
}

// The item slot i of a usable block; null (error recorded) otherwise.
DRAGITEM* UsableItem(PDRAGINFO pdinfo, ULONG i) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  Block* b = InfoLocked(r, pdinfo);
  if (!b || b->freed || i >= b->count) {
    SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return nullptr;
  }
  return ItemAt(pdinfo, i);
}

}  // namespace

bool IsUsableDragInfo(const DRAGINFO* pdinfo) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  Block* b = InfoLocked(r, pdinfo);
  return b && !b->freed;
}

// Each successful pin needs one UnpinDragInfo, or a free requested meanwhile never takes effect.
bool PinDragInfo(PDRAGINFO pdinfo) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  Block* b = InfoLocked(r, pdinfo);
  if (!b || b->freed) return false;
  ++b->pins;
  return true;
}

void UnpinDragInfo(PDRAGINFO pdinfo) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  Block* b = InfoLocked(r, pdinfo);
  if (!b || b->pins == 0) return;
  // Carries out the postponed free. With two pins and a free in between, the first unpin leaves
  // the block usable and the second quarantines it.
  if (--b->pins == 0 && b->free_pending) {
    b->free_pending = false;
    QuarantineLocked(r, *b, pdinfo);
  }
}

// p may point at any record of the block; the hold counts for the whole block, not for that
// record.
bool HoldDragTransfer(const void* p) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  Block* b = ContainingLocked(r, p);
  if (!b || b->kind != Kind::kTransfer || b->freed) return false;
  ++b->holds;
  return true;
}

void ReleaseDragTransferHold(const void* p) { DrgFreeDragtransfer(const_cast<PDRAGTRANSFER>(static_cast<const DRAGTRANSFER*>(p))); }

// A block whose free is pending still counts as live.
size_t LiveDragInfoCount() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  size_t n = 0;
  for (auto& [p, b] : r.blocks) n += b.kind == Kind::kInfo && !b.freed;
  return n;
}

size_t LiveDragTransferCount() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  size_t n = 0;
  for (auto& [p, b] : r.blocks) n += b.kind == Kind::kTransfer && !b.freed;
  return n;
}

}  // namespace gui

PDRAGINFO DrgAllocDraginfo(ULONG cditem) {
  if (cditem == 0 || cditem > gui::kMaxItems) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return nullptr;
  }
  // Three items take 20 + 3 * 36 = 128 bytes. The limit of 1000 items also keeps the count within
  // the 16-bit cditem.
  const size_t size = sizeof(DRAGINFO) + static_cast<size_t>(cditem) * sizeof(DRAGITEM);
  void* memory = std::calloc(1, size);
  if (!memory) {
    gui::SetLastError(PMERR_HEAP_OUT_OF_MEMORY);
    return nullptr;
  }
  auto* info = new (memory) DRAGINFO{};
  for (ULONG i = 0; i < cditem; ++i) new (gui::ItemAt(info, i)) DRAGITEM{};
  info->cbDraginfo = static_cast<ULONG>(size);
  info->cbDragitem = sizeof(DRAGITEM);
  info->cditem = static_cast<USHORT>(cditem);
  info->usOperation = DO_DEFAULT;
  gui::Registry& r = gui::TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  gui::Block b;
  b.kind = gui::Kind::kInfo;
  b.memory = memory;
  b.size = size;
  b.count = cditem;
  // Registered only once filled in. The address cannot clash with an entry, since quarantined
  // memory is still allocated.
  r.blocks[memory] = b;
  return info;
}

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo) {
  if (gui::IsUsableDragInfo(pdinfo)) return TRUE;
  gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
  return FALSE;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
  gui::Registry& r = gui::TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  gui::Block* b = gui::InfoLocked(r, pdinfo);
  if (!b) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  // A known block freed earlier, or waiting for its drag, gets a different error from a pointer
  // the registry does not know.
  if (b->freed || b->free_pending) {
    gui::SetLastError(PMERR_SOURCE_SAME_AS_TARGET);
    return FALSE;
  }
  // The caller is told the free succeeded, though the block stays usable until UnpinDragInfo drops
  // the last pin.
  if (b->pins > 0) {
    b->free_pending = true;
    return TRUE;
  }
  gui::QuarantineLocked(r, *b, pdinfo);
  return TRUE;
}

BOOL DrgSetDragitem(PDRAGINFO pdinfo, const DRAGITEM* pditem, ULONG cbBuffer, ULONG iItem) {
  // A larger buffer is accepted as well, but exactly one DRAGITEM is copied.
  if (!pditem || cbBuffer < sizeof(DRAGITEM)) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  DRAGITEM* slot = gui::UsableItem(pdinfo, iItem);
  if (!slot) return FALSE;
  *slot = *pditem;
  return TRUE;
}

BOOL DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem) {
  if (!pditem || cbBuffer < sizeof(DRAGITEM)) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  DRAGITEM* slot = gui::UsableItem(pdinfo, iItem);
  if (!slot) return FALSE;
  *pditem = *slot;
  return TRUE;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG iItem) { return gui::UsableItem(pdinfo, iItem); }

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo) {
  gui::Registry& r = gui::TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  gui::Block* b = gui::InfoLocked(r, pdinfo);
  if (!b || b->freed) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  return b->count;
}

BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo) {
  const ULONG n = DrgQueryDragitemCount(pdinfo);
  // Blocks have at least one item, so a count of 0 can only mean failure, with the error already
  // recorded.
  if (n == 0) return FALSE;
  for (ULONG i = 0; i < n; ++i) {
    DRAGITEM* item = DrgQueryDragitemPtr(pdinfo, i);
    if (!item) return FALSE;
    // Items may share handles; each is deleted once and then cleared.
    for (HSTR* h : {&item->hstrType, &item->hstrRMF, &item->hstrContainerName, &item->hstrSourceName,
                    &item->hstrTargetName}) {
      if (*h) DrgDeleteStrHandle(*h);
      *h = 0;
    }
  }
  // A handle shared by two slots is passed to DrgDeleteStrHandle twice; its results are ignored,
  // and an error it left behind is dropped here.
  gui::ClearLastError();
  return TRUE;
}

PDRAGTRANSFER DrgAllocDragtransfer(ULONG cdxfer) {
  if (cdxfer == 0 || cdxfer > gui::kMaxTransfers) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return nullptr;
  }
  const size_t size = static_cast<size_t>(cdxfer) * sizeof(DRAGTRANSFER);
  void* memory = std::calloc(1, size);
  if (!memory) {
    gui::SetLastError(PMERR_HEAP_OUT_OF_MEMORY);
    return nullptr;
  }
  auto* first = static_cast<DRAGTRANSFER*>(memory);
  for (ULONG i = 0; i < cdxfer; ++i) {
    new (first + i) DRAGTRANSFER{};
    first[i].cb = sizeof(DRAGTRANSFER);
  }
  gui::Registry& r = gui::TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  gui::Block b;
  b.kind = gui::Kind::kTransfer;
  b.memory = memory;
  b.size = size;
  b.count = cdxfer;
  // The allocation's own hold; HoldDragTransfer adds the others.
  b.holds = 1;
  r.blocks[memory] = b;
  return first;
}

BOOL DrgFreeDragtransfer(PDRAGTRANSFER pdxfer) {
  gui::Registry& r = gui::TheRegistry();
  std::lock_guard<std::mutex> lk(r.mu);
  gui::Block* b = gui::ContainingLocked(r, pdxfer);
  if (!b || b->kind != gui::Kind::kTransfer) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  if (b->freed) {
    gui::SetLastError(PMERR_SOURCE_SAME_AS_TARGET);
    return FALSE;
  }
  // After one HoldDragTransfer the count is 2, so the second free quarantines the block. The start
  // address is passed, not pdxfer, which may point at a later record that the quarantine's lookup
  // would not find.
  if (--b->holds == 0) gui::QuarantineLocked(r, *b, b->memory);
  return TRUE;
}

HPS DrgGetPS(HWND hwnd) { return WinGetPS(hwnd); }

BOOL DrgReleasePS(HPS hps) { return WinReleasePS(hps); }
