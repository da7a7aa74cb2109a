// Containers and value sets in real drags: a row dragged out of one
// container with the drag engine (started from the container's init-drag
// notification) and dropped on a row of another container, between its
// rows, and on a value set item; the targets learn of it through their
// notifications and take the item from the drag information.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gui/core/backend_events.h"
#include "platform/gui/controls/container.h"
#include "platform/gui/services/drag.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/tests/gui_test_support.h"
#include "platform/gui/controls/value_set.h"

namespace {

// Drives whole drags with injected mouse input and checks what the windows on both ends were told.
// A button 2 drag on a source row makes the container send CN_INITDRAG to SourceOwnerProc, which
// builds the drag information and calls DrgDrag. TargetOwnerProc or PaletteOwnerProc then answers
// the drag-over notifications and takes the drop. The procedures are plain functions, so they
// report to the tests through g_log, which has to be reset before each drag whose events are
// judged on their own. The drag information has one owner at a time: the target frees it after a
// drop, the source when nothing took it.
struct Row {
  RECORDCORE core;
  ULONG id;
  PSZ text;
  char buf[24];
};

struct Log {
  std::vector<std::string> events;
  HWND drop_window = 0;  // what DrgDrag answered
  void Add(const std::string& e) { events.push_back(e); }
};
Log g_log;

// Gives 0 when the drag information can't be accessed or holds no item. Row ids start at 1, so a
// logged 0 can't be mistaken for a real row.
ULONG ItemIdOf(PDRAGINFO info) {
  if (!DrgAccessDraginfo(info)) return 0;
  PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
  return item ? item->ulItemID : 0;
}

// The string handles go first, since they are found through the items inside the block that the
// second call frees.
void FreeDropped(PDRAGINFO info) {
  DrgDeleteDraginfoStrHandles(info);
  DrgFreeDraginfo(info);
}

MRESULT SourceOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CONTROL || SHORT2FROMMP(mp1) != CN_INITDRAG) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  auto* init = static_cast<PCNRDRAGINIT>(mp2);
  // A drag begun away from the rows carries no record. Nothing has been allocated yet, so leaving
  // here needs no cleanup.
  if (!init->pRecord) return nullptr;
  // The cast works because the RECORDCORE is the first member of Row; it has to stay first.
  const auto* row = reinterpret_cast<const Row*>(init->pRecord);
  PDRAGINFO info = DrgAllocDraginfo(1);
  DRAGITEM item{};
  item.hwndItem = hwnd;
  item.ulItemID = row->id;
  item.hstrType = DrgAddStrHandle("Zorvel Note,Plain Text");
  item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT>");
  item.hstrContainerName = DrgAddStrHandle("/tmp/");
  item.hstrTargetName = DrgAddStrHandle("ZORVEL.TXT");
  item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
  DrgSetDragitem(info, &item, sizeof(item), 0);
  info->hwndSource = hwnd;
  DRAGIMAGE img{};
  img.cb = sizeof(img);
  img.hImage = WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);
  img.fl = DRG_ICON;
  // Source emphasis is put on before DrgDrag and taken off once it returns, whether or not there
  // was a drop.
  WinSendMsg(init->hwndCnr, CM_SETRECORDEMPHASIS, init->pRecord, MPFROM2SHORT(TRUE, CRA_SOURCE));
  g_log.Add("source:drag " + std::to_string(row->id));
  g_log.drop_window = DrgDrag(hwnd, info, &img, 1, VK_ENDDRAG, nullptr);
  WinSendMsg(init->hwndCnr, CM_SETRECORDEMPHASIS, init->pRecord, MPFROM2SHORT(FALSE, CRA_SOURCE));
  // A window answered by DrgDrag means that its owner has handled the drop and already freed the
  // block, so freeing it here too would be a double free. With 0 the block is still ours.
  if (!g_log.drop_window) FreeDropped(info);
  return nullptr;
}

// The marker stands for "before the first row" and is no real record, so it must be recognised
// before a pointer is read as a Row.
bool IsCnrMarkerForTest(PRECORDCORE r) { return r == CnrMarker(CMA_FIRST); }

// Takes drops on rows that allow them and between rows.
MRESULT TargetOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CONTROL) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  const USHORT code = SHORT2FROMMP(mp1);
  if (code == CN_DRAGOVER || code == CN_DRAGAFTER || code == CN_DROP) {
    auto* d = static_cast<PCNRDRAGINFO>(mp2);
    // Both a missing record and the first-row marker are logged as row 0.
    const ULONG row = d->pRecord && !IsCnrMarkerForTest(d->pRecord) ? reinterpret_cast<Row*>(d->pRecord)->id : 0;
    const std::string where = (code == CN_DRAGAFTER ? "after " : "on ") + std::to_string(row);
    if (code == CN_DROP) {
      // The item id is read before FreeDropped, which invalidates the information. Source row 3
      // dropped on row 104 gives "target:drop 3 104".
      g_log.Add("target:drop " + std::to_string(ItemIdOf(d->pDragInfo)) + " " + std::to_string(row));
      FreeDropped(d->pDragInfo);
      return nullptr;
    }
    g_log.Add("target:" + where);
    // The container reports a row without CRA_DROPONABLE as no record, so this is where such rows
    // are refused. The event is logged before that, so a refused row still leaves "target:on 0".
    if (!d->pRecord) return MRFROM2SHORT(DOR_NODROP, 0);
    return MRFROM2SHORT(DOR_DROP, DO_COPY);
  }
  if (code == CN_DRAGLEAVE) g_log.Add("target:leave");
  return nullptr;
}

