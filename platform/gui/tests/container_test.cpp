// Containers without a screen: records with their own data in details,
// icon and text views; allocation, insertion, removal, queries, emphasis,
// search, sorting, scrolling, the notifications to the owner with the
// platform's codes, the drag notifications and refused bad input.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/core/backend_events.h"
#include "platform/gui/controls/container.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/tests/gui_test_support.h"

namespace {

// A row as the programs make them: the platform's header, then own data
// whose cells the columns read at their offsets.
struct Row {
  RECORDCORE core;
  ULONG id;
  PSZ text;
  HPOINTER icon;
  PSZ hidden;
  char buf[48];
};
constexpr ULONG kOwnBytes = sizeof(Row) - sizeof(RECORDCORE);

struct Note {
  USHORT id = 0;
  USHORT code = 0;
  PRECORDCORE record = nullptr;
  ULONG mask = 0;
  LONG scroll = 0;
  ULONG flags = 0;
  PDRAGINFO drag = nullptr;
  CNRDRAGINIT init{};
};

std::vector<Note> g_notes;
MRESULT g_drag_answer = nullptr;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CONTROL) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  Note n;
  n.id = SHORT1FROMMP(mp1);
  n.code = SHORT2FROMMP(mp1);
  switch (n.code) {
    case CN_EMPHASIS: {
      auto* e = static_cast<PNOTIFYRECORDEMPHASIS>(mp2);
      n.record = e->pRecord;
      n.mask = e->fEmphasisMask;
      break;
    }
    case CN_ENTER: {
      auto* e = static_cast<PNOTIFYRECORDENTER>(mp2);
      n.record = e->pRecord;
      n.flags = e->fKey;
      break;
    }
    case CN_SCROLL: {
      auto* e = static_cast<PNOTIFYSCROLL>(mp2);
      n.scroll = e->lScrollInc;
      n.flags = e->fScroll;
      break;
    }
    case CN_CONTEXTMENU:
    case CN_HELP:
      n.record = static_cast<PRECORDCORE>(mp2);
      break;
    case CN_INITDRAG:
      n.init = *static_cast<PCNRDRAGINIT>(mp2);
      n.record = n.init.pRecord;
      break;
    case CN_DRAGOVER:
    case CN_DRAGAFTER:
    case CN_DRAGLEAVE:
    case CN_DROP:
    case CN_DROPHELP: {
      auto* d = static_cast<PCNRDRAGINFO>(mp2);
      n.record = d->pRecord;
      n.drag = d->pDragInfo;
      break;
    }
    default:
      break;
  }
  g_notes.push_back(n);
  if (n.code == CN_DRAGOVER || n.code == CN_DRAGAFTER) return g_drag_answer;
  return nullptr;
}

std::vector<Note> Only(USHORT code) {
  std::vector<Note> out;
  for (const Note& n : g_notes) {
    if (n.code == code) out.push_back(n);
  }
  return out;
}

Row* AsRow(PRECORDCORE r) { return reinterpret_cast<Row*>(r); }

SHORT DescendingById(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const ULONG x = AsRow(a)->id, y = AsRow(b)->id;
  return x > y ? -1 : (x < y ? 1 : 0);
}

SHORT ByTextCaseBlind(PRECORDCORE a, PRECORDCORE b, PVOID) {
  return static_cast<SHORT>(strcasecmp(a->pszText, b->pszText));
}

class ContainerTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_notes.clear();
    g_drag_answer = nullptr;
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.CnrOwner", &OwnerProc, 0, 0));
    owner_ = WinCreateWindow(HWND_DESKTOP, "Test.CnrOwner", "", WS_VISIBLE, 20, 30, 420, 320, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    ASSERT_NE(owner_, 0u);
    cnr_ = WinCreateWindow(owner_, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL, 10, 10, 400, 300, owner_, HWND_TOP,
                           605, nullptr, nullptr);
    ASSERT_NE(cnr_, 0u);
    file_icon_ = WinQuerySysPointer(HWND_DESKTOP, SPTR_FILE, FALSE);
  }
  void TearDown() override {
    WinDestroyWindow(owner_);
    GuiTest::TearDown();
  }

  void SetView(ULONG attrs, LONG line_spacing = 2) {
    CNRINFO ci{};
    ci.cb = sizeof(ci);
    ci.flWindowAttr = attrs;
    ci.cyLineSpacing = line_spacing;
    ci.slBitmapOrIcon = SIZEL{12, 12};
    ASSERT_TRUE(WinSendMsg(cnr_, CM_SETCNRINFO, &ci,
                           MPFROMLONG(CMA_FLWINDOWATTR | CMA_LINESPACING | CMA_SLBITMAPORICON)));
  }

  // Four columns: the id, the text, an icon, and an invisible text.
  void SetUpColumns() {
    SetView(CV_DETAIL | CA_DETAILSVIEWTITLES | CA_MIXEDTARGETEMPH);
    auto* f = static_cast<PFIELDINFO>(WinSendMsg(cnr_, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(4), nullptr));
    ASSERT_NE(f, nullptr);
    PFIELDINFO first = f;
    f->flData = CFA_ULONG | CFA_RIGHT | CFA_SEPARATOR;
    f->flTitle = CFA_HORZSEPARATOR;
    f->pTitleData = const_cast<char*>("Id");
    f->offStruct = offsetof(Row, id);
    f = f->pNextFieldInfo;
    f->flData = CFA_STRING | CFA_LEFT | CFA_TOP;
    f->pTitleData = const_cast<char*>("Text");
    f->offStruct = offsetof(Row, text);
    f = f->pNextFieldInfo;
    f->flData = CFA_BITMAPORICON | CFA_CENTER;
    f->flTitle = CFA_BITMAPORICON;
    f->pTitleData = reinterpret_cast<PVOID>(static_cast<uintptr_t>(file_icon_));
    f->offStruct = offsetof(Row, icon);
    f = f->pNextFieldInfo;
    f->flData = CFA_STRING | CFA_INVISIBLE;
    f->pTitleData = const_cast<char*>("*");
    f->offStruct = offsetof(Row, hidden);
    ASSERT_EQ(f->pNextFieldInfo, nullptr);
    FIELDINFOINSERT fi{sizeof(fi), reinterpret_cast<PFIELDINFO>(static_cast<uintptr_t>(CMA_FIRST)), TRUE, 4};
    ASSERT_EQ(SHORT1FROMMR(WinSendMsg(cnr_, CM_INSERTDETAILFIELDINFO, first, &fi)), 4);
  }

  PRECORDCORE Alloc(ULONG n) {
    return static_cast<PRECORDCORE>(WinSendMsg(cnr_, CM_ALLOCRECORD, MPFROMLONG(kOwnBytes), MPFROMSHORT(n)));
  }

  ULONG InsertOne(PRECORDCORE r, PRECORDCORE order = CnrMarker(CMA_END), BOOL redraw = FALSE) {
    RECORDINSERT ri{sizeof(ri), order, nullptr, redraw, CMA_TOP, 1};
    return LONGFROMMR(WinSendMsg(cnr_, CM_INSERTRECORD, r, &ri));
  }

  // Fills n rows "Row 00001 odd|even" (ids 1..n), each inserted at the end
  // without redrawing, the way a list is refilled; every third row takes
  // drops.
  std::vector<PRECORDCORE> Fill(ULONG n) {
    std::vector<PRECORDCORE> rows;
    PRECORDCORE r = Alloc(n);
    EXPECT_NE(r, nullptr);
    for (ULONG i = 0; i < n && r; ++i) {
      PRECORDCORE next = r->preccNextRecord;
      Row* row = AsRow(r);
      row->id = i + 1;
      std::snprintf(row->buf, sizeof(row->buf), "Row %05u %s", i + 1, (i + 1) % 2 ? "odd" : "even");
      row->text = row->buf;
      row->icon = (i % 2) ? file_icon_ : 0;
      row->hidden = const_cast<char*>("*hidden");
      row->core.pszText = row->buf;
      row->core.pszIcon = row->buf;
      row->core.pszName = row->buf;
      if (i % 3 == 0) row->core.flRecordAttr |= CRA_DROPONABLE;
      EXPECT_EQ(InsertOne(r), i + 1);
      rows.push_back(r);
      r = next;
    }
    EXPECT_TRUE(WinSendMsg(cnr_, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_NOREPOSITION)));
    return rows;
  }

  PRECORDCORE Query(PRECORDCORE ref, USHORT rel) {
    return static_cast<PRECORDCORE>(WinSendMsg(cnr_, CM_QUERYRECORD, ref, MPFROM2SHORT(rel, CMA_ITEMORDER)));
  }

  PRECORDCORE Search(const char* text, bool prefix, bool case_sensitive, PRECORDCORE after = CnrMarker(CMA_FIRST)) {
    SEARCHSTRING ss{sizeof(ss), const_cast<char*>(text), prefix, case_sensitive, CV_DETAIL};
    return static_cast<PRECORDCORE>(WinSendMsg(cnr_, CM_SEARCHSTRING, &ss, after));
  }

  RECTL RecordRect(PRECORDCORE r) {
    QUERYRECORDRECT q{sizeof(q), r, FALSE, CMA_TEXT};
    RECTL rc{};
    EXPECT_TRUE(WinSendMsg(cnr_, CM_QUERYRECORDRECT, &rc, &q));
    return rc;
  }

  RECTL Viewport() {
    RECTL rc{};
    EXPECT_TRUE(WinSendMsg(cnr_, CM_QUERYVIEWPORTRECT, &rc, MPFROM2SHORT(CMA_WINDOW, FALSE)));
    return rc;
  }

  // A point of the container in desktop coordinates, packed as the drag
  // engine packs it.
  MPARAM DesktopPos(LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(cnr_, HWND_DESKTOP, &p, 1);
    return MPFROM2SHORT(static_cast<USHORT>(p.x), static_cast<USHORT>(p.y));
  }

  POINTL DesktopPoint(LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(cnr_, HWND_DESKTOP, &p, 1);
    return p;
  }

  LONG ScrolledDown() {
    LONG sum = 0;
    for (const Note& n : Only(CN_SCROLL)) {
      if (n.flags == CMA_VERTICAL) sum += n.scroll;
    }
    return sum;
  }

  HWND owner_ = 0;
  HWND cnr_ = 0;
  HPOINTER file_icon_ = 0;
};

