// The editor window in the test process, headless: texts in and out with
// the line-end rule, Find and Change, Sort through the edit field, the
// error boxes, and a rendering of the window.
#include "editor/edit_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "editor/editor_state.h"
#include "editor/sort_units.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/pm.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

// Runs the real editor window and its two dialogs without a user and checks the text that results.
// SetUp builds a message queue and an editor window and catches message boxes in boxes_; TearDown
// takes them down again. Tests put a text in with Load, act through messages or direct calls, and
// read back either with Get, which goes through the editor's own handler, or with FieldText, which
// reads the raw field. The editor and Find states are global, so SetUp sets them afresh for each
// test.
class EditWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_RUNTIME", testing::ProcessRuntimeDirectory().c_str(), 1);
    setenv("ZORVEL_LOGDIR", (runtime_.path() + "/nolog").c_str(), 1);
    setenv("XDG_CONFIG_HOME", runtime_.path().c_str(), 1);
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 50);
    // The Find and Sort code takes its anchor block from this shared state when it shows an error
    // box.
    EditorState().hab = hab_;
    EditorState().helpEnabled = false;
    // The Find state is a global that outlives the window, so texts from an earlier test would
    // otherwise show up here.
    ResetFindState();
    // Records the text and answers at once, so no box waits for a user and a test can check which
    // boxes came and in what order.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return MBID_CANCEL;
    });
    frame_ = CreateEditorWindow(hab_, kEditorTitle);
    ASSERT_NE(frame_, 0u);
    client_ = WinWindowFromID(frame_, FID_CLIENT);
    field_ = EditorField(frame_);
    ASSERT_NE(field_, 0u);
    WinSetWindowPos(frame_, 0, 20, 20, 520, 300, SWP_MOVE | SWP_SIZE);
  }

  void TearDown() override {
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    gui::SetMessageBoxHook(nullptr);
    WinDestroyWindow(frame_);
    // Lets messages left by the destroyed window run out while the queue still exists.
    gui::PumpUntilIdle(1000);
    WinDestroyMsgQueue(hmq_);
  }

  // The text goes in as the main window hands it over, and is shown.
  void Load(const std::string& text) {
    std::vector<char> memo(text.begin(), text.end());
    memo.push_back(0);
    WinSendMsg(client_, UM_EDITOR_SETTEXT, MPFROMP(memo.data()), MPVOID);
    // Passes 0 where the program passes its main window, since a test has none.
    WinSendMsg(client_, UM_EDITOR_SHOW, MPFROMHWND(0), MPVOID);
    gui::PumpUntilIdle();
  }

  std::string Get() {
    // The buffer is filled with 'x' so that a missing terminator shows up as extra characters in
    // the result.
    std::vector<char> memo(kMemoBufferSize, 'x');
    WinSendMsg(client_, UM_EDITOR_GETTEXT, MPFROMP(memo.data()), MPVOID);
    return memo.data();
  }

  // Reads the field directly, without the line feed that Get may find added at the end.
  std::string FieldText() {
    const LONG n = WinQueryWindowTextLength(field_);
    // Room for the terminator, which the resize below takes off again.
    std::string t(static_cast<size_t>(n) + 1, '\0');
    WinQueryWindowText(field_, n + 1, t.data());
    t.resize(static_cast<size_t>(n));
    return t;
  }

  void Select(LONG anchor, LONG cursor) { WinSendMsg(field_, MLM_SETSEL, MPFROMLONG(anchor), MPFROMLONG(cursor)); }

  std::string Selection() {
    const LONG a = LONGFROMMR(WinSendMsg(field_, MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL), MPVOID));
    const LONG b = LONGFROMMR(WinSendMsg(field_, MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL), MPVOID));
    return FieldText().substr(a, b - a);
  }

  // Loads the dialog without running its own message loop, so tests can send it commands directly.
  // WM_INITDLG has already run when WinLoadDlg returns, so the texts set here replace the
  // remembered ones.
  HWND FindDialog(const std::string& search, const std::string& change) {
    HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, FindProcedure, 0, ID_FIND_DIALOG, &field_);
    EXPECT_NE(dialog, 0u);
    WinSetDlgItemText(dialog, ID_FIND_SEARCH, search.c_str());
    WinSetDlgItemText(dialog, ID_FIND_CHANGE, change.c_str());
    return dialog;
  }

  sys::testing::ScratchDirectory runtime_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND frame_ = 0, client_ = 0, field_ = 0;
  std::vector<std::string> boxes_;
};

