// Containers and value sets painted on the Qt backend, headless: a details
// view with column titles, separators, icon and text cells and an
// owner-painted background; a long list scrolled to its end; an icon view;
// a value set with its selection. Checked by sampling the window images.
#include <gtest/gtest.h>

#include <QImage>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gui/controls/container.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/controls/value_set.h"
#include "platform/gui/core/window.h"

namespace {

// Builds real containers and a value set inside a small framed window and compares pixels of the
// frame's canvas with the colours they should show. The fixture sets up queue, frame and client;
// MakeDetails fills a details view by messages, as a program would. Snapshot comes after every
// change a test wants to see, since Pixel and Drawn sample only the image it returned. Rectangles
// stay in the control's own coordinates, with y counted from the bottom, and Pixel turns them into
// image positions. PaintingSubclass reports to the tests through globals, and this colour is what
// it paints.
constexpr ULONG kOwnerBackground = 0x20C0E0;

// The core must stay the first member: MakeDetails casts each PRECORDCORE to Row*, and the column
// offsets count from the record's start. String columns read a pointer at their offset, so text
// and right point into buf and num of the same record and live as long as it does.
struct Row {
  RECORDCORE core;
  PSZ text;
  HPOINTER icon;
  PSZ right;
  char buf[32];
  char num[8];
};

// Set by MakeDetails only when it installs the subclass, which passes on to it every message it
// does not handle itself.
PFNWP g_cnr_proc = nullptr;
LONG g_background_format = -1;

// The program's container subclass paints the background itself.
MRESULT PaintingSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == CM_PAINTBACKGROUND) {
    auto* ob = static_cast<POWNERBACKGROUND>(mp1);
    // The space comes in index mode, as the platform gives one.
    LONG data[3] = {};
    // Asked before the table is changed below, or the answer would be the RGB mode set here and
    // not the mode the space arrived in.
    GpiQueryColorData(ob->hps, 3, data);
    g_background_format = data[QCD_LCT_FORMAT];
    // Without RGB mode the fill would take 0x20C0E0 for a colour index.
    GpiCreateLogColorTable(ob->hps, 0, LCOLF_RGB, 0, 0, nullptr);
    WinFillRect(ob->hps, &ob->rclBackground, static_cast<LONG>(kOwnerBackground));
    // TRUE tells the container that the background is done, so it does not fill over it.
    return MRFROMSHORT(TRUE);
  }
  return g_cnr_proc(hwnd, msg, mp1, mp2);
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

class ContainerRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    ASSERT_NE(hmq_, 0u);
    ASSERT_TRUE(WinRegisterClass(hab_, "CnrRender.Client", &ClientProc, CS_SIZEREDRAW, 0));
    ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
    // The frame is created without a visible style and appears only with the SWP_SHOW below,
    // already at its fixed size.
    frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "CnrRender.Client", "Containers", 0, 0, 1, &client_);
    ASSERT_NE(frame_, 0u);
    ASSERT_TRUE(WinSetWindowPos(frame_, HWND_TOP, 30, 30, 420, 300,
                                SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER));
    // FALSE asks for the system's own pointer, not a copy, so TearDown has nothing to destroy for
    // it.
    icon_ = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONINFORMATION, FALSE);
  }
  void TearDown() override {
    // Takes the client and the controls under it along, so the tests leave their windows alone.
    // The queue must still exist here.
    WinDestroyWindow(frame_);
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }

  // Pumps first, so that paints still pending reach the canvas before it is read. Without a canvas
  // the test fails but goes on with a null image.
  QImage Snapshot() {
    gui::PumpUntilIdle();
    QImage copy;
    gui::WithWindowCanvas(frame_, [&](gui::Canvas* c) {
      if (!c) return;
      auto lock = gui::qt::CanvasLock(c);
      copy = gui::qt::CanvasImage(c)->convertToFormat(QImage::Format_RGB32);
    });
    EXPECT_FALSE(copy.isNull());
    // With GUI_RENDER_DIR set and not empty, each picture is also kept as a file named after the
    // test and a counter, the first ending in "_0.png".
    if (const char* keep = std::getenv("GUI_RENDER_DIR"); keep && *keep && !copy.isNull()) {
      const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      copy.save(QString::fromStdString(std::string(keep) + "/" + name + "_" + std::to_string(shots_++) + ".png"));
    }
    return copy;
  }

  ULONG Pixel(const QImage& img, HWND hwnd, LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(hwnd, frame_, &p, 1);
    // Window y grows upwards, image rows downwards: in an image 300 rows high, y 0 is row 299. The
    // mask drops the alpha byte, so results compare with plain 0xRRGGBB values.
    return img.pixel(p.x, img.height() - 1 - p.y) & 0xFFFFFF;
  }

  // Whether anything but `back` was drawn inside a rectangle of `hwnd`.
  bool Drawn(const QImage& img, HWND hwnd, const RECTL& r, ULONG back) {
    // The top and right edges are exclusive. One differing pixel is enough, and an empty rectangle
    // counts as not drawn.
    for (LONG y = r.yBottom; y < r.yTop; ++y) {
      for (LONG x = r.xLeft; x < r.xRight; ++x) {
        if (Pixel(img, hwnd, x, y) != back) return true;
      }
    }
    return false;
  }

  // Makes a container filling the client, with an icon, a text and a number column, and inserts
  // the rows in order. The row count travels in a 16-bit parameter, so it must stay below 65536.
  HWND MakeDetails(ULONG rows, bool owner_background) {
    SWP cp;
    WinQueryWindowPos(client_, &cp);
    HWND cnr = WinCreateWindow(client_, WC_CONTAINER, "", WS_VISIBLE, 0, 0, cp.cx, cp.cy, client_, HWND_TOP, 605, 0, 0);
    // Subclassed before the owner-paint attribute is set, so the painting procedure is in place
    // when the container first asks for it.
    if (owner_background) g_cnr_proc = WinSubclassWindow(cnr, &PaintingSubclass);
    CNRINFO ci{};
    ci.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES | (owner_background ? CA_OWNERPAINTBACKGROUND : 0);
    ci.cyLineSpacing = 2;
    ci.slBitmapOrIcon = SIZEL{16, 16};
    // Only the fields named by these CMA_ flags are taken from ci; a field set above without its
    // flag would have no effect.
    WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR | CMA_LINESPACING | CMA_SLBITMAPORICON));
    auto* f = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(3), nullptr));
    // Kept because f walks down the linked list of three columns, while the insert needs its head.
    PFIELDINFO first = f;
    f->flData = CFA_BITMAPORICON | CFA_CENTER | CFA_SEPARATOR;
    f->flTitle = CFA_BITMAPORICON | CFA_HORZSEPARATOR;
    f->pTitleData = reinterpret_cast<PVOID>(static_cast<uintptr_t>(icon_));
    f->offStruct = offsetof(Row, icon);
    f = f->pNextFieldInfo;
    f->flData = CFA_STRING | CFA_LEFT | CFA_SEPARATOR;
    f->flTitle = CFA_HORZSEPARATOR;
    f->pTitleData = const_cast<char*>("Description");
    f->offStruct = offsetof(Row, text);
    f = f->pNextFieldInfo;
    f->flData = CFA_STRING | CFA_RIGHT;
    f->flTitle = CFA_HORZSEPARATOR | CFA_RIGHT;
    f->pTitleData = const_cast<char*>("No.");
    f->offStruct = offsetof(Row, right);
    FIELDINFOINSERT fi{sizeof(fi), reinterpret_cast<PFIELDINFO>(static_cast<uintptr_t>(CMA_END)), TRUE, 3};
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, first, &fi);
    // The container allocates whole records itself and is told only the bytes beyond RECORDCORE.
    // They come back as a list linked through preccNextRecord.
    auto* r = static_cast<PRECORDCORE>(
        WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(RECORDCORE)), MPFROMSHORT(rows)));
    for (ULONG i = 0; i < rows; ++i) {
      // Read before the insert, so the walk does not depend on what the insert does to the link.
      PRECORDCORE next = r->preccNextRecord;
      Row* row = reinterpret_cast<Row*>(r);
      std::snprintf(row->buf, sizeof(row->buf), "Meeting number %lu", static_cast<unsigned long>(i + 1));
      std::snprintf(row->num, sizeof(row->num), "%lu", static_cast<unsigned long>(i + 1));
      row->text = row->buf;
      row->right = row->num;
      // Odd-numbered rows get the icon: of three rows the first and third, while the second has
      // the empty icon cell that the details test checks.
      row->icon = i % 2 == 0 ? icon_ : 0;
      // FALSE holds back the repaint for each record, which matters with 10000 of them; the
      // invalidation after the loop shows them all at once.
      RECORDINSERT ri{sizeof(ri), CnrMarker(CMA_END), nullptr, FALSE, CMA_TOP, 1};
      WinSendMsg(cnr, CM_INSERTRECORD, r, &ri);
      r = next;
    }
    WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_NOREPOSITION));
    return cnr;
  }

  PRECORDCORE First(HWND cnr) {
    return static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
  }

  RECTL RectOf(HWND cnr, PRECORDCORE r) {
    QUERYRECORDRECT q{sizeof(q), r, FALSE, CMA_TEXT};
    RECTL rc{};
    EXPECT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &rc, &q));
    return rc;
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND frame_ = 0, client_ = 0;
  HPOINTER icon_ = 0;
  int shots_ = 0;
};