TEST_F(ContainerTest, TenThousandRowsInDetailsViewAreFilledSearchedAndSorted) {
  SetUpColumns();
  const std::vector<PRECORDCORE> rows = Fill(10000);
  ASSERT_EQ(rows.size(), 10000u);

  CNRINFO ci{};
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(cnr_, CM_QUERYCNRINFO, &ci, MPFROMSHORT(sizeof(ci)))), sizeof(ci));
  EXPECT_EQ(ci.cRecords, 10000u);
  EXPECT_EQ(ci.cFields, 4u);
  EXPECT_EQ(ci.flWindowAttr & CV_DETAIL, CV_DETAIL);

  // Item order is insertion order.
  ULONG count = 0, expect = 1;
  for (PRECORDCORE r = Query(nullptr, CMA_FIRST); r; r = Query(r, CMA_NEXT)) {
    ASSERT_EQ(AsRow(r)->id, expect++);
    ++count;
  }
  EXPECT_EQ(count, 10000u);
  EXPECT_EQ(AsRow(Query(nullptr, CMA_LAST))->id, 10000u);
  EXPECT_EQ(Query(rows[0], CMA_PREV), nullptr);

  // Search: prefix or substring, with or without case, from a record on,
  // over the visible text columns only.
  struct Case {
    const char* text;
    bool prefix, case_sensitive;
    PRECORDCORE after;
    ULONG found;  // 0: none
  };
  const Case cases[] = {
      {"row 09999", true, false, CnrMarker(CMA_FIRST), 9999},
      {"row 09999", true, true, CnrMarker(CMA_FIRST), 0},
      {"Row 09999", true, true, CnrMarker(CMA_FIRST), 9999},
      {"09999 ODD", false, false, CnrMarker(CMA_FIRST), 9999},
      {"09999 odd", true, false, CnrMarker(CMA_FIRST), 0},
      {"even", false, true, CnrMarker(CMA_FIRST), 2},
      {"even", false, true, rows[2], 4},
      {"Row 00003", true, true, rows[2], 0},  // after the only match: no wrap
      {"Row", true, true, rows[9998], 10000},
      {"*hidden", false, false, CnrMarker(CMA_FIRST), 0},  // invisible column
  };
  for (const Case& c : cases) {
    PRECORDCORE r = Search(c.text, c.prefix, c.case_sensitive, c.after);
    ASSERT_NE(r, reinterpret_cast<PRECORDCORE>(-1)) << c.text;
    EXPECT_EQ(r ? AsRow(r)->id : 0, c.found) << c.text << " prefix " << c.prefix << " case " << c.case_sensitive;
  }

  // Sorting with a comparator reverses the order; queries follow it.
  ASSERT_TRUE(WinSendMsg(cnr_, CM_SORTRECORD, reinterpret_cast<PVOID>(&DescendingById), nullptr));
  EXPECT_EQ(AsRow(Query(nullptr, CMA_FIRST))->id, 10000u);
  EXPECT_EQ(AsRow(Query(nullptr, CMA_LAST))->id, 1u);
  EXPECT_EQ(AsRow(Query(rows[4999], CMA_NEXT))->id, 4999u);
  EXPECT_EQ(AsRow(Search("Row 0", true, true))->id, 9999u);

  // Selection: one record at a time, each change told to the owner.
  g_notes.clear();
  ASSERT_TRUE(WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, rows[4999], MPFROM2SHORT(TRUE, CRA_SELECTED)));
  ASSERT_TRUE(WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, rows[3999], MPFROM2SHORT(TRUE, CRA_SELECTED)));
  const std::vector<Note> emph = Only(CN_EMPHASIS);
  ASSERT_EQ(emph.size(), 3u);
  EXPECT_EQ(emph[0].record, rows[4999]);
  EXPECT_EQ(emph[1].record, rows[4999]);  // deselected
  EXPECT_FALSE(rows[4999]->flRecordAttr & CRA_SELECTED);
  EXPECT_EQ(emph[2].record, rows[3999]);
  EXPECT_EQ(emph[2].mask, CRA_SELECTED);
  EXPECT_EQ(emph[2].id, 605);
  EXPECT_EQ(WinSendMsg(cnr_, CM_QUERYRECORDEMPHASIS, CnrMarker(CMA_FIRST), MPFROMSHORT(CRA_SELECTED)), rows[3999]);
  EXPECT_EQ(WinSendMsg(cnr_, CM_QUERYRECORDEMPHASIS, rows[3999], MPFROMSHORT(CRA_SELECTED)), nullptr);

  // Scrolling a far row into view the way the programs do: its text begins
  // with "=" and the "=" key is typed into the container.
  g_notes.clear();
  char saved = AsRow(rows[7000])->buf[0];
  AsRow(rows[7000])->buf[0] = '=';
  WinSendMsg(cnr_, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('=', 0));
  AsRow(rows[7000])->buf[0] = saved;
  EXPECT_TRUE(rows[7000]->flRecordAttr & CRA_SELECTED);
  EXPECT_TRUE(rows[7000]->flRecordAttr & CRA_CURSORED);
  const RECTL view = Viewport();
  RECTL rc = RecordRect(rows[7000]);
  EXPECT_GE(rc.yBottom, view.yBottom);
  EXPECT_LE(rc.yTop, view.yTop);
  EXPECT_GT(ScrolledDown(), 0);  // sorted descending, row 7001 lies about 3000 rows down

  // The End key goes to the last row and scrolls on; Enter names it.
  g_notes.clear();
  WinSendMsg(cnr_, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END));
  EXPECT_TRUE(rows[0]->flRecordAttr & CRA_SELECTED);
  EXPECT_GT(ScrolledDown(), 0);
  WinSendMsg(cnr_, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT('\r', VK_NEWLINE));
  ASSERT_EQ(Only(CN_ENTER).size(), 1u);
  EXPECT_EQ(Only(CN_ENTER)[0].record, rows[0]);
  EXPECT_EQ(Only(CN_ENTER)[0].flags, TRUE);
  // Home goes back up to the first row.
  g_notes.clear();
  WinSendMsg(cnr_, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_HOME));
  EXPECT_TRUE(rows[9999]->flRecordAttr & CRA_SELECTED);
  EXPECT_LT(ScrolledDown(), 0);
  EXPECT_EQ(RecordRect(rows[9999]).yTop, Viewport().yTop);

  // Removing with free leaves nothing.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE))), 0u);
  EXPECT_EQ(Query(nullptr, CMA_FIRST), nullptr);
}