TEST_F(EditWindowTest, TextsGoInAndComeOutWithOneLineFeedAtTheEnd) {
  struct Case {
    std::string in, out;
  };
  // Fills the field to its limit, so the closing line feed no longer fits in it.
  const std::string full(kMleMaxText, 'q');
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"one line", "one line\n"},
                                         {"ends in CR\r", "ends in CR\n"},
                                         {"two\nlines\n", "two\nlines\n"},
                                         {full, full + "\n"}}) {
    Load(c.in);
    // For the full text the expected output is one longer than the field can hold: the field keeps
    // kMleMaxText characters and Get still returns the line feed.
    EXPECT_EQ(FieldText().size(), std::min<size_t>(c.out.size(), kMleMaxText));
    EXPECT_EQ(Get(), c.out) << c.in.substr(0, 20);
  }
  EXPECT_TRUE(WinIsWindowVisible(frame_));
}

TEST_F(EditWindowTest, ATextNotYetShownIsNotReadAsEmpty) {
  char memo[] = "waiting text";
  // No UM_EDITOR_SHOW follows, so the text must come back from where it waits, with the line-end
  // rule applied.
  WinSendMsg(client_, UM_EDITOR_SETTEXT, MPFROMP(memo), MPVOID);
  EXPECT_EQ(Get(), "waiting text\n");
}

TEST_F(EditWindowTest, FindSelectsFromTheCursorOnCaseBlind) {
  Load("Apple pie\napple tart\nAPPLE juice\n");
  HWND dialog = FindDialog("apple", "");
  struct Step {
    std::string want;  // the selection after Find, "" when not found
    LONG at;           // where the selection starts
  };
  // "Apple pie\n" is 10 characters and "apple tart\n" 11, so the matches start at 0, 10 and 21.
  // Each search goes on from the match before; the fourth finds nothing, as the search does not
  // wrap.
  for (const Step& s : std::vector<Step>{{"Apple", 0}, {"apple", 10}, {"APPLE", 21}, {"", -1}}) {
    const std::string found = FindSearchText(dialog, field_);
    if (s.want.empty()) {
      EXPECT_EQ(found, "");
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], "Sorry, text not found.");
    } else {
      // The return value is the search text as typed, while the selection keeps the case of the
      // memo.
      EXPECT_EQ(found, "apple");
      EXPECT_EQ(Selection(), s.want);
      EXPECT_EQ(LONGFROMMR(WinSendMsg(field_, MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL), MPVOID)), s.at);
    }
  }
  WinDestroyWindow(dialog);
}

TEST_F(EditWindowTest, ChangeReplacesOnlyAFoundText) {
  struct Case {
    std::string text, search, change;
    bool findFirst;   // press Find before Change
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a cat and a cat\n", "cat", "dog", true, "a dog and a cat\n"},
      // Change without a Find searches first.
      {"a cat and a cat\n", "cat", "dog", false, "a dog and a cat\n"},
      // Nothing found: nothing changed.
      {"a cat\n", "cow", "dog", false, "a cat\n"},
      // An empty change text replaces nothing.
      {"a cat\n", "cat", "", false, "a cat\n"},
  };
  for (const Case& c : cases) {
    Load(c.text);
    HWND dialog = FindDialog(c.search, c.change);
    // With Find pressed first, Change must use that match. A second search would move on and give
    // "a cat and a dog".
    if (c.findFirst) WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_BUTTON_FIND), MPVOID);
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_BUTTON_CHANGE), MPVOID);
    EXPECT_EQ(Get(), c.want) << c.search << "->" << c.change;
    WinDestroyWindow(dialog);
    // Keeps the cases independent: neither the last match nor the find flag carries over.
    ResetFindState();
  }
}

