// Value sets without a screen: the shape set through the window parameters
// with the items kept in row-major order, items and their attributes, the
// selected item, and the notifications with the platform's codes (select,
// enter, focus, help, drags).
#include <string>
#include <vector>

#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/tests/gui_test_support.h"
#include "platform/gui/controls/value_set.h"

namespace {

struct Note {
  USHORT code = 0;
  USHORT row = 0, col = 0;
  PDRAGINFO drag = nullptr;
  VSDRAGINIT init{};
};

std::vector<Note> g_notes;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CONTROL || SHORT1FROMMP(mp1) != 1601) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  Note n;
  n.code = SHORT2FROMMP(mp1);
  switch (n.code) {
    case VN_DRAGOVER:
    case VN_DRAGLEAVE:
    case VN_DROP:
    case VN_DROPHELP: {
      auto* d = static_cast<PVSDRAGINFO>(mp2);
      n.row = d->usRow;
      n.col = d->usColumn;
      n.drag = d->pDragInfo;
      break;
    }
    case VN_INITDRAG:
      n.init = *static_cast<PVSDRAGINIT>(mp2);
      n.row = n.init.usRow;
      n.col = n.init.usColumn;
      break;
    default:
      n.row = SHORT1FROMMP(mp2);
      n.col = SHORT2FROMMP(mp2);
      break;
  }
  g_notes.push_back(n);
  return n.code == VN_DRAGOVER ? MRFROM2SHORT(DOR_DROP, DO_COPY) : nullptr;
}

std::vector<Note> Only(USHORT code) {
  std::vector<Note> out;
  for (const Note& n : g_notes) {
    if (n.code == code) out.push_back(n);
  }
  return out;
}

class ValueSetTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_notes.clear();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.VsOwner", &OwnerProc, 0, 0));
    owner_ = WinCreateWindow(HWND_DESKTOP, "Test.VsOwner", "", WS_VISIBLE, 50, 60, 320, 120, 0, HWND_TOP, 1, nullptr,
                             nullptr);
    ASSERT_NE(owner_, 0u);
    VSCDATA cd{sizeof(VSCDATA), 1, 6};
    vs_ = WinCreateWindow(owner_, WC_VALUESET, "", WS_VISIBLE | VS_ICON, 0, 0, 300, 100, owner_, HWND_TOP, 1601, &cd,
                          nullptr);
    ASSERT_NE(vs_, 0u);
    // Six different pointers stand for the six note types.
    const LONG ids[] = {SPTR_ARROW, SPTR_TEXT, SPTR_WAIT, SPTR_MOVE, SPTR_FILE, SPTR_FOLDER};
    for (USHORT c = 1; c <= 6; ++c) {
      icons_.push_back(WinQuerySysPointer(HWND_DESKTOP, ids[c - 1], FALSE));
      EXPECT_TRUE(WinSendMsg(vs_, VM_SETITEM, MPFROM2SHORT(1, c), MPFROMLONG(icons_.back())));
      EXPECT_TRUE(WinSendMsg(vs_, VM_SETITEMATTR, MPFROM2SHORT(1, c),
                             MPFROM2SHORT(VIA_ICON | VIA_DRAGGABLE | VIA_DROPONABLE, TRUE)));
    }
    g_notes.clear();
  }
  void TearDown() override {
    WinDestroyWindow(owner_);
    GuiTest::TearDown();
  }

  void Shape(USHORT rows, USHORT cols) {
    VSCDATA cd{sizeof(VSCDATA), rows, cols};
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CTLDATA;
    wp.cbCtlData = sizeof(cd);
    wp.pCtlData = &cd;
    ASSERT_TRUE(WinSendMsg(vs_, WM_SETWINDOWPARAMS, &wp, nullptr));
  }

  ULONG Item(USHORT row, USHORT col) { return LONGFROMMR(WinSendMsg(vs_, VM_QUERYITEM, MPFROM2SHORT(row, col), nullptr)); }

  // The centre of a cell on the desktop: cells share the window evenly.
  POINTL CellCentre(USHORT row, USHORT col, USHORT rows, USHORT cols) {
    RECTL r;
    WinQueryWindowRect(vs_, &r);
    POINTL p{r.xRight * (2 * col - 1) / (2 * cols), r.yTop - r.yTop * (2 * row - 1) / (2 * rows)};
    WinMapWindowPoints(vs_, HWND_DESKTOP, &p, 1);
    return p;
  }

  MPARAM Packed(POINTL p) { return MPFROM2SHORT(static_cast<USHORT>(p.x), static_cast<USHORT>(p.y)); }

  HWND owner_ = 0;
  HWND vs_ = 0;
  std::vector<HPOINTER> icons_;
};