TEST_F(ContainerRenderTest, DetailsViewPaintsTitlesCellsSelectionAndOwnerBackground) {
  HWND cnr = MakeDetails(3, /*owner_background=*/true);
  PRECORDCORE first = First(cnr);
  WinSendMsg(cnr, CM_SETRECORDEMPHASIS, first, MPFROM2SHORT(TRUE, CRA_SELECTED));
  const QImage img = Snapshot();
  RECTL view{};
  // Asked for in window coordinates, so it can be sampled directly. It covers the rows only; the
  // titles lie above its top.
  WinSendMsg(cnr, CM_QUERYVIEWPORTRECT, &view, MPFROM2SHORT(CMA_WINDOW, FALSE));
  const RECTL r0 = RectOf(cnr, first);
  PRECORDCORE second = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, first, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
  const RECTL r1 = RectOf(cnr, second);
  const ULONG hilite = gui::SystemColorRgb(SYSCLR_HILITEBACKGROUND);
  // Below the last row the owner painted the background.
  EXPECT_EQ(Pixel(img, cnr, view.xRight - 10, view.yBottom + 5), kOwnerBackground);
  EXPECT_NE(g_background_format, LCOLF_RGB);
  // The selected row is highlighted across its columns, the next one not;
  // right of the columns lies the background.
  auto count = [&](const RECTL& r, ULONG colour) {
    // Samples a single line of pixels at half the row's height.
    int n = 0;
    for (LONG x = r.xLeft; x < r.xRight; ++x) n += Pixel(img, cnr, x, (r.yBottom + r.yTop) / 2) == colour;
    return n;
  };
  // Text, icon and separators cover part of the highlight, so a third of the width is enough: more
  // than 100 pixels in a row 300 wide.
  EXPECT_GT(count(r0, hilite), (r0.xRight - r0.xLeft) / 3);
  EXPECT_EQ(count(r1, hilite), 0);
  EXPECT_EQ(Pixel(img, cnr, view.xRight - 10, (r0.yBottom + r0.yTop) / 2), kOwnerBackground);
  // The column separators are drawn down the rows.
  const ULONG line = gui::SystemColorRgb(SYSCLR_BUTTONDARK);
  // The band starts just right of the 16-pixel icon and should hold the separator behind the icon
  // column.
  EXPECT_GT(count(RECTL{r1.xLeft + 16, r1.yBottom, r1.xLeft + 30, r1.yTop}, line), 0);
  // The first row's icon cell and the second row's text cell show something.
  auto* f = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST)));
  ASSERT_NE(f, nullptr);
  // The selected row is compared with the highlight and the unselected one with the owner's
  // colour, as each has its own background.
  EXPECT_TRUE(Drawn(img, cnr, RECTL{r0.xLeft, r0.yBottom, r0.xLeft + 24, r0.yTop}, hilite));
  EXPECT_TRUE(Drawn(img, cnr, RECTL{r1.xLeft + 30, r1.yBottom, r1.xLeft + 120, r1.yTop}, kOwnerBackground));
  // The titles lie above the rows and are drawn.
  EXPECT_GT(view.yTop, r0.yTop - 1);
  SWP cp;
  WinQueryWindowPos(cnr, &cp);
  EXPECT_TRUE(Drawn(img, cnr, RECTL{30, view.yTop + 2, 120, cp.cy - 1}, gui::SystemColorRgb(SYSCLR_WINDOW)));
  // A second row without an icon shows none in its icon cell.
  EXPECT_FALSE(Drawn(img, cnr, RECTL{r1.xLeft + 1, r1.yBottom + 1, r1.xLeft + 16, r1.yTop - 1}, kOwnerBackground));
}