TEST_F(EditWindowTest, SortWorksOnTheFieldAndSaysWhyItDidNot) {
  Load("b10\nb9\nb100\n");
  // By number 9 < 10 < 100, so b9 comes first.
  EXPECT_EQ(SortText(client_, kSortInitialOptions, field_), 1);
  EXPECT_EQ(Get(), "b9\nb10\nb100\n");
  // As characters '9' is above '1', and "b100" is above its own beginning "b10", so Z to A gives
  // b9, b100, b10.
  EXPECT_EQ(SortText(client_, kSortAllText | kSortDescending | kSortDigitsAsText, field_), 1);
  EXPECT_EQ(Get(), "b9\nb100\nb10\n");

  Load("only one line\n");
  EXPECT_EQ(SortText(client_, kSortInitialOptions, field_), 0);
  Load("z\ny\n");
  // An empty selection at the very start is what SortText refuses as nothing selected.
  Select(0, 0);
  EXPECT_EQ(SortText(client_, kSortSelectedLines | kSortAscending, field_), 0);
  // One box for each refused sort, in order; the two successful sorts showed none.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Sorry, nothing to sort.");
  EXPECT_EQ(boxes_[1], "Sorry, nothing selected to sort.");
  EXPECT_EQ(Get(), "z\ny\n");

  // The field's own transfer buffer is back in place: a text still loads.
  Load("after\n");
  EXPECT_EQ(FieldText(), "after\n");
}

TEST_F(EditWindowTest, SortDialogApplyThenCancelKeepsTheSortedText) {
  Load("c\nb\na\n");
  HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, SortProcedure, 0, ID_SORT_DIALOG, &field_);
  ASSERT_NE(dialog, 0u);
  WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_BUTTON_APPLY), MPVOID);
  EXPECT_EQ(Get(), "a\nb\nc\n");
  // The click clears the applied flag but sorts nothing by itself, so after Cancel the text must
  // still be in the A to Z order from Apply.
  WinSendMsg(dialog, WM_CONTROL, MPFROM2SHORT(ID_SORT_ZTOA, BN_CLICKED), MPVOID);
  WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_BUTTON_CANCEL), MPVOID);
  EXPECT_EQ(Get(), "a\nb\nc\n");
  // Dismissing a dialog only hides it, so it still has to be destroyed.
  WinDestroyWindow(dialog);
}

TEST_F(EditWindowTest, ZapDeletesFromTheCursorToTheEnd) {
  Load("keep this|drop that\n");
  // "keep this" is 9 characters, so the cursor stands just before the bar, and the bar goes too.
  Select(9, 9);
  WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(IDM_EDITOR_ZAP), MPVOID);
  // Read from the field itself, because Get would add a line feed.
  EXPECT_EQ(FieldText(), "keep this");
}

TEST_F(EditWindowTest, TheWindowRenders) {
  Load("Call the plumber about the kitchen tap.\nBring the invoice from March.\n\nb10\nb9\nb100\n");
  gui::PumpUntilIdle();
  // Set this variable to keep the pictures; otherwise they go to the test's scratch directory.
  const char* dir = std::getenv("OLM_SCREENSHOT_DIR");
  const std::string path = std::string(dir ? dir : runtime_.path().c_str()) + "/scriban-editor.png";
  bool ok = false;
  gui::WithWindowCanvas(frame_, [&](gui::Canvas* c) {
    // Without a canvas ok stays false and the test fails below.
    if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
  });
  ASSERT_TRUE(ok);
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  EXPECT_NE(WinWindowFromID(frame_, FID_MENU), 0u);
  // The two dialogs as they open.
  for (const auto& [id, proc, name] : {std::tuple{ID_FIND_DIALOG, &FindProcedure, "scriban-find.png"},
                                       std::tuple{ID_SORT_DIALOG, &SortProcedure, "scriban-sort.png"}}) {
    // Each dialog gets the field as its parameter, as the procedures expect in WM_INITDLG.
    HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, proc, 0, id, &field_);
    ASSERT_NE(dialog, 0u);
    WinShowWindow(dialog, TRUE);
    gui::PumpUntilIdle();
    const std::string file = std::string(dir ? dir : runtime_.path().c_str()) + "/" + name;
    bool saved = false;
    gui::WithWindowCanvas(dialog, [&](gui::Canvas* c) {
      if (c) saved = gui::qt::SaveCanvasPng(c, QString::fromStdString(file));
    });
    // EXPECT, not ASSERT, so a failed picture still lets the dialog be destroyed and the next one
    // be tried.
    EXPECT_TRUE(saved) << name;
    WinDestroyWindow(dialog);
  }
}

}  // namespace
}  // namespace olm