MRESULT PaletteOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CONTROL) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  const USHORT code = SHORT2FROMMP(mp1);
  if (code == VN_DRAGOVER) return MRFROM2SHORT(DOR_DROP, DO_COPY);
  if (code == VN_DROP) {
    auto* d = static_cast<PVSDRAGINFO>(mp2);
    g_log.Add("palette:drop " + std::to_string(ItemIdOf(d->pDragInfo)) + " " + std::to_string(d->usRow) + "," +
              std::to_string(d->usColumn));
    FreeDropped(d->pDragInfo);
  }
  return nullptr;
}

class ContainerDragTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_log = Log{};
    ASSERT_TRUE(WinRegisterClass(hab_, "CnrDrag.Source", &SourceOwnerProc, 0, 0));
    ASSERT_TRUE(WinRegisterClass(hab_, "CnrDrag.Target", &TargetOwnerProc, 0, 0));
    ASSERT_TRUE(WinRegisterClass(hab_, "CnrDrag.Palette", &PaletteOwnerProc, 0, 0));
    source_ = WinCreateWindow(HWND_DESKTOP, "CnrDrag.Source", "", WS_VISIBLE, 0, 0, 250, 200, 0, HWND_TOP, 1, 0, 0);
    target_ = WinCreateWindow(HWND_DESKTOP, "CnrDrag.Target", "", WS_VISIBLE, 300, 0, 250, 200, 0, HWND_TOP, 2, 0, 0);
    palette_ = WinCreateWindow(HWND_DESKTOP, "CnrDrag.Palette", "", WS_VISIBLE, 600, 0, 240, 80, 0, HWND_TOP, 3, 0, 0);
    src_cnr_ = MakeContainer(source_, 0);
    // Base 100 gives the target rows ids 101 to 104 against 1 to 4 in the source, so a log entry
    // shows which container a row belongs to.
    dst_cnr_ = MakeContainer(target_, 100);
    VSCDATA cd{sizeof(VSCDATA), 1, 3};
    vs_ = WinCreateWindow(palette_, WC_VALUESET, "", WS_VISIBLE | VS_ICON, 0, 0, 240, 80, palette_, HWND_TOP, 1601,
                          &cd, nullptr);
    // Value set rows and columns count from 1.
    for (USHORT c = 1; c <= 3; ++c) {
      WinSendMsg(vs_, VM_SETITEM, MPFROM2SHORT(1, c), MPFROMLONG(WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE)));
      WinSendMsg(vs_, VM_SETITEMATTR, MPFROM2SHORT(1, c), MPFROM2SHORT(VIA_ICON | VIA_DRAGGABLE | VIA_DROPONABLE, TRUE));
    }
    // The baselines are taken after all windows are built, so a later difference comes from the
    // drag itself.
    infos_before_ = gui::LiveDragInfoCount();
    strings_before_ = gui::LiveStringHandleCount();
  }
  void TearDown() override {
    WinDestroyWindow(source_);
    WinDestroyWindow(target_);
    WinDestroyWindow(palette_);
    GuiTest::TearDown();
  }

  // A details view of four rows with ids base+1.. ; rows 2 and 4 take drops.
  HWND MakeContainer(HWND owner, ULONG base) {
    HWND cnr = WinCreateWindow(owner, WC_CONTAINER, "", WS_VISIBLE, 0, 0, 250, 200, owner, HWND_TOP, 605, 0, 0);
    CNRINFO ci{};
    ci.flWindowAttr = CV_DETAIL | CA_MIXEDTARGETEMPH;
    ci.cyLineSpacing = 8;
    WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR | CMA_LINESPACING));
    auto* f = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
    f->flData = CFA_STRING;
    f->offStruct = offsetof(Row, text);
    FIELDINFOINSERT fi{sizeof(fi), reinterpret_cast<PFIELDINFO>(static_cast<uintptr_t>(CMA_END)), TRUE, 1};
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, f, &fi);
    // The message takes only the bytes beyond the RECORDCORE header and returns four records
    // chained through preccNextRecord.
    PRECORDCORE r = static_cast<PRECORDCORE>(
        WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(RECORDCORE)), MPFROMSHORT(4)));
    // The loop below moves r along the chain, while the insertion needs its head.
    PRECORDCORE first = r;
    for (ULONG i = 1; i <= 4; ++i, r = r->preccNextRecord) {
      Row* row = reinterpret_cast<Row*>(r);
      row->id = base + i;
      std::snprintf(row->buf, sizeof(row->buf), "Note %lu", static_cast<unsigned long>(row->id));
      // The text points into the record's own buffer and so lives as long as the record.
      row->text = row->buf;
      if (i % 2 == 0) r->flRecordAttr = CRA_DROPONABLE;
    }
    RECORDINSERT ri{sizeof(ri), CnrMarker(CMA_END), nullptr, TRUE, CMA_TOP, 4};
    WinSendMsg(cnr, CM_INSERTRECORD, first, &ri);
    return cnr;
  }

  // Counts from 0 in item order, so Nth(cnr, 2) is the row with id base + 3.
  PRECORDCORE Nth(HWND cnr, int n) {
    PRECORDCORE r = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
    while (n-- > 0) r = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, r, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
    return r;
  }

  // A point of a row on the desktop: its middle, or one pel below its top.
  POINTL RowPoint(HWND cnr, int n, bool near_top = false) {
    QUERYRECORDRECT q{sizeof(q), Nth(cnr, n), FALSE, CMA_TEXT};
    RECTL rc{};
    EXPECT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &rc, &q));
    // Window coordinates grow upwards, so yTop - 1 is still inside the row, close enough to its
    // edge to count as between it and the row before.
    POINTL p{30, near_top ? rc.yTop - 1 : (rc.yBottom + rc.yTop) / 2};
    WinMapWindowPoints(cnr, HWND_DESKTOP, &p, 1);
    return p;
  }

  static void Mouse(gui::MouseAction action, POINTL p, int button = 0) {
    gui::MouseEvent e;
    e.action = action;
    e.pos = p;
    e.button = button;
    gui::InjectMouse(e);
  }

  // Button 2 pressed on a source row, moved away, released at `to`.
  void DragRow(int row, POINTL to) {
    const POINTL from = RowPoint(src_cnr_, row);
    Mouse(gui::MouseAction::kMove, from);
    Mouse(gui::MouseAction::kPress, from, 2);
    // This short move stays on the source row, so the drag begins there before the pointer jumps
    // to the target.
    Mouse(gui::MouseAction::kMove, POINTL{from.x + 10, from.y});
    Mouse(gui::MouseAction::kMove, to);
    Mouse(gui::MouseAction::kRelease, to, 2);
    // The log is complete only after the queue has run dry; callers read it after this.
    gui::PumpUntilIdle();
  }

  // Looks for an exact entry anywhere in the log; order and repetition are not checked.
  bool Has(const std::string& e) const {
    for (const std::string& x : g_log.events) {
      if (x == e) return true;
    }
    return false;
  }

  HWND source_ = 0, target_ = 0, palette_ = 0, src_cnr_ = 0, dst_cnr_ = 0, vs_ = 0;
  size_t infos_before_ = 0, strings_before_ = 0;
};

