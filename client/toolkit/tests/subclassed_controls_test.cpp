// Subclassed controls: relays to the parent, type-ahead in containers,
// the value set's drag ended by button 2, static texts and owner-drawn
// buttons painted in the scheme, colours placed in the space's table, and
// inverted tracking boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/inverted_boxes.h"
#include "client/toolkit/owner_drawn_button.h"
#include "client/toolkit/tests/window_fixture.h"

namespace olm {
namespace {

// What the parent of the subclassed controls was told.
struct Heard {
  ULONG msg;
  ULONG mp1;
  ULONG mp2;
  std::string text;  // UM_FINDTEXT's text
};
std::vector<Heard> g_heard;
// What ListeningProc returns for a relayed drag message, so a test can follow the answer back
// through the control.
MRESULT g_dragAnswer = nullptr;
// The same for a child mouse message with code 513, the one sent for a context menu.
MRESULT g_contextAnswer = nullptr;

// Stands in for the parent window: it records what the controls tell it, gives the answers set by
// the test, and leaves other messages to the default procedure.
MRESULT ListeningProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_FINDTEXT) {
    // The text is copied into the record, because the pointer need not stay valid once the message
    // has been answered.
    g_heard.push_back({msg, LONGFROMMP(mp1), 0, static_cast<const char*>(PVOIDFROMMP(mp2))});
    return nullptr;
  }
  // A relayed drag message carries its own id plus UM_CHILDDRAGBASE, so anything above the base is
  // taken as one.
  if (msg == UM_CHILDMOUSE || msg == UM_PRESPARAMCHANGED || msg == UM_DRAGCHILD || msg > UM_CHILDDRAGBASE) {
    g_heard.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2), ""});
    if (msg == UM_CHILDMOUSE && LONGFROMMP(mp2) == 513) return g_contextAnswer;
    return msg > UM_CHILDDRAGBASE ? g_dragAnswer : nullptr;
  }
  if (msg == WM_CHAR) {
    g_heard.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2), ""});
    return MRFROMSHORT(TRUE);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class SubclassedControlsTest : public testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.Listening", &ListeningProc, 0, 0));
    parent_ = WinCreateWindow(HWND_DESKTOP, "Test.Listening", "", WS_VISIBLE, 0, 0, 300, 200, 0, HWND_TOP, 4000,
                              nullptr, nullptr);
    ASSERT_NE(parent_, 0u);
    windows_.push_back(parent_);
    g_heard.clear();
    g_dragAnswer = nullptr;
    g_contextAnswer = nullptr;
    InitColorScheme();
    SelectColorScheme(0);
  }

  // Makes a visible child of the listening parent, which is its owner too. The size of 120 by 40
  // matters: the pel positions in the painting tests are chosen for it.
  HWND Control(PCSZ cls, ULONG id, ULONG style, const char* text = "") {
    const HWND w = WinCreateWindow(parent_, cls, text, WS_VISIBLE | style, 10, 10, 120, 40, parent_, HWND_TOP, id,
                                   nullptr, nullptr);
    EXPECT_NE(w, 0u);
    return w;
  }

  void Char(HWND w, USHORT fs, USHORT ch, USHORT vk = 0) {
    // The key is posted with a repeat count of 1, then the queue is run dry, so any search it
    // causes has been recorded when this returns.
    WinPostMsg(w, WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(ch, vk));
    gui::PumpUntilIdle();
  }

  std::vector<std::string> Searches() {
    std::vector<std::string> out;
    for (const Heard& h : g_heard) {
      if (h.msg == UM_FINDTEXT) out.push_back(h.text);
    }
    return out;
  }

  // The RGB of the pel at (x, y) of the window, and of a scheme colour.
  LONG PelRgb(HWND w, LONG x, LONG y) {
    const HPS hps = WinGetPS(w);
    // Switches the space to RGB; without this GpiQueryPel would give a colour index.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    const POINTL p{x, y};
    const LONG rgb = GpiQueryPel(hps, &p);
    WinReleasePS(hps);
    return rgb;
  }
  LONG SchemeRgb(HWND w, int area, int role) {
    const int32_t value = GetSchemeColor(area, role);
    // Scheme values above 15 are RGB already. The others are indexes, which the presentation space
    // translates so that both kinds compare with PelRgb.
    if (value > 15) return value;
    const HPS hps = WinGetPS(w);
    const LONG rgb = GpiQueryRGBColor(hps, 0, value);
    WinReleasePS(hps);
    return rgb;
  }

  HWND parent_ = 0;
};

