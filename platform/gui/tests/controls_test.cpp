// The layer's text controls: entry field editing, limits, selection and
// clipboard; the multi-line editor's limit, line-feed format, search and
// undo; list box insertion, selection and notifications.
#include <cstring>

#include "platform/gui/core/backend_events.h"
#include "platform/gui/services/clipboard.h"
#include "platform/gui/controls/entry_field.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/core/input.h"
#include "platform/gui/controls/list_box.h"
#include "platform/gui/controls/mle.h"
#include "platform/gui/tests/gui_test_support.h"

namespace {

std::vector<std::string> g_notes;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL) {
    g_notes.push_back(std::to_string(SHORT1FROMMP(mp1)) + ":" + std::to_string(SHORT2FROMMP(mp1)));
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ControlsTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_notes.clear();
    ASSERT_TRUE(WinRegisterClass(hab_, "Test.Owner", &OwnerProc, 0, 0));
    owner_ = WinCreateWindow(HWND_DESKTOP, "Test.Owner", "", WS_VISIBLE, 0, 0, 400, 300, 0, HWND_TOP, 1, nullptr,
                             nullptr);
    ASSERT_NE(owner_, 0u);
  }
  void TearDown() override {
    WinDestroyWindow(owner_);
    GuiTest::TearDown();
  }
  std::string Text(HWND h) {
    char buf[40000];
    WinQueryWindowText(h, sizeof(buf), buf);
    return buf;
  }
  HWND owner_ = 0;
};

TEST_F(ControlsTest, EntryFieldEditsWithinItsLimitAndNotifies) {
  ENTRYFDATA cd{sizeof(ENTRYFDATA), 8, 0, 0};
  HWND ef = WinCreateWindow(owner_, WC_ENTRYFIELD, "abc", WS_VISIBLE | ES_MARGIN, 10, 10, 200, 24, owner_, HWND_TOP,
                            5, &cd, nullptr);
  ASSERT_NE(ef, 0u);
  WinSetFocus(HWND_DESKTOP, ef);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"5:1"}));  // EN_SETFOCUS
  // Focus by the keyboard selects all; typing replaces it.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(ef, EM_QUERYSEL, nullptr, nullptr)), MAKELONG(0, 3));
  gui::InjectChar('x');
  gui::InjectVirtualKey(VK_HOME);
  gui::InjectChar('1');
  gui::InjectChar('2');
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(ef), "12x");
  // The limit refuses what does not fit and tells the owner.
  g_notes.clear();
  for (char c : std::string("abcdefgh")) gui::InjectChar(static_cast<UCHAR>(c));
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(ef), "12abcdex");
  EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), "5:32"), g_notes.end());  // EN_OVERFLOW
  // Ctrl+Delete removes from the cursor to the end.
  WinSendMsg(ef, EM_SETSEL, MPFROM2SHORT(4, 4), nullptr);
  gui::InjectVirtualKey(VK_DELETE, false, /*ctrl=*/true);
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(ef), "12ab");
  // Cut and paste through the clipboard.
  WinSendMsg(ef, EM_SETSEL, MPFROM2SHORT(0, 2), nullptr);
  WinSendMsg(ef, EM_CUT, nullptr, nullptr);
  EXPECT_EQ(Text(ef), "ab");
  std::string clip;
  ASSERT_TRUE(gui::QueryClipboardText(&clip));
  EXPECT_EQ(clip, "12");
  WinSendMsg(ef, EM_SETSEL, MPFROM2SHORT(2, 2), nullptr);
  WinSendMsg(ef, EM_PASTE, nullptr, nullptr);
  EXPECT_EQ(Text(ef), "ab12");
  EXPECT_TRUE(WinSendMsg(ef, EM_QUERYCHANGED, nullptr, nullptr));
  EXPECT_FALSE(WinSendMsg(ef, EM_QUERYCHANGED, nullptr, nullptr));
  // Keys it does not use go on to the owner.
  g_notes.clear();
  WinSetWindowText(ef, "new text is cut to 8");
  EXPECT_EQ(Text(ef), "new text");
  EXPECT_EQ(g_notes, (std::vector<std::string>{"5:4"}));  // EN_CHANGE
}