TEST_F(ContainerTest, MouseSelectsEntersAndAsksForMenusHelpAndDrags) {
  SetUpColumns();
  const std::vector<PRECORDCORE> rows = Fill(5);
  const RECTL r2 = RecordRect(rows[2]);
  const LONG mid_x = 40, mid_y = (r2.yBottom + r2.yTop) / 2;
  // A click selects and cursors the row under the pointer.
  g_notes.clear();
  gui::InjectClick(DesktopPoint(mid_x, mid_y));
  gui::PumpUntilIdle();
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), cnr_);
  EXPECT_EQ(rows[2]->flRecordAttr & (CRA_SELECTED | CRA_CURSORED), CRA_SELECTED | CRA_CURSORED);
  ASSERT_FALSE(Only(CN_EMPHASIS).empty());
  EXPECT_EQ(Only(CN_EMPHASIS).back().record, rows[2]);
  EXPECT_EQ(Only(CN_SETFOCUS).size(), 1u);
  // A second click at once is a double click: enter on that row.
  gui::InjectClick(DesktopPoint(mid_x, mid_y));
  gui::PumpUntilIdle();
  ASSERT_EQ(Only(CN_ENTER).size(), 1u);
  EXPECT_EQ(Only(CN_ENTER)[0].record, rows[2]);
  EXPECT_EQ(Only(CN_ENTER)[0].flags, FALSE);
  // A double click below the rows enters on no record.
  g_notes.clear();
  gui::InjectClick(DesktopPoint(mid_x, 5));
  gui::InjectClick(DesktopPoint(mid_x, 5));
  gui::PumpUntilIdle();
  ASSERT_EQ(Only(CN_ENTER).size(), 1u);
  EXPECT_EQ(Only(CN_ENTER)[0].record, nullptr);
  EXPECT_TRUE(rows[2]->flRecordAttr & CRA_SELECTED);
  // Button 2 asks for the context menu of the row under the pointer.
  g_notes.clear();
  const RECTL r4 = RecordRect(rows[4]);
  gui::InjectClick(DesktopPoint(mid_x, (r4.yBottom + r4.yTop) / 2), 2);
  gui::PumpUntilIdle();
  ASSERT_EQ(Only(CN_CONTEXTMENU).size(), 1u);
  EXPECT_EQ(Only(CN_CONTEXTMENU)[0].record, rows[4]);
  // From the keyboard, the menu is the cursored row's.
  WinSendMsg(cnr_, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROMSHORT(FALSE));
  ASSERT_EQ(Only(CN_CONTEXTMENU).size(), 2u);
  EXPECT_EQ(Only(CN_CONTEXTMENU)[1].record, rows[2]);
  // Help names the cursored row.
  WinSendMsg(cnr_, WM_HELP, MPFROMSHORT(0), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
  ASSERT_EQ(Only(CN_HELP).size(), 1u);
  EXPECT_EQ(Only(CN_HELP)[0].record, rows[2]);
  // Moving with button 2 held starts a drag of the row under the pointer.
  gui::MouseEvent e;
  e.pos = DesktopPoint(mid_x + 5, (r4.yBottom + r4.yTop) / 2);
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kPress;
  e.button = 2;
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kMove;
  e.pos.x += 20;
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kRelease;
  gui::InjectMouse(e);
  gui::PumpUntilIdle();
  ASSERT_EQ(Only(CN_INITDRAG).size(), 1u);
  const Note drag = Only(CN_INITDRAG)[0];
  EXPECT_EQ(drag.record, rows[4]);
  EXPECT_EQ(drag.init.hwndCnr, cnr_);
  EXPECT_EQ(drag.init.x, e.pos.x - 20);
  EXPECT_EQ(drag.init.cy, (r4.yBottom + r4.yTop) / 2 - r4.yBottom);
}