TEST_F(ContainerRenderTest, TenThousandRowsScrollToTheEndAndPaintTheLastRows) {
  HWND cnr = MakeDetails(10000, /*owner_background=*/false);
  WinSetFocus(HWND_DESKTOP, cnr);
  // Sent, not posted, so the container has moved its cursor and selection before the next query.
  WinSendMsg(cnr, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END));
  PRECORDCORE last = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER)));
  ASSERT_TRUE(last->flRecordAttr & CRA_SELECTED);
  const QImage img = Snapshot();
  const RECTL rl = RectOf(cnr, last);
  RECTL view{};
  WinSendMsg(cnr, CM_QUERYVIEWPORTRECT, &view, MPFROM2SHORT(CMA_WINDOW, FALSE));
  // Fails if the list did not scroll, since 10000 rows are far taller than the window and the last
  // would lie below the viewport.
  EXPECT_GE(rl.yBottom, view.yBottom);
  // The last row is selected and its number "10000" is drawn at the right
  // of its row, in the highlight's text colour over the highlight.
  const ULONG hilite = gui::SystemColorRgb(SYSCLR_HILITEBACKGROUND);
  EXPECT_EQ(Pixel(img, cnr, rl.xLeft + 20, rl.yBottom + 1), hilite);
  EXPECT_TRUE(Drawn(img, cnr, RECTL{rl.xLeft + 30, rl.yBottom, rl.xRight, rl.yTop}, hilite));
  // The vertical scroll bar is shown beside the rows.
  const HWND vbar = WinWindowFromID(cnr, 0x7FF1);
  ASSERT_NE(vbar, 0u);
  EXPECT_TRUE(WinIsWindowVisible(vbar));
}

