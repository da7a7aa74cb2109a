// The memo editor's DDE server and main window in the test process, with
// the client's memo link in the same process as its partner: texts at
// every close while advised and once per request, focus and help items,
// unadvise, a second client refused, blocks whose offsets lie outside
// them, and the editor's tune reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/dialogs/memo_conversation.h"
#include "client/dialogs/memo_dde_block.h"
#include "client/dialogs/memo_link.h"
#include "client/toolkit/message_boxes.h"
#include "editor/dde_server.h"
#include "editor/edit_window.h"
#include "editor/editor_main.h"
#include "editor/editor_state.h"
#include "editor/editor_tunes.h"
#include "foundation/memory.h"
#include "platform/gui/pm.h"
#include "platform/system/byte_codec.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

constexpr ULONG UM_TEST_TEXT = 0x1200;
constexpr ULONG UM_TEST_FOCUS = 0x1201;
constexpr ULONG UM_TEST_HELP = 0x1202;

struct Seen {
  std::vector<std::string> texts;
  std::vector<ULONG> focus;
  std::vector<std::pair<ULONG, HWND>> help;
  char buffer[2000] = {};
};
Seen* g_seen = nullptr;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg >= WM_DDE_FIRST && msg <= WM_DDE_FIRST + 9) {
    HandleMemoLinkMessage(hwnd, msg, mp1, mp2);
    return nullptr;
  }
  switch (msg) {
    case UM_TEST_TEXT:
      g_seen->texts.emplace_back(static_cast<const char*>(mp1));
      return nullptr;
    case UM_TEST_FOCUS:
      g_seen->focus.push_back(LONGFROMMP(mp1));
      return nullptr;
    case UM_TEST_HELP:
      g_seen->help.emplace_back(LONGFROMMP(mp1), HWNDFROMMP(mp2));
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

class EditorServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_RUNTIME", testing::ProcessRuntimeDirectory().c_str(), 1);
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 50);
    g_seen = &seen_;
    gui::SetMessageBoxHook([](const gui::MessageBoxRequest&) { return MBID_CANCEL; });
    ResetDdeServer();
    ResetMemoConversation();
    ASSERT_NE(CreateEditorMainWindow(hab_, true), 0u);
    server_ = EditorState().mainClient;
    WinRegisterClass(hab_, "ServerTestClient", ClientProc, 0, 0);
    client_ = WinCreateWindow(HWND_DESKTOP, "ServerTestClient", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 3, nullptr, nullptr);
    ASSERT_NE(client_, 0u);
  }

  void TearDown() override {
    CloseMemoLink(client_);
    gui::PumpUntilIdle(500);
    DestroyEditorMainWindow();
    WinDestroyWindow(client_);
    gui::PumpUntilIdle(500);
    gui::SetMessageBoxHook(nullptr);
    WinDestroyMsgQueue(hmq_);
    g_seen = nullptr;
  }

  void Open(const char* text, bool adviseText) {
    ASSERT_EQ(OpenMemoLink(client_, false, MemoEditorChoice{}), 0);
    ASSERT_EQ(SendMemoToEditor(client_, text), 0);
    ASSERT_EQ(AdviseMemoFocus(client_, UM_TEST_FOCUS), 0);
    ASSERT_EQ(AdviseMemoHelp(client_, UM_TEST_HELP), 0);
    if (adviseText) {
      ASSERT_EQ(AdviseMemoText(client_, seen_.buffer, sizeof(seen_.buffer), false, UM_TEST_TEXT), 0);
    } else {
      // The buffer alone, for requests: no advise of "A".
      ASSERT_EQ(AdviseMemoTextDde(client_, seen_.buffer, sizeof(seen_.buffer), false, UM_TEST_TEXT), 0);
      ASSERT_EQ(PostDdeMessage(MemoConversationPartner(), client_, WM_DDE_UNADVISE, "A", 0, 1, nullptr, 0), 0);
    }
    gui::PumpUntilIdle();
  }

  HWND EditorClient() { return WinWindowFromID(EditorState().editorFrame, FID_CLIENT); }
  HWND Field() { return EditorField(EditorState().editorFrame); }

  void CloseEditor() {
    WinSendMsg(EditorClient(), WM_CLOSE, MPVOID, MPVOID);
    gui::PumpUntilIdle();
  }

  Seen seen_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND server_ = 0, client_ = 0;
};