TEST_F(ContainerTest, DragsOverRowsAndBetweenThemReachTheOwner) {
  SetUpColumns();
  const std::vector<PRECORDCORE> rows = Fill(6);  // rows 0 and 3 take drops
  auto* info = reinterpret_cast<PDRAGINFO>(0x1000);  // passed along untouched
  auto mid = [&](PRECORDCORE r) {
    const RECTL rc = RecordRect(r);
    return DesktopPos(40, (rc.yBottom + rc.yTop) / 2);
  };
  auto near_top = [&](PRECORDCORE r) {
    const RECTL rc = RecordRect(r);
    return DesktopPos(40, rc.yTop - 1);
  };
  g_drag_answer = MRFROM2SHORT(DOR_DROP, DO_COPY);
  g_notes.clear();
  // Over a row that takes drops: the row, and the owner's answer.
  EXPECT_EQ(WinSendMsg(cnr_, DM_DRAGOVER, info, mid(rows[3])), MRFROM2SHORT(DOR_DROP, DO_COPY));
  // Over one that does not: reported as the container itself.
  WinSendMsg(cnr_, DM_DRAGOVER, info, mid(rows[4]));
  // Near the top edge of a row: between it and the one before; above the
  // first row that is before the first.
  WinSendMsg(cnr_, DM_DRAGOVER, info, near_top(rows[2]));
  WinSendMsg(cnr_, DM_DRAGOVER, info, near_top(rows[0]));
  const std::vector<Note> over = Only(CN_DRAGOVER);
  ASSERT_EQ(over.size(), 2u);
  EXPECT_EQ(over[0].record, rows[3]);
  EXPECT_EQ(over[0].drag, info);
  EXPECT_EQ(over[1].record, nullptr);
  const std::vector<Note> after = Only(CN_DRAGAFTER);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].record, rows[1]);
  EXPECT_EQ(after[1].record, CnrMarker(CMA_FIRST));
  // The drop goes where the last drag over was; help and leave follow.
  WinSendMsg(cnr_, DM_DRAGOVER, info, mid(rows[0]));
  WinSendMsg(cnr_, DM_DROP, info, nullptr);
  ASSERT_EQ(Only(CN_DROP).size(), 1u);
  EXPECT_EQ(Only(CN_DROP)[0].record, rows[0]);
  WinSendMsg(cnr_, DM_DRAGOVER, info, mid(rows[3]));
  WinSendMsg(cnr_, DM_DROPHELP, info, nullptr);
  ASSERT_EQ(Only(CN_DROPHELP).size(), 1u);
  EXPECT_EQ(Only(CN_DROPHELP)[0].record, rows[3]);
  WinSendMsg(cnr_, DM_DRAGLEAVE, info, nullptr);
  ASSERT_EQ(Only(CN_DRAGLEAVE).size(), 1u);
  EXPECT_EQ(Only(CN_DRAGLEAVE)[0].drag, info);

  // The drag engine's own questions.
  PRECORDCORE hit = nullptr;
  bool between = true;
  const RECTL r5 = RecordRect(rows[5]);
  ASSERT_TRUE(gui::ContainerRecordAtPoint(cnr_, DesktopPoint(40, (r5.yBottom + r5.yTop) / 2), &hit, &between));
  EXPECT_EQ(hit, rows[5]);
  EXPECT_FALSE(between);
  EXPECT_TRUE(gui::SetContainerTargetEmphasis(cnr_, rows[5], false, true));
  EXPECT_TRUE(gui::SetContainerTargetEmphasis(cnr_, rows[5], false, false));
  EXPECT_FALSE(gui::ContainerRecordAtPoint(owner_, POINTL{0, 0}, &hit, &between));
}