TEST_F(ValueSetTest, ShapeChangesKeepTheItemsInRowMajorOrder) {
  EXPECT_EQ(Item(1, 4), icons_[3]);
  Shape(2, 3);
  // Item k of the old shape is item k of the new one: index column + (row - 1) x columns.
  EXPECT_EQ(Item(1, 1), icons_[0]);
  EXPECT_EQ(Item(1, 3), icons_[2]);
  EXPECT_EQ(Item(2, 1), icons_[3]);
  EXPECT_EQ(Item(2, 3), icons_[5]);
  EXPECT_EQ(Item(1, 4), 0u);  // no such column any more
  Shape(6, 1);
  EXPECT_EQ(Item(3, 1), icons_[2]);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(vs_, VM_QUERYITEMATTR, MPFROM2SHORT(6, 1), nullptr)),
            VIA_ICON | VIA_DRAGGABLE | VIA_DROPONABLE);
  // The shape reads back through the window parameters.
  VSCDATA back{};
  WNDPARAMS wp{};
  wp.fsStatus = WPM_CTLDATA | WPM_CBCTLDATA;
  wp.cbCtlData = sizeof(back);
  wp.pCtlData = &back;
  ASSERT_TRUE(WinSendMsg(vs_, WM_QUERYWINDOWPARAMS, &wp, nullptr));
  EXPECT_EQ(back.usRowCount, 6);
  EXPECT_EQ(back.usColumnCount, 1);
  // A shape without rows or with a short control record is refused.
  VSCDATA bad{sizeof(VSCDATA), 0, 3};
  wp.fsStatus = WPM_CTLDATA;
  wp.pCtlData = &bad;
  EXPECT_FALSE(WinSendMsg(vs_, WM_SETWINDOWPARAMS, &wp, nullptr));
  bad = VSCDATA{4, 2, 3};
  EXPECT_FALSE(WinSendMsg(vs_, WM_SETWINDOWPARAMS, &wp, nullptr));
  EXPECT_EQ(Item(3, 1), icons_[2]);
}

TEST_F(ValueSetTest, SelectionEnterFocusAndHelpReachTheOwner) {
  // The first item is selected from the start.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(vs_, VM_QUERYSELECTEDITEM, nullptr, nullptr)), MAKELONG(1, 1));
  gui::InjectClick(CellCentre(1, 3, 1, 6));
  gui::PumpUntilIdle();
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), vs_);
  ASSERT_EQ(Only(VN_SETFOCUS).size(), 1u);
  ASSERT_EQ(Only(VN_SELECT).size(), 1u);
  EXPECT_EQ(Only(VN_SELECT)[0].col, 3);
  EXPECT_EQ(Only(VN_SELECT)[0].row, 1);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(vs_, VM_QUERYSELECTEDITEM, nullptr, nullptr)), MAKELONG(1, 3));
  // A double click enters; selecting the selected item again says nothing.
  gui::InjectClick(CellCentre(1, 3, 1, 6));
  gui::PumpUntilIdle();
  EXPECT_EQ(Only(VN_SELECT).size(), 1u);
  ASSERT_EQ(Only(VN_ENTER).size(), 1u);
  EXPECT_EQ(Only(VN_ENTER)[0].col, 3);
  // Keys move the selection; Enter enters.
  gui::InjectVirtualKey(VK_RIGHT);
  gui::InjectVirtualKey(VK_NEWLINE);
  gui::PumpUntilIdle();
  EXPECT_EQ(Only(VN_SELECT).back().col, 4);
  EXPECT_EQ(Only(VN_ENTER).back().col, 4);
  // Help names the selected item.
  WinSendMsg(vs_, WM_HELP, nullptr, nullptr);
  ASSERT_EQ(Only(VN_HELP).size(), 1u);
  EXPECT_EQ(Only(VN_HELP)[0].col, 4);
  // A disabled item cannot be selected.
  WinSendMsg(vs_, VM_SETITEMATTR, MPFROM2SHORT(1, 5), MPFROM2SHORT(VIA_DISABLED, TRUE));
  EXPECT_FALSE(WinSendMsg(vs_, VM_SELECTITEM, MPFROM2SHORT(1, 5), nullptr));
  EXPECT_TRUE(WinSendMsg(vs_, VM_SELECTITEM, MPFROM2SHORT(1, 6), nullptr));
  EXPECT_EQ(Only(VN_SELECT).back().col, 6);
  EXPECT_FALSE(WinSendMsg(vs_, VM_SELECTITEM, MPFROM2SHORT(2, 1), nullptr));
}