// Tab into an entry field selects its whole text. A click that brings
// the keyboard in puts the cursor where it was pressed, so that a word can
// be added to the text, except in a field that asks for the whole text
// (ES_SELECTONCLICK, a file name a dialog offers: "NOTES.LST"), where the
// click selects it and a typed name replaces it; before, a typed name was
// added to the old one there. A click in the field that has the keyboard
// puts the cursor; a drag from a click that brought the keyboard in
// selects what it crosses; Ctrl+A selects the whole text in any field.
TEST_F(ControlsTest, EntryFieldSelectsItsWholeTextWhenClickedIntoAndByCtrlA) {
  HWND other = WinCreateWindow(owner_, WC_ENTRYFIELD, "x", WS_VISIBLE, 10, 60, 200, 24, owner_, HWND_TOP, 6, nullptr,
                               nullptr);
  ASSERT_NE(other, 0u);
  // A click at x 52, some characters into "NOTES.LST" (the field starts
  // at x 10).
  for (const ULONG style : {ULONG{0}, ES_SELECTONCLICK}) {
    SCOPED_TRACE("style " + std::to_string(style));
    const bool selectsAll = style == ES_SELECTONCLICK;
    HWND field = WinCreateWindow(owner_, WC_ENTRYFIELD, "NOTES.LST", WS_VISIBLE | style, 10, 10, 200, 24, owner_,
                                 HWND_TOP, 7, nullptr, nullptr);
    ASSERT_NE(field, 0u);
    WinSetFocus(HWND_DESKTOP, other);
    gui::PumpUntilIdle();
    gui::InjectClick({52, 20});
    gui::PumpUntilIdle();
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), field);
    const ULONG sel = LONGFROMMR(WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr));
    const int first = SHORT1FROMMP(MPFROMLONG(sel)), last = SHORT2FROMMP(MPFROMLONG(sel));
    if (selectsAll) {
      EXPECT_EQ(first, 0);
      EXPECT_EQ(last, 9);
    } else {
      EXPECT_EQ(first, last) << "a plain field selected text on the click";
      EXPECT_GT(first, 0);
      EXPECT_LT(first, 9);
    }
    for (char ch : std::string("MINE.LST")) gui::InjectChar(static_cast<UCHAR>(ch));
    gui::PumpUntilIdle();
    const std::string typed = Text(field);
    if (selectsAll) {
      EXPECT_EQ(typed, "MINE.LST");
    } else {
      EXPECT_EQ(typed, std::string("NOTES.LST").insert(static_cast<size_t>(first), "MINE.LST"));
    }
    // Tab in selects the whole text in either.
    WinSetFocus(HWND_DESKTOP, other);
    WinSetFocus(HWND_DESKTOP, field);
    gui::PumpUntilIdle();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr)),
              MAKELONG(0, static_cast<SHORT>(typed.size())));
    WinSetFocus(HWND_DESKTOP, other);
    WinDestroyWindow(field);
    gui::PumpUntilIdle();
  }

  HWND ef = WinCreateWindow(owner_, WC_ENTRYFIELD, "MINE.LST", WS_VISIBLE | ES_SELECTONCLICK, 10, 10, 200, 24, owner_,
                            HWND_TOP, 5, nullptr, nullptr);
  ASSERT_NE(ef, 0u);
  const auto selection = [&] { return LONGFROMMR(WinSendMsg(ef, EM_QUERYSEL, nullptr, nullptr)); };
  WinSetFocus(HWND_DESKTOP, ef);
  gui::PumpUntilIdle();
  // A click in the field that has the keyboard puts the cursor there (past
  // the text: at its end). Away from the first click: no double click.
  WinSendMsg(ef, EM_SETSEL, MPFROM2SHORT(0, 0), nullptr);
  gui::InjectClick({195, 30});
  gui::PumpUntilIdle();
  EXPECT_EQ(selection(), MAKELONG(8, 8));
  // Ctrl+A selects the whole text and types nothing.
  gui::InjectChar('a', /*ctrl=*/true);
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(ef), "MINE.LST");
  EXPECT_EQ(selection(), MAKELONG(0, 8));
  gui::InjectChar('A', /*ctrl=*/true);
  gui::PumpUntilIdle();
  EXPECT_EQ(selection(), MAKELONG(0, 8));
  gui::InjectChar('z');
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(ef), "z");

  // A drag that starts with the click bringing the keyboard in selects from
  // where it was pressed (the first character) to where it is let go (inside
  // the text, short of its end).
  WinSetWindowText(ef, "a name to print");
  WinSetFocus(HWND_DESKTOP, other);
  gui::MouseEvent press;
  press.pos = {10, 20};
  gui::InjectMouse(press);
  press.action = gui::MouseAction::kPress;
  press.button = 1;
  gui::InjectMouse(press);
  gui::MouseEvent move;
  move.pos = {60, 20};
  gui::InjectMouse(move);
  gui::MouseEvent release = move;
  release.action = gui::MouseAction::kRelease;
  release.button = 1;
  gui::InjectMouse(release);
  gui::PumpUntilIdle();
  ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), ef);
  const ULONG dragged = selection();
  EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(dragged)), 0);
  EXPECT_GT(SHORT2FROMMP(MPFROMLONG(dragged)), 0);
  EXPECT_LT(SHORT2FROMMP(MPFROMLONG(dragged)), 15);
}