TEST_F(ContainerTest, BadRecordsAndArgumentsAreRefusedAndChangeNothing) {
  SetUpColumns();
  const std::vector<PRECORDCORE> rows = Fill(3);
  // Nothing allocated for a count of 0 or absurd own data.
  EXPECT_EQ(WinSendMsg(cnr_, CM_ALLOCRECORD, MPFROMLONG(8), MPFROMSHORT(0)), nullptr);
  EXPECT_EQ(WinSendMsg(cnr_, CM_ALLOCRECORD, MPFROMLONG(0x7FFFFFFF), MPFROMSHORT(2)), nullptr);
  EXPECT_NE(WinGetLastError(hab_), 0u);
  // A record this container did not allocate, or one already inserted.
  Row foreign{};
  foreign.core.cb = sizeof(RECORDCORE);
  EXPECT_EQ(InsertOne(&foreign.core), 0u);
  EXPECT_EQ(InsertOne(rows[1]), 0u);
  // Another container's record.
  HWND other = WinCreateWindow(owner_, WC_CONTAINER, "", 0, 0, 0, 10, 10, owner_, HWND_TOP, 606, nullptr, nullptr);
  auto* theirs = static_cast<PRECORDCORE>(WinSendMsg(other, CM_ALLOCRECORD, MPFROMLONG(kOwnBytes), MPFROMSHORT(1)));
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(InsertOne(theirs), 0u);
  // Inserting after a record that is not in the container.
  PRECORDCORE spare = Alloc(1);
  EXPECT_EQ(InsertOne(spare, theirs), 0u);
  // Freeing an inserted record is refused; removing an unknown one removes
  // nothing.
  PRECORDCORE one[] = {rows[0]};
  EXPECT_FALSE(WinSendMsg(cnr_, CM_FREERECORD, one, MPFROMSHORT(1)));
  PRECORDCORE mixed[] = {rows[0], &foreign.core};
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(cnr_, CM_REMOVERECORD, mixed, MPFROM2SHORT(2, CMA_FREE)))), -1);
  EXPECT_EQ(AsRow(Query(nullptr, CMA_FIRST)), AsRow(rows[0]));
  // Queries about records that are not inserted answer -1.
  EXPECT_EQ(Query(spare, CMA_NEXT), reinterpret_cast<PRECORDCORE>(-1));
  EXPECT_EQ(Search("Row", true, false, spare), reinterpret_cast<PRECORDCORE>(-1));
  EXPECT_EQ(WinSendMsg(cnr_, CM_QUERYRECORDEMPHASIS, &foreign.core, MPFROMSHORT(CRA_SELECTED)),
            reinterpret_cast<MRESULT>(-1));
  EXPECT_FALSE(WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, spare, MPFROM2SHORT(TRUE, CRA_SELECTED)));
  // A column whose offset lies beyond the record's bytes shows nothing and
  // reads nothing.
  auto* f = static_cast<PFIELDINFO>(WinSendMsg(cnr_, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
  f->flData = CFA_STRING;
  f->offStruct = sizeof(Row) + 64;
  FIELDINFOINSERT fi{sizeof(fi), reinterpret_cast<PFIELDINFO>(static_cast<uintptr_t>(CMA_END)), TRUE, 1};
  ASSERT_EQ(SHORT1FROMMR(WinSendMsg(cnr_, CM_INSERTDETAILFIELDINFO, f, &fi)), 5);
  EXPECT_EQ(AsRow(Search("Row 00002", true, true)), AsRow(rows[1]));
  // A removed record may be freed and the rest stays in order.
  PRECORDCORE middle[] = {rows[1]};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_REMOVERECORD, middle, MPFROM2SHORT(1, 0))), 2u);
  EXPECT_TRUE(WinSendMsg(cnr_, CM_FREERECORD, middle, MPFROMSHORT(1)));
  EXPECT_EQ(Query(rows[0], CMA_NEXT), rows[2]);
  PRECORDCORE spares[] = {spare};
  EXPECT_TRUE(WinSendMsg(cnr_, CM_FREERECORD, spares, MPFROMSHORT(1)));
  WinDestroyWindow(other);  // frees its record
}