TEST_F(SubclassedControlsTest, ButtonsRelayPressesContextMenusAndDrags) {
  const HWND button = Control(WC_BUTTON, 31, BS_PUSHBUTTON, "Go");
  // The last argument ends up in the button's QWS_USER word.
  ASSERT_EQ(SubclassButton(button, &ButtonSubclassProc, 901), 0);
  EXPECT_EQ(WinQueryWindowUShort(button, QWS_USER), 901);
  WinSendMsg(button, WM_BUTTON2DOWN, MPFROM2SHORT(5, 5), nullptr);
  WinSendMsg(button, WM_BUTTON1DOWN, nullptr, nullptr);  // no pointer position: not relayed
  WinSendMsg(button, WM_BUTTON2UP, MPFROM2SHORT(5, 5), nullptr);
  // Of the three messages only the press of button 2 with a position is relayed; its release is
  // not.
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].msg, UM_CHILDMOUSE);
  EXPECT_EQ(g_heard[0].mp1, button);
  EXPECT_EQ(g_heard[0].mp2, 2048u);

  g_heard.clear();
  g_contextAnswer = MRFROMSHORT(TRUE);
  // The parent's answer to the relayed message becomes the control's own result.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(button, WM_CONTEXTMENU, nullptr, nullptr)), 1u);
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].mp2, 513u);

  g_heard.clear();
  g_dragAnswer = MRFROMLONG(0x1234);
  // One drag message makes two calls to the parent: UM_DRAGCHILD, with the control's id 31, tells
  // which child is meant, then the message itself follows with its parameters unchanged. The
  // answer to the second is what the sender gets.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(button, DM_DRAGOVER, MPFROMLONG(7), MPFROMLONG(8))), 0x1234u);
  ASSERT_EQ(g_heard.size(), 2u);
  EXPECT_EQ(g_heard[0].msg, UM_DRAGCHILD);
  EXPECT_EQ(g_heard[0].mp2, 31u);
  EXPECT_EQ(g_heard[1].msg, DM_DRAGOVER + UM_CHILDDRAGBASE);
  EXPECT_EQ(g_heard[1].mp1, 7u);
  EXPECT_EQ(g_heard[1].mp2, 8u);

  g_heard.clear();
  const char font[] = "12.Helv";
  WinSetPresParam(button, PP_FONTNAMESIZE, sizeof font, font);
  ASSERT_FALSE(g_heard.empty());
  EXPECT_EQ(g_heard[0].msg, UM_PRESPARAMCHANGED);
  EXPECT_EQ(g_heard[0].mp1, PP_FONTNAMESIZE);
  EXPECT_EQ(g_heard[0].mp2, button);
}

TEST_F(SubclassedControlsTest, ContainersSearchWhatIsTypedWithinTwoSeconds) {
  const HWND container = Control(WC_CONTAINER, 32, 0);
  ASSERT_EQ(SubclassContainer(container, &ContainerSubclassProc, 8), 0);
  // A clock moved by hand makes the pauses between keys exact and independent of the machine's
  // speed.
  gui::SetManualMessageClock(100000);
  Char(container, KC_CHAR, 'a');
  gui::AdvanceMessageClock(300);
  Char(container, KC_CHAR, 'b');
  gui::AdvanceMessageClock(2000);
  Char(container, KC_CHAR, 'c');
  // After 300 ms "b" joins "a" to make "ab". A pause of 2000 ms is already long enough to start
  // afresh, so "c" stands alone.
  EXPECT_EQ(Searches(), (std::vector<std::string>{"a", "ab", "c"}));
  // Backspace after a pause still shortens the text typed so far.
  Char(container, KC_CHAR, 'd');
  gui::AdvanceMessageClock(5000);
  Char(container, KC_CHAR | KC_VIRTUALKEY, 8, VK_BACKSPACE);
  // The "d" had made it "cd". After 5000 ms a letter would start a new text, but Backspace cuts
  // the old one back to "c".
  EXPECT_EQ(Searches().back(), "c");
  // Ctrl+F and "=" go to the container and start no search.
  const size_t searches = Searches().size();
  Char(container, KC_CHAR | KC_CTRL, 'f');
  Char(container, KC_CHAR, '=');
  EXPECT_EQ(Searches().size(), searches);
  // With type-ahead off the keys pass on.
  ASSERT_EQ(SetTypeAheadOption(1, 0), 0);
  Char(container, KC_CHAR, 'x');
  EXPECT_EQ(Searches().size(), searches);
  int on = -1;
  EXPECT_EQ(QueryTypeAheadOption(1, &on), 0);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(SetTypeAheadOption(1, 1), 0);
  // Option 1 is accepted and 2 is not: both query and set answer -1 for it.
  EXPECT_EQ(QueryTypeAheadOption(2, &on), -1);
  EXPECT_EQ(SetTypeAheadOption(2, 1), -1);
  gui::UseMachineMessageClock();
}