TEST_F(ControlsTest, EditorEnforcesTheLimitAndKeepsLineFeeds) {
  HWND mle = WinCreateWindow(owner_, WC_MLE, "", WS_VISIBLE | MLS_BORDER | MLS_WORDWRAP | MLS_VSCROLL, 0, 0, 300,
                             200, owner_, HWND_TOP, 251, nullptr, nullptr);
  ASSERT_NE(mle, 0u);
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(mle, MLM_QUERYTEXTLIMIT, nullptr, nullptr))), kMleMaxText);
  // A limit beyond the layer's ceiling is held to it.
  WinSendMsg(mle, MLM_SETTEXTLIMIT, MPFROMLONG(100000), nullptr);
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(mle, MLM_QUERYTEXTLIMIT, nullptr, nullptr))), kMleMaxText);
  // Import without translation keeps CR and LF as they are; with CF_TEXT a
  // CR LF becomes LF.
  std::vector<char> buffer(40000);
  WinSendMsg(mle, MLM_SETIMPORTEXPORT, buffer.data(), MPFROMLONG(static_cast<ULONG>(buffer.size())));
  std::strcpy(buffer.data(), "one\r\ntwo\nthree");
  WinSendMsg(mle, MLM_FORMAT, MPFROMLONG(MLFIE_CFTEXT), nullptr);
  IPT at = 0;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_IMPORT, &at, MPFROMLONG(14))), 13u);
  EXPECT_EQ(Text(mle), "one\ntwo\nthree");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYLINECOUNT, nullptr, nullptr)), 3u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_CHARFROMLINE, MPFROMLONG(2), nullptr)), 8u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYLINELENGTH, MPFROMLONG(5), nullptr)), 3u);
  // Export with the platform's format.
  WinSendMsg(mle, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), nullptr);
  IPT from = 0;
  ULONG count = 100;
  std::memset(buffer.data(), 0, buffer.size());
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_EXPORT, &from, &count)), 13u);
  EXPECT_STREQ(buffer.data(), "one\ntwo\nthree");
  // Text beyond the limit: an import takes what fits, typing is refused.
  WinSendMsg(mle, MLM_SETTEXTLIMIT, MPFROMLONG(20), nullptr);
  std::strcpy(buffer.data(), "0123456789");
  g_notes.clear();
  at = 13;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_IMPORT, &at, MPFROMLONG(10))), 7u);
  EXPECT_EQ(Text(mle), "one\ntwo\nthree0123456");
  EXPECT_EQ(g_notes.front(), "251:1");  // MLN_OVERFLOW
  WinSetFocus(HWND_DESKTOP, mle);
  gui::InjectChar('z');
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(mle).size(), 20u);
  // The full ceiling: 32766 characters exactly, not one more.
  WinSendMsg(mle, MLM_SETTEXTLIMIT, MPFROMLONG(kMleMaxText), nullptr);
  std::string big(kMleMaxText + 10, 'a');
  WinSetWindowText(mle, big.c_str());
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(WinSendMsg(mle, MLM_QUERYTEXTLENGTH, nullptr, nullptr))), kMleMaxText);
}