TEST_F(ContainerTest, ColumnsAreQueriedInsertedAndRemoved) {
  SetUpColumns();
  auto q = [&](PFIELDINFO ref, USHORT rel) {
    return static_cast<PFIELDINFO>(WinSendMsg(cnr_, CM_QUERYDETAILFIELDINFO, ref, MPFROMSHORT(rel)));
  };
  PFIELDINFO first = q(nullptr, CMA_FIRST);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->offStruct, offsetof(Row, id));
  PFIELDINFO second = q(first, CMA_NEXT);
  EXPECT_EQ(second->offStruct, offsetof(Row, text));
  EXPECT_EQ(q(nullptr, CMA_LAST)->offStruct, offsetof(Row, hidden));
  EXPECT_EQ(q(first, CMA_PREV), nullptr);
  PFIELDINFO gone[] = {second};
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(cnr_, CM_REMOVEDETAILFIELDINFO, gone, MPFROM2SHORT(1, CMA_FREE))), 3);
  EXPECT_EQ(q(first, CMA_NEXT)->offStruct, offsetof(Row, icon));
  // With the text column gone, its texts are no longer searched.
  Fill(2);
  EXPECT_EQ(Search("Row", true, false), nullptr);
}

TEST_F(ContainerTest, IconViewArrangesInRowsAndFindsByIconText) {
  SetView(CV_ICON | CA_OWNERPAINTBACKGROUND | CA_MIXEDTARGETEMPH);
  const char* names[] = {"Add\nAppointment", "View Week", "Find Note", "Undo", "Cut Note", "Copy Note",
                         "Paste Note", "Print Notesheet"};
  PRECORDCORE r = Alloc(8);
  std::vector<PRECORDCORE> recs;
  for (const char* name : names) {
    PRECORDCORE next = r->preccNextRecord;
    r->pszIcon = const_cast<char*>(name);
    r->pszText = r->pszName = r->pszIcon;
    r->hptrIcon = file_icon_;
    r->flRecordAttr = CRA_RECORDREADONLY;
    InsertOne(r);
    recs.push_back(r);
    r = next;
  }
  ASSERT_TRUE(WinSendMsg(cnr_, CM_ARRANGE, nullptr, nullptr));
  // Left to right, then the next row lower down; no two overlap.
  EXPECT_EQ(recs[0]->ptlIcon.y, recs[1]->ptlIcon.y);
  EXPECT_LT(recs[0]->ptlIcon.x, recs[1]->ptlIcon.x);
  EXPECT_LT(recs[7]->ptlIcon.y, recs[0]->ptlIcon.y);
  std::vector<RECTL> boxes;
  for (PRECORDCORE rec : recs) boxes.push_back(RecordRect(rec));
  for (size_t i = 0; i < boxes.size(); ++i) {
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const bool overlap = boxes[i].xLeft < boxes[j].xRight && boxes[j].xLeft < boxes[i].xRight &&
                           boxes[i].yBottom < boxes[j].yTop && boxes[j].yBottom < boxes[i].yTop;
      EXPECT_FALSE(overlap) << i << " " << j;
    }
  }
  // A click on an icon selects that record.
  QUERYRECORDRECT qi{sizeof(qi), recs[5], FALSE, CMA_ICON};
  RECTL icon{};
  ASSERT_TRUE(WinSendMsg(cnr_, CM_QUERYRECORDRECT, &icon, &qi));
  gui::InjectClick(DesktopPoint((icon.xLeft + icon.xRight) / 2, (icon.yBottom + icon.yTop) / 2));
  gui::PumpUntilIdle();
  EXPECT_TRUE(recs[5]->flRecordAttr & CRA_SELECTED);
  // The icon texts are searched, anywhere and without case.
  SEARCHSTRING ss{sizeof(ss), const_cast<char*>("APPOINT"), FALSE, FALSE, CV_ICON};
  EXPECT_EQ(WinSendMsg(cnr_, CM_SEARCHSTRING, &ss, CnrMarker(CMA_FIRST)), recs[0]);
  ss.pszSearch = const_cast<char*>("note");
  EXPECT_EQ(WinSendMsg(cnr_, CM_SEARCHSTRING, &ss, recs[2]), recs[4]);
  // Source emphasis on a record and on the container as a whole.
  EXPECT_TRUE(WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, recs[3], MPFROM2SHORT(TRUE, CRA_SOURCE)));
  EXPECT_TRUE(recs[3]->flRecordAttr & CRA_SOURCE);
  EXPECT_TRUE(WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_SOURCE)));
  EXPECT_FALSE(WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, nullptr, MPFROM2SHORT(TRUE, CRA_SELECTED)));
}