TEST_F(EditorServerTest, AnAdviseDeliversTheTextAtEveryClose) {
  Open("first", true);
  EXPECT_TRUE(WinIsWindowVisible(EditorState().editorFrame));
  EXPECT_TRUE(IsDdeConnected());
  CloseEditor();
  ASSERT_EQ(seen_.texts.size(), 1u);
  EXPECT_EQ(seen_.texts[0], "first\n");
  EXPECT_FALSE(WinIsWindowVisible(EditorState().editorFrame));
  // A second send in the conversation pokes nothing but brings the editor
  // back (through the activation of its hidden main window).
  ASSERT_EQ(SendMemoToEditor(client_, "not poked"), 0);
  gui::PumpUntilIdle();
  EXPECT_TRUE(WinIsWindowVisible(EditorState().editorFrame));
  // Edited: the next close delivers the new text.
  WinSendMsg(Field(), MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
  WinSendMsg(Field(), MLM_INSERT, MPFROMP("very "), MPVOID);
  CloseEditor();
  ASSERT_EQ(seen_.texts.size(), 2u);
  EXPECT_EQ(seen_.texts[1], "very first\n");
}

TEST_F(EditorServerTest, ARequestIsAnsweredOnce) {
  Open("asked for", false);
  ASSERT_EQ(RequestMemoText(client_), 0);
  gui::PumpUntilIdle();
  ASSERT_EQ(seen_.texts.size(), 1u);
  EXPECT_EQ(seen_.texts[0], "asked for\n");
  // No advise and no new request: a close sends nothing.
  CloseEditor();
  EXPECT_EQ(seen_.texts.size(), 1u);
  ASSERT_EQ(RequestMemoText(client_), 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(seen_.texts.size(), 2u);
}

TEST_F(EditorServerTest, FocusAndHelpItemsReachTheClient) {
  Open("text", true);
  WinSendMsg(EditorClient(), WM_MENUSELECT, MPFROM2SHORT(IDM_EDITOR_SORT, 0), MPVOID);
  gui::PumpUntilIdle();
  ASSERT_FALSE(seen_.focus.empty());
  EXPECT_EQ(seen_.focus.back(), IDM_EDITOR_SORT);
  // Without help of its own the editor hands help requests to the client.
  WinSetFocus(HWND_DESKTOP, Field());
  WinSendMsg(EditorClient(), WM_HELP, MPVOID, MPVOID);
  gui::PumpUntilIdle();
  ASSERT_EQ(seen_.help.size(), 1u);
  EXPECT_EQ(seen_.help[0].first, ID_EDITOR_FIELD);
  EXPECT_EQ(seen_.help[0].second, MemoConversationPartner());
  // Ending the conversation after help tells the client once more.
  CloseMemoLink(client_);
  gui::PumpUntilIdle();
  ASSERT_EQ(seen_.help.size(), 2u);
  EXPECT_EQ(seen_.help[1].first, 0u);
  EXPECT_FALSE(WinIsWindowVisible(EditorState().editorFrame));
  EXPECT_FALSE(IsDdeConnected());
}

TEST_F(EditorServerTest, ASecondClientIsNotAnswered) {
  Open("mine", true);
  HWND other = WinCreateWindow(HWND_DESKTOP, "ServerTestClient", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 4, nullptr, nullptr);
  ResetMemoConversation();
  EXPECT_EQ(OpenMemoLink(other, false, MemoEditorChoice{}), -2);
  EXPECT_EQ(DdePartner(), client_);
  WinDestroyWindow(other);
}

// A block whose data offset lies beyond its stated size: the window layer
// carries it (the offset is inside the memory), the editor does not use it.
TEST_F(EditorServerTest, APokeWithOffsetsOutsideItsBlockIsIgnored) {
  Open("kept", true);
  CloseEditor();
  ASSERT_EQ(seen_.texts.size(), 1u);
  void* block = nullptr;
  ASSERT_EQ(AllocateMemory(&block, 64, kMemoryShared | kMemoryGiveable), 0);
  auto* b = static_cast<uint8_t*>(block);
  sys::StoreU32(b + 0, 14);  // header and "A" only
  sys::StoreU16(b + 4, 0);
  sys::StoreU16(b + 6, 1);
  sys::StoreU16(b + 8, 12);
  sys::StoreU16(b + 10, 20);  // data beyond the 14 bytes
  std::memcpy(b + 12, "A", 2);
  std::memcpy(b + 20, "injected", 9);
  ASSERT_TRUE(WinDdePostMsg(server_, client_, WM_DDE_POKE, static_cast<PDDESTRUCT>(block), DDEPM_RETRY));
  FreeMemory(block);
  gui::PumpUntilIdle();
  EXPECT_FALSE(WinIsWindowVisible(EditorState().editorFrame));
  EXPECT_STREQ(EditorState().memo, "kept\n");
}

// The client's settings switch the editor's questions off.
TEST_F(EditorServerTest, TheContextSwitchesConfirmationsOff) {
  Open("text", true);
  int boxes = 0;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest&) {
    ++boxes;
    return MBID_NO;
  });
  ContextRecord context;
  context.flags = 0x4000;
  ASSERT_EQ(SendMemoContext(client_, context), 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(AskQuestion(hab_, server_, 0, 0, "Really?"), kAnswerYes);
  EXPECT_EQ(boxes, 0);
  context.flags = 0;
  ASSERT_EQ(SendMemoContext(client_, context), 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(AskQuestion(hab_, server_, 0, 0, "Really?"), kAnswerNo);
  EXPECT_EQ(boxes, 1);
  gui::SetMessageBoxHook([](const gui::MessageBoxRequest&) { return MBID_CANCEL; });
}

TEST(EditorTunes, AnAtSignNamesAFile) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{{"@chime.wav", "@FILE:chime.wav"},
                                         {"@", "@FILE:@"},
                                         {"@SSND:3", "@SSND:3"},
                                         {"@BOCA:1", "@BOCA:1"},
                                         {"@FILE:x.wav", "@FILE:x.wav"},
                                         {"T1800<CAB", "T1800<CAB"},
                                         {"", ""}}) {
    EXPECT_EQ(EditorTuneText(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace olm