TEST_F(ContainerRenderTest, IconViewDrawsIconsWithTheirTexts) {
  SWP cp;
  WinQueryWindowPos(client_, &cp);
  HWND cnr = WinCreateWindow(client_, WC_CONTAINER, "", WS_VISIBLE, 0, 0, cp.cx, cp.cy, client_, HWND_TOP, 11505, 0, 0);
  CNRINFO ci{};
  ci.flWindowAttr = CV_ICON;
  WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR));
  auto* r = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(0), MPFROMSHORT(3)));
  PRECORDCORE first = r;
  const char* names[] = {"Add\nMeeting", "View Week", "Undo"};
  for (const char* n : names) {
    r->pszIcon = const_cast<char*>(n);
    r->hptrIcon = icon_;
    r = r->preccNextRecord;
  }
  // Inserts all three linked records in one call, starting from first.
  RECORDINSERT ri{sizeof(ri), CnrMarker(CMA_END), nullptr, TRUE, CMA_TOP, 3};
  WinSendMsg(cnr, CM_INSERTRECORD, first, &ri);
  // The records were given no positions, so they are laid out here, before the picture is taken.
  WinSendMsg(cnr, CM_ARRANGE, nullptr, nullptr);
  const QImage img = Snapshot();
  const ULONG back = gui::SystemColorRgb(SYSCLR_WINDOW);
  for (PRECORDCORE rec = first; rec; rec = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, rec, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)))) {
    QUERYRECORDRECT qi{sizeof(qi), rec, FALSE, CMA_ICON}, qt{sizeof(qt), rec, FALSE, CMA_TEXT};
    RECTL icon{}, text{};
    ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &icon, &qi));
    ASSERT_TRUE(WinSendMsg(cnr, CM_QUERYRECORDRECT, &text, &qt));
    EXPECT_TRUE(Drawn(img, cnr, icon, back)) << rec->pszIcon;
    // The rectangle's top is cut at the icon's lower edge, so that icon pixels cannot pass for
    // text.
    EXPECT_TRUE(Drawn(img, cnr, RECTL{text.xLeft, text.yBottom, text.xRight, icon.yBottom}, back)) << rec->pszIcon;
  }
}

TEST_F(ContainerRenderTest, ValueSetDrawsItsItemsAndFramesTheSelectedOne) {
  SWP cp;
  WinQueryWindowPos(client_, &cp);
  VSCDATA cd{sizeof(VSCDATA), 2, 3};
  HWND vs = WinCreateWindow(client_, WC_VALUESET, "", WS_VISIBLE | VS_ICON | VS_BORDER, 0, 0, 240, 120, client_,
                            HWND_TOP, 1601, &cd, nullptr);
  ASSERT_NE(vs, 0u);
  for (USHORT row = 1; row <= 2; ++row) {
    for (USHORT col = 1; col <= 3; ++col) WinSendMsg(vs, VM_SETITEM, MPFROM2SHORT(row, col), MPFROMLONG(icon_));
  }
  // The item must become a colour item first; in this VS_ICON set the value that follows would
  // otherwise be taken for an icon handle.
  WinSendMsg(vs, VM_SETITEMATTR, MPFROM2SHORT(1, 3), MPFROM2SHORT(VIA_RGB, TRUE));
  WinSendMsg(vs, VM_SETITEM, MPFROM2SHORT(1, 3), MPFROMLONG(0x00FF00));
  WinSendMsg(vs, VM_SELECTITEM, MPFROM2SHORT(2, 2), nullptr);
  const QImage img = Snapshot();
  // Cells are 80 x 60 with row 1 on top. Cell (1, 3) spans x 160 to 240 and y 60 to 120, so (200,
  // 90) is its centre; cell (2, 2) starts at x 80, y 0, and the frame is looked for near its lower
  // edge.
  const ULONG back = gui::SystemColorRgb(SYSCLR_WINDOW);
  const ULONG hilite = gui::SystemColorRgb(SYSCLR_HILITEBACKGROUND);
  // Cells of 240 x 120 in 3 x 2: the icon in the middle of cell (1, 1).
  EXPECT_TRUE(Drawn(img, vs, RECTL{20, 70, 60, 110}, back));
  // The colour item is filled with its colour.
  EXPECT_EQ(Pixel(img, vs, 200, 90), 0x00FF00u);
  // The selected cell (2, 2) is framed in the highlight colour.
  bool framed = false;
  for (LONG x = 80; x < 160 && !framed; ++x) framed = Pixel(img, vs, x, 4) == hilite || Pixel(img, vs, x, 5) == hilite;
  EXPECT_TRUE(framed);
}

}  // namespace