TEST_F(SubclassedControlsTest, AValueSetDragEndsWhenButtonTwoIsReleased) {
  const HWND valueSet = Control(WC_VALUESET, 33, 0);
  // A second listening window takes the focus, because a posted key goes to the focus window. It
  // writes to the same g_heard, so the key can be seen there.
  const HWND focus = WinCreateWindow(HWND_DESKTOP, "Test.Listening", "", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP,
                                     4001, nullptr, nullptr);
  windows_.push_back(focus);
  ASSERT_EQ(SubclassValueSet(valueSet, &ValueSetSubclassProc), 0);
  WinSetFocus(HWND_DESKTOP, focus);
  WinSendMsg(valueSet, WM_BUTTON2DOWN, MPFROM2SHORT(3, 3), nullptr);
  // Forgets what the press itself caused, so that only the effect of the drag is counted.
  g_heard.clear();
  WinSendMsg(valueSet, DM_DRAGOVER, nullptr, nullptr);  // button 2 is not down any more
  gui::PumpUntilIdle();
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].msg, WM_CHAR);
  // The virtual key is in the high half of mp2: the drag is cancelled by a posted Esc.
  EXPECT_EQ(g_heard[0].mp2 >> 16, VK_ESC);
  // After a drop the flag is clear: nothing more is posted.
  WinSendMsg(valueSet, DM_DROP, nullptr, nullptr);
  g_heard.clear();
  WinSendMsg(valueSet, DM_DRAGOVER, nullptr, nullptr);
  gui::PumpUntilIdle();
  EXPECT_TRUE(g_heard.empty());
  EXPECT_EQ(LONGFROMMR(WinSendMsg(valueSet, DM_DROPHELP, nullptr, nullptr)), 0u);
}

TEST_F(SubclassedControlsTest, StaticsAndOwnerDrawnButtonsPaintInTheScheme) {
  const HWND label = Control(WC_STATIC, 34, SS_TEXT | DT_LEFT, "Label");
  ASSERT_EQ(SubclassStatic(label, &StaticSubclassProc, 1), 0);
  WinInvalidateRect(label, nullptr, FALSE);
  gui::PumpUntilIdle();
  // Two pels from the right edge of the 120 wide label, well clear of the left-aligned text, so
  // the background is what is read.
  EXPECT_EQ(PelRgb(label, 118, 2), SchemeRgb(label, 1, 0));

  const HWND button = Control(WC_BUTTON, 35, BS_USERBUTTON, "OK");
  USERBUTTON ub{button, WinGetPS(button), BDS_DEFAULT, 0};
  EXPECT_EQ(PaintOwnerDrawnButton(ub, 3, static_cast<ULONG>(-1)), 1);
  EXPECT_EQ(PelRgb(button, 1, 1), SchemeRgb(button, 3, 0));
  ub.fsState = BDS_HILITED;  // pressed: area 0
  // Area 3 is still passed, but the pressed state makes the button use area 0 instead.
  PaintOwnerDrawnButton(ub, 3, DT_CENTER | kButtonBorder);
  // Below the centred text and inside the border, so this is the background; the leftmost column
  // in the next check is the border.
  EXPECT_EQ(PelRgb(button, 60, 2), SchemeRgb(button, 0, 0));
  EXPECT_EQ(PelRgb(button, 0, 20), SchemeRgb(button, 0, 3));  // the border
  WinReleasePS(ub.hps);
}

