// The visible start's named file, in the test process: the editor window
// opens on a readable regular file's text; anything else is refused with a
// box that names the file, and nothing is shown or changed.
#include "editor/named_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "client/dialogs/memo_dde_block.h"
#include "editor/edit_window.h"
#include "editor/editor_main.h"
#include "editor/editor_state.h"
#include "platform/gui/pm.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

class NamedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_RUNTIME", testing::ProcessRuntimeDirectory().c_str(), 1);
    setenv("ZORVEL_LOGDIR", (dir_.path() + "/nolog").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 50);
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return answer_;
    });
    ASSERT_NE(CreateEditorMainWindow(hab_, false), 0u);
    ASSERT_NE(EditorState().editorFrame, 0u);
  }
  void TearDown() override {
    EditorState().namedFile = false;
    gui::SetMessageBoxHook(nullptr);
    DestroyEditorMainWindow();
    gui::PumpUntilIdle(1000);
    WinDestroyMsgQueue(hmq_);
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The editor's text as the main window would take it back.
  std::string EditorText() {
    gui::PumpUntilIdle();
    std::vector<char> memo(kMemoBufferSize, 'x');
    WinSendMsg(WinWindowFromID(EditorState().editorFrame, FID_CLIENT), UM_EDITOR_GETTEXT, MPFROMP(memo.data()),
               MPVOID);
    return memo.data();
  }

  // Opens the file as `scriban FILE` does; the editor's text field.
  HWND OpenAsTheProgramDoes(const std::string& path) {
    EditorState().namedFile = true;
    if (OpenNamedFile(path.c_str()) != 0) return 0;
    gui::PumpUntilIdle();
    return EditorField(EditorState().editorFrame);
  }
  static HWND Editor() { return WinWindowFromID(EditorState().editorFrame, FID_CLIENT); }

  sys::testing::ScratchDirectory dir_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  std::vector<std::string> boxes_;
  ULONG answer_ = MBID_CANCEL;
};

TEST_F(NamedFileTest, AReadableFileOpensTheEditorOnItsText) {
  // At the limit, and ending in a line feed as the editor's texts do.
  const std::string text = "Shopping\nbread\nmilk\n" + std::string(32766 - 21, 'a') + "\n";
  ASSERT_EQ(text.size(), kMemoEditorTextLimit);
  const std::string path = Write("list.txt", text);
  // Carried past the screen's top edge with its owner: it comes back whole.
  const HWND frame = EditorState().editorFrame;
  WinSetWindowPos(frame, 0, 200, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - 100, 400, 300, SWP_MOVE | SWP_SIZE);
  EXPECT_EQ(OpenNamedFile(path.c_str()), 0);
  EXPECT_TRUE(boxes_.empty());
  const std::string shown = EditorText();
  EXPECT_EQ(shown.size(), text.size());
  EXPECT_TRUE(shown == text) << shown.substr(0, 40);
  EXPECT_TRUE(WinIsWindowVisible(frame));
  // The editor window names the file; the main window stays hidden.
  char title[200] = {};
  WinQueryWindowText(frame, sizeof title, title);
  EXPECT_STREQ(title, "Zorvel - Scriban - list.txt");
  EXPECT_FALSE(WinIsWindowVisible(EditorState().mainFrame));
  SWP at{};
  WinQueryWindowPos(frame, &at);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y + at.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
  // Read, never written.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);
}