TEST_F(ControlsTest, EditorSearchesCaseBlindAndUndoesOneLevel) {
  HWND mle = WinCreateWindow(owner_, WC_MLE, "Alpha beta\nGAMMA beta", WS_VISIBLE, 0, 0, 300, 200, owner_,
                             HWND_TOP, 251, nullptr, nullptr);
  MLE_SEARCHDATA sd{};
  sd.cb = sizeof(sd);
  sd.pchFind = const_cast<char*>("gamma");
  sd.iptStart = 0;
  sd.iptStop = -1;
  ASSERT_TRUE(WinSendMsg(mle, MLM_SEARCH, MPFROMLONG(MLFSEARCH_SELECTMATCH), &sd));
  EXPECT_EQ(sd.iptStart, 11);
  EXPECT_EQ(sd.cchFound, 5);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL), nullptr)), 11u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL), nullptr)), 16u);
  sd.iptStart = 0;
  EXPECT_FALSE(WinSendMsg(mle, MLM_SEARCH, MPFROMLONG(MLFSEARCH_CASESENSITIVE), &sd));
  // Replace the selection, then undo and redo it.
  WinSendMsg(mle, MLM_INSERT, MPFROMP("delta"), nullptr);
  EXPECT_EQ(Text(mle), "Alpha beta\ndelta beta");
  ASSERT_TRUE(WinSendMsg(mle, MLM_UNDO, nullptr, nullptr));
  EXPECT_EQ(Text(mle), "Alpha beta\nGAMMA beta");
  ASSERT_TRUE(WinSendMsg(mle, MLM_UNDO, nullptr, nullptr));
  EXPECT_EQ(Text(mle), "Alpha beta\ndelta beta");
  // A run of typing undoes as one change; after a reset nothing undoes.
  WinSetFocus(HWND_DESKTOP, mle);
  WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
  for (char c : std::string("xyz")) gui::InjectChar(static_cast<UCHAR>(c));
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(mle), "xyzAlpha beta\ndelta beta");
  WinSendMsg(mle, MLM_UNDO, nullptr, nullptr);
  EXPECT_EQ(Text(mle), "Alpha beta\ndelta beta");
  WinSendMsg(mle, MLM_RESETUNDO, nullptr, nullptr);
  EXPECT_FALSE(WinSendMsg(mle, MLM_UNDO, nullptr, nullptr));
  // Delete from a position for a count, as the editor's Zap does.
  WinSendMsg(mle, MLM_DELETE, MPFROMLONG(5), MPFROMLONG(99999));
  EXPECT_EQ(Text(mle), "Alpha");
}

TEST_F(ControlsTest, ListBoxInsertsSortedSelectsAndNotifies) {
  HWND lb = WinCreateWindow(owner_, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 200, 100, owner_, HWND_TOP, 209, nullptr,
                            nullptr);
  for (const char* t : {"pear", "Apple", "fig"}) {
    WinSendMsg(lb, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_SORTASCENDING)), MPFROMP(t));
  }
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(lb, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP("zz"))), 3);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(lb, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("first"))), 0);
  char buf[16];
  WinSendMsg(lb, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof(buf)), buf);
  EXPECT_STREQ(buf, "Apple");
  WinSendMsg(lb, LM_SETITEMHANDLE, MPFROMSHORT(2), MPFROMLONG(0xBEEF));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMHANDLE, MPFROMSHORT(2), nullptr)), 0xBEEFu);
  g_notes.clear();
  WinSendMsg(lb, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)), 2);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"209:1"}));  // LN_SELECT
  // Keys move the selection; Enter tells the owner.
  WinSetFocus(HWND_DESKTOP, lb);
  gui::PumpUntilIdle();
  g_notes.clear();
  gui::InjectVirtualKey(VK_DOWN);
  gui::InjectVirtualKey(VK_NEWLINE);
  gui::PumpUntilIdle();
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)), 3);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"209:1", "209:5"}));  // LN_SELECT, LN_ENTER
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(lb, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, static_cast<USHORT>(LIT_FIRST)),
                                    MPFROMP("PE"))),
            3);
  WinSendMsg(lb, LM_DELETEALL, nullptr, nullptr);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, nullptr, nullptr)), 0);
}

}  // namespace

TEST_F(ControlsTest, EveryControlKeepsAUserWordForItsCreator) {
  // Programs store a value of their own in window word 0 of the controls
  // they subclass (buttons, statics, containers, value sets).
  const PCSZ classes[] = {WC_BUTTON, WC_STATIC, WC_ENTRYFIELD, WC_LISTBOX, WC_SCROLLBAR, WC_MLE, WC_CONTAINER,
                          WC_VALUESET};
  USHORT id = 100;
  for (PCSZ cls : classes) {
    HWND h = WinCreateWindow(owner_, cls, "", WS_VISIBLE, 0, 0, 50, 20, owner_, HWND_TOP, id++, nullptr, nullptr);
    ASSERT_NE(h, 0u) << cls;
    EXPECT_TRUE(WinSetWindowULong(h, QWL_USER, 0xC0FFEE00u + id)) << cls;
    EXPECT_EQ(WinQueryWindowULong(h, QWL_USER), 0xC0FFEE00u + id) << cls;
    WinDestroyWindow(h);
  }
}