TEST_F(ValueSetTest, DragsStartOnDraggableItemsAndDropOnDroponableOnes) {
  Shape(2, 3);
  WinSendMsg(vs_, VM_SETITEMATTR, MPFROM2SHORT(2, 2), MPFROM2SHORT(VIA_DRAGGABLE | VIA_DROPONABLE, FALSE));
  // Begin drag on a draggable item names it; on the other, nothing.
  POINTL p = CellCentre(1, 2, 2, 3);
  POINTL local = p;
  WinMapWindowPoints(HWND_DESKTOP, vs_, &local, 1);
  WinSendMsg(vs_, WM_BEGINDRAG, MPFROM2SHORT(static_cast<USHORT>(local.x), static_cast<USHORT>(local.y)),
             MPFROMSHORT(TRUE));
  ASSERT_EQ(Only(VN_INITDRAG).size(), 1u);
  EXPECT_EQ(Only(VN_INITDRAG)[0].row, 1);
  EXPECT_EQ(Only(VN_INITDRAG)[0].col, 2);
  EXPECT_EQ(Only(VN_INITDRAG)[0].init.x, p.x);
  EXPECT_EQ(Only(VN_INITDRAG)[0].init.hwnd, vs_);
  local = CellCentre(2, 2, 2, 3);
  WinMapWindowPoints(HWND_DESKTOP, vs_, &local, 1);
  WinSendMsg(vs_, WM_BEGINDRAG, MPFROM2SHORT(static_cast<USHORT>(local.x), static_cast<USHORT>(local.y)),
             MPFROMSHORT(TRUE));
  EXPECT_EQ(Only(VN_INITDRAG).size(), 1u);

  auto* info = reinterpret_cast<PDRAGINFO>(0x2000);
  // Over a droponable item the owner answers; over the other the value set
  // refuses by itself, and the owner hears the drag left the first.
  EXPECT_EQ(WinSendMsg(vs_, DM_DRAGOVER, info, Packed(CellCentre(2, 3, 2, 3))), MRFROM2SHORT(DOR_DROP, DO_COPY));
  EXPECT_EQ(WinSendMsg(vs_, DM_DRAGOVER, info, Packed(CellCentre(2, 2, 2, 3))), MRFROM2SHORT(DOR_NODROP, 0));
  ASSERT_EQ(Only(VN_DRAGOVER).size(), 1u);
  EXPECT_EQ(Only(VN_DRAGOVER)[0].row, 2);
  EXPECT_EQ(Only(VN_DRAGOVER)[0].col, 3);
  EXPECT_EQ(Only(VN_DRAGOVER)[0].drag, info);
  ASSERT_EQ(Only(VN_DRAGLEAVE).size(), 1u);
  // A drop goes to the item of the last drag over.
  WinSendMsg(vs_, DM_DRAGOVER, info, Packed(CellCentre(1, 1, 2, 3)));
  WinSendMsg(vs_, DM_DROP, info, nullptr);
  ASSERT_EQ(Only(VN_DROP).size(), 1u);
  EXPECT_EQ(Only(VN_DROP)[0].row, 1);
  EXPECT_EQ(Only(VN_DROP)[0].col, 1);
  WinSendMsg(vs_, DM_DRAGOVER, info, Packed(CellCentre(1, 3, 2, 3)));
  WinSendMsg(vs_, DM_DROPHELP, info, nullptr);
  ASSERT_EQ(Only(VN_DROPHELP).size(), 1u);
  EXPECT_EQ(Only(VN_DROPHELP)[0].col, 3);
  // The drag engine's own question.
  USHORT row = 0, col = 0;
  ASSERT_TRUE(gui::ValueSetItemAtPoint(vs_, CellCentre(2, 1, 2, 3), &row, &col));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 1);
  EXPECT_TRUE(gui::SetValueSetTargetEmphasis(vs_, 2, 1, true));
  EXPECT_FALSE(gui::SetValueSetTargetEmphasis(vs_, 3, 1, true));
  EXPECT_FALSE(gui::ValueSetItemAtPoint(owner_, p, &row, &col));
}

TEST_F(ValueSetTest, TextItemsAreCopiedAndReadBackBounded) {
  HWND texts = WinCreateWindow(owner_, WC_VALUESET, "", WS_VISIBLE | VS_TEXT, 0, 0, 100, 40, owner_, HWND_TOP, 7,
                               nullptr, nullptr);
  ASSERT_NE(texts, 0u);
  char source[] = "Meeting";
  ASSERT_TRUE(WinSendMsg(texts, VM_SETITEM, MPFROM2SHORT(1, 1), source));
  source[0] = 'X';  // the value set holds its own copy
  char buf[5];
  VSTEXT vt{buf, sizeof(buf)};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(texts, VM_QUERYITEM, MPFROM2SHORT(1, 1), &vt)), 4u);
  EXPECT_STREQ(buf, "Meet");
  EXPECT_FALSE(WinSendMsg(texts, VM_SETITEM, MPFROM2SHORT(1, 2), source));
  EXPECT_FALSE(WinSendMsg(texts, VM_SETITEMATTR, MPFROM2SHORT(1, 1), MPFROM2SHORT(0x8000, TRUE)));
}

}  // namespace