TEST_F(NamedFileTest, WhatCannotBeOpenedIsToldAndLeavesTheEditorEmpty) {
  const std::string fifo = dir_.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // never read: opening would block
  const std::string locked = Write("locked.txt", "secret");
  chmod(locked.c_str(), 0);
  const bool root = geteuid() == 0;  // root reads any file
  struct Case {
    std::string path;
    LONG message;
    std::string box;
  } cases[] = {
      {dir_.path() + "/missing.txt", -906, "Sorry, cannot find the file " + dir_.path() + "/missing.txt."},
      {dir_.path() + "/no/such/dir.txt", -906, ""},
      {dir_.path(), -907, "Sorry, " + dir_.path() + " is not a text file that Scriban can open."},
      {fifo, -907, ""},
      {Write("nul.txt", std::string("ab\0cd", 5)), -907, ""},
      {Write("long.txt", std::string(32767, 'b')), -908,
       "Sorry, the file " + dir_.path() + "/long.txt is too long for Scriban (at most 32766 characters)."},
      {locked, root ? 0 : -909, root ? "" : "Sorry, cannot read the file " + locked + "."},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    EXPECT_EQ(OpenNamedFile(c.path.c_str()), c.message) << c.path;
    if (c.message == 0) continue;
    ASSERT_EQ(boxes_.size(), 1u) << c.path;
    if (!c.box.empty()) EXPECT_EQ(boxes_[0], c.box);
    EXPECT_NE(boxes_[0].find(c.path), std::string::npos) << boxes_[0];
    EXPECT_EQ(EditorText(), "") << c.path;
    EXPECT_FALSE(WinIsWindowVisible(EditorState().editorFrame)) << c.path;
    char title[200] = {};
    WinQueryWindowText(EditorState().editorFrame, sizeof title, title);
    EXPECT_STREQ(title, "Zorvel - Scriban") << c.path;
  }
}

// The file is read, never written: closing its window with changes asks
// first; No (the default) keeps the window with what was typed, Yes closes
// it and the file stays as it was.
TEST_F(NamedFileTest, ClosingAfterChangesAsksFirst) {
  const std::string text = "milk\nbread\n";
  const std::string path = Write("list.txt", text);
  const HWND field = OpenAsTheProgramDoes(path);
  ASSERT_NE(field, 0u);
  WinSendMsg(field, MLM_INSERT, MPFROMP("eggs\n"), MPVOID);  // at the start
  const std::string question =
      "Scriban never writes the file " + path + ": your changes are lost when it closes. Close and lose them?";
  WinSendMsg(Editor(), WM_CLOSE, MPVOID, MPVOID);
  EXPECT_EQ(boxes_, std::vector<std::string>{question});
  EXPECT_TRUE(WinIsWindowVisible(EditorState().editorFrame));
  EXPECT_EQ(EditorText(), "eggs\n" + text);

  boxes_.clear();
  answer_ = MBID_YES;
  WinSendMsg(Editor(), WM_CLOSE, MPVOID, MPVOID);
  EXPECT_EQ(boxes_, std::vector<std::string>{question});
  EXPECT_FALSE(WinIsWindowVisible(EditorState().editorFrame));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);
}

// A text changed back to the file's has nothing to lose: it closes
// without a word.
TEST_F(NamedFileTest, ClosingAfterChangesUndoneAsksNothing) {
  const HWND field = OpenAsTheProgramDoes(Write("list.txt", "milk\nbread\n"));
  ASSERT_NE(field, 0u);
  WinSendMsg(field, MLM_INSERT, MPFROMP("eggs\n"), MPVOID);
  WinSendMsg(field, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(5));
  WinSendMsg(Editor(), WM_CLOSE, MPVOID, MPVOID);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(WinIsWindowVisible(EditorState().editorFrame));
}

TEST(NamedFileTitle, IsTheLastComponentOfThePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/list.txt", "list.txt"}, {"list.txt", "list.txt"}, {"notes/", "notes"}, {"/", "/"}};
  for (const auto& [path, title] : cases) EXPECT_EQ(NamedFileTitle(path), title) << path;
}

TEST(ReadRegularFile, ReadsWholeFilesWithinTheLimitOnly) {
  sys::testing::ScratchDirectory dir;
  const std::string path = dir.path() + "/f";
  std::ofstream(path) << "12345";
  std::string out = "kept";
  EXPECT_EQ(sys::ReadRegularFile(path, 4, &out), sys::kErrorBufferOverflow);
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(sys::ReadRegularFile(path, 5, &out), 0);
  EXPECT_EQ(out, "12345");
  EXPECT_EQ(sys::ReadRegularFile(dir.path(), 100, &out), sys::kErrorOpenFailed);
  EXPECT_EQ(sys::ReadRegularFile(dir.path() + "/none", 100, &out), sys::kErrorFileNotFound);
  EXPECT_EQ(out, "12345");
}

}  // namespace
}  // namespace olm