TEST_F(ContainerDragTest, RowDroppedOnARowOfAnotherContainer) {
  DragRow(2, RowPoint(dst_cnr_, 3));  // source id 3 onto target id 104
  EXPECT_TRUE(Has("source:drag 3"));
  EXPECT_TRUE(Has("target:on 104"));
  EXPECT_TRUE(Has("target:drop 3 104"));
  // DrgDrag answers the container under the pointer, not the owner window that handled the
  // notification.
  EXPECT_EQ(g_log.drop_window, dst_cnr_);
  // The source row lost its source emphasis again; no block is left over.
  EXPECT_FALSE(Nth(src_cnr_, 2)->flRecordAttr & CRA_SOURCE);
  EXPECT_EQ(gui::LiveDragInfoCount(), infos_before_);
  EXPECT_EQ(gui::LiveStringHandleCount(), strings_before_);
}

TEST_F(ContainerDragTest, RowDroppedBetweenRowsAndOnARowThatRefuses) {
  // One pel below the top of the third row: after the second.
  DragRow(0, RowPoint(dst_cnr_, 2, /*near_top=*/true));
  // Index 2 is row 103, so its top edge is reported as after row 102. That 103 takes no drops
  // itself does not matter between rows.
  EXPECT_TRUE(Has("target:after 102"));
  EXPECT_TRUE(Has("target:drop 1 102"));
  // The first row takes no drops: the drag ends without a target.
  g_log = Log{};
  DragRow(1, RowPoint(dst_cnr_, 0));
  EXPECT_TRUE(Has("target:on 0"));
  EXPECT_FALSE(Has("target:drop 2 0"));
  // With no window answered, the source frees the block itself, and the count below checks that
  // path.
  EXPECT_EQ(g_log.drop_window, 0u);
  EXPECT_EQ(gui::LiveDragInfoCount(), infos_before_);
}

TEST_F(ContainerDragTest, RowDroppedOnAValueSetItem) {
  // Each cell is 80 pels wide, so x = 200 lies in the third, from 160 to 240, and y = 40 is half
  // the height.
  POINTL cell{200, 40};  // the third of three cells across 240 pels
  WinMapWindowPoints(vs_, HWND_DESKTOP, &cell, 1);
  DragRow(3, cell);
  // Source index 3 has id 4, and the cell is row 1, column 3.
  EXPECT_TRUE(Has("palette:drop 4 1,3"));
  EXPECT_EQ(g_log.drop_window, vs_);
  EXPECT_EQ(gui::LiveDragInfoCount(), infos_before_);
}

}  // namespace