TEST_F(ContainerTest, TextViewKeepsItsSortFunctionForLaterInserts) {
  SetView(CV_TEXT, 0);
  CNRINFO ci{};
  ci.pSortRecord = reinterpret_cast<PVOID>(&ByTextCaseBlind);
  const char* texts[] = {"delta", "Bravo", "alpha", "charlie"};
  PRECORDCORE r = Alloc(4);
  for (const char* t : texts) {
    PRECORDCORE next = r->preccNextRecord;
    r->pszText = const_cast<char*>(t);
    InsertOne(r);
    r = next;
  }
  ASSERT_TRUE(WinSendMsg(cnr_, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PSORTRECORD)));
  std::string order;
  for (PRECORDCORE q = Query(nullptr, CMA_FIRST); q; q = Query(q, CMA_NEXT)) order += std::string(q->pszText) + " ";
  EXPECT_EQ(order, "alpha Bravo charlie delta ");
  // Later records go to their sorted place, whatever the order asked for;
  // equal ones after those already there.
  PRECORDCORE late = Alloc(2);
  late->pszText = const_cast<char*>("BRAVO");
  late->preccNextRecord->pszText = const_cast<char*>("Able");
  RECORDINSERT ri{sizeof(ri), CnrMarker(CMA_END), nullptr, TRUE, CMA_TOP, 2};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_INSERTRECORD, late, &ri)), 6u);
  order.clear();
  for (PRECORDCORE q = Query(nullptr, CMA_FIRST); q; q = Query(q, CMA_NEXT)) order += std::string(q->pszText) + " ";
  EXPECT_EQ(order, "Able alpha Bravo BRAVO charlie delta ");
  // Text view searches the record's text.
  SEARCHSTRING ss{sizeof(ss), const_cast<char*>("CHAR"), TRUE, FALSE, CV_TEXT};
  PRECORDCORE found = static_cast<PRECORDCORE>(WinSendMsg(cnr_, CM_SEARCHSTRING, &ss, CnrMarker(CMA_FIRST)));
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->pszText, "charlie");
}

TEST_F(ContainerTest, InsertsAtTheFrontOrAfterARecordRedrawOnlyWhenAsked) {
  SetUpColumns();
  const std::vector<PRECORDCORE> rows = Fill(3);
  gui::PumpUntilIdle();
  RECTL update{};
  ASSERT_FALSE(WinQueryUpdateRect(cnr_, &update));
  PRECORDCORE a = Alloc(2);
  PRECORDCORE b = a->preccNextRecord;
  AsRow(a)->id = 100;
  AsRow(b)->id = 200;
  // In front, without a redraw: nothing is invalidated.
  EXPECT_EQ(InsertOne(a, CnrMarker(CMA_FIRST), FALSE), 4u);
  EXPECT_FALSE(WinQueryUpdateRect(cnr_, &update));
  // After a record, with a redraw.
  EXPECT_EQ(InsertOne(b, rows[0], TRUE), 5u);
  EXPECT_TRUE(WinQueryUpdateRect(cnr_, &update));
  std::vector<ULONG> ids;
  for (PRECORDCORE r = Query(nullptr, CMA_FIRST); r; r = Query(r, CMA_NEXT)) ids.push_back(AsRow(r)->id);
  EXPECT_EQ(ids, (std::vector<ULONG>{100, 1, 200, 2, 3}));
}

TEST_F(ContainerTest, ScrollingReportsTheAmountAndStopsAtTheEnds) {
  SetUpColumns();
  const std::vector<PRECORDCORE> rows = Fill(200);
  g_notes.clear();
  ASSERT_TRUE(WinSendMsg(cnr_, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(50)));
  ASSERT_EQ(Only(CN_SCROLL).size(), 1u);
  EXPECT_EQ(Only(CN_SCROLL)[0].scroll, 50);
  EXPECT_EQ(Only(CN_SCROLL)[0].flags, CMA_VERTICAL);
  // Scrolling back past the top stops at the top.
  WinSendMsg(cnr_, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(static_cast<ULONG>(-500)));
  EXPECT_EQ(Only(CN_SCROLL)[1].scroll, -50);
  WinSendMsg(cnr_, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(static_cast<ULONG>(-5)));
  EXPECT_EQ(Only(CN_SCROLL).size(), 2u);
  // The first row is at the top of the view again.
  EXPECT_EQ(RecordRect(rows[0]).yTop, Viewport().yTop);
  EXPECT_FALSE(WinSendMsg(cnr_, CM_SCROLLWINDOW, MPFROMSHORT(0x7777), MPFROMLONG(5)));
}

}  // namespace