TEST_F(SubclassedControlsTest, RgbColoursArePlacedInTheTableFromIndexTwenty) {
  const HWND target = Control(kPlainClass, 36, 0);
  const HPS hps = WinGetPS(target);
  RECTL r{0, 0, 50, 20};
  ASSERT_TRUE(FillColorRect(hps, r, 0x123456));
  LONG data[3] = {};
  GpiQueryColorData(hps, 3, data);
  // QCD_LCT_HIINDEX is the highest index loaded in the table, so the first RGB colour went into
  // entry 20.
  EXPECT_EQ(data[QCD_LCT_HIINDEX], 20);
  RECTL t{0, 20, 120, 40};
  DrawColorText(hps, -1, "x", &t, 0x00FF00, 0x0000FF, DT_ERASERECT);
  GpiQueryColorData(hps, 3, data);
  // Text and background are both RGB here, yet the highest index rises by only one.
  EXPECT_EQ(data[QCD_LCT_HIINDEX], 21);
  ASSERT_TRUE(SetPsColor(hps, 0x010203, 1));
  // The last argument of 1 chose the background, whose RGB goes into entry 17, below the drawing
  // entries that start at 20. With 0 the foreground is set.
  EXPECT_EQ(GpiQueryBackColor(hps), 17);
  ASSERT_TRUE(SetPsColor(hps, 5, 0));  // an index is set as it is
  EXPECT_EQ(GpiQueryColor(hps), 5);
  WinReleasePS(hps);
  EXPECT_EQ(PelRgb(target, 5, 5), 0x123456);
  // Far to the right of the one letter, where DT_ERASERECT has filled the rectangle with the
  // background.
  EXPECT_EQ(PelRgb(target, 118, 22), 0x0000FF);
}

TEST_F(SubclassedControlsTest, TrackedBoxesRestoreWhatTheyCover) {
  const HWND target = Control(kPlainClass, 37, 0);
  const HPS hps = WinGetPS(target);
  RECTL all{0, 0, 120, 40};
  // On plain white any inverted pel differs from white, and a second inversion makes it white
  // again.
  WinFillRect(hps, &all, CLR_WHITE);
  const POINTL a[2] = {{10, 5}, {40, 30}};
  const POINTL b[2] = {{20, 5}, {60, 30}};
  DrawInvertedBox(target, hps, a[0], a[1]);
  EXPECT_NE(PelRgb(target, 15, 10), 0xFFFFFF);
  // The boxes run from 10 to 40 and from 20 to 60. Inverting 10 to 20 clears the old part and
  // inverting 40 to 60 adds the new one, while 20 to 40 stays inverted without being touched.
  DrawInvertedTrackBox(target, hps, a, b);  // only the strips that differ
  EXPECT_EQ(PelRgb(target, 15, 10), 0xFFFFFF);
  EXPECT_NE(PelRgb(target, 50, 10), 0xFFFFFF);
  EXPECT_NE(PelRgb(target, 30, 10), 0xFFFFFF);
  DrawInvertedBox(target, 0, b[0], b[1]);  // the window's own space
  // Inverting the second box once more removes it. The pel at 70 lay outside both boxes
  // throughout.
  for (LONG x : {15, 30, 50, 70}) EXPECT_EQ(PelRgb(target, x, 10), 0xFFFFFF) << x;
  WinReleasePS(hps);
}

TEST(EnsureMinimumBoxSizeTest, NarrowBoxesGrowBothWays) {
  struct Case {
    LONG x1, x2, min, ex1, ex2;
  } cases[] = {
      {10, 14, 10, 7, 17},   // d 4: each side 3
      {10, 15, 10, 8, 17},   // d 5: each side 2 (integer halves)
      {10, 30, 10, 10, 30},  // wide enough
      {14, 10, 10, 17, 7},   // turned round: d -4, each side 3 the other way
      {30, 10, 10, 30, 10},
  };
  for (const Case& c : cases) {
    POINTL p1{c.x1, 0}, p2{c.x2, 100};
    // The points are 100 apart in y, far more than the minimum of 5, so only x may change.
    EnsureMinimumBoxSize(&p1, &p2, c.min, 5);
    EXPECT_EQ(p1.x, c.ex1) << c.x1 << ".." << c.x2;
    EXPECT_EQ(p2.x, c.ex2) << c.x1 << ".." << c.x2;
    EXPECT_EQ(p1.y, 0);
    EXPECT_EQ(p2.y, 100);
  }
  POINTL p1{0, 50}, p2{10, 50};
  // Equal y values with a minimum of 8 move 4 each way, the first down to 46 and the second up to
  // 54. A minimum of 0 leaves x alone.
  EnsureMinimumBoxSize(&p1, &p2, 0, 8);
  EXPECT_EQ(p1.y, 46);
  EXPECT_EQ(p2.y, 54);
}

}  // namespace
}  // namespace olm
