// The client's memo link against the real scriban: the conversation in
// order, the acknowledgements, texts round trip (long, empty, at the
// editor's limit, beyond it), the editor's idle exit after the
// conversation ends and after its client was killed; and the external
// editor session with a small script as the editor.
#include "client/dialogs/memo_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/dialogs/memo_conversation.h"
#include "client/dialogs/memo_dde_block.h"
#include "client/dialogs/memo_file.h"
#include "foundation/memory.h"
#include "platform/gui/pm.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "tests/support/installation_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

constexpr ULONG UM_TEST_TEXT = 0x1100;
constexpr ULONG UM_TEST_FOCUS = 0x1101;
constexpr ULONG UM_TEST_HELP = 0x1102;

// What the stand-in for the note dialog received.
struct Received {
  std::vector<std::string> texts;
  std::vector<bool> textInBlock;
  int noText = 0;  // "no text will come"
  std::map<std::string, int> acks;  // item -> status
  char buffer[460] = {};
};
Received* g_received = nullptr;

MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Received& r = *g_received;
  if (msg == WM_DDE_ACK) {
    MemoDdeMessage m;
    if (ParseReceivedMemoDdeBlock(mp2, &m)) r.acks[m.item] = m.header.status;
  }
  if (msg >= WM_DDE_FIRST && msg <= WM_DDE_FIRST + 9) {
    HandleMemoLinkMessage(hwnd, msg, mp1, mp2);
    return nullptr;
  }
  if (msg == UM_TEST_TEXT) {
    if (!mp1) {
      ++r.noText;
      return nullptr;
    }
    const char* text = static_cast<const char*>(mp1);
    r.texts.emplace_back(text);
    r.textInBlock.push_back(text != r.buffer);
    if (text != r.buffer) FreeMemory(mp1);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

testing::InstallationOptions Options() {
  testing::InstallationOptions o;
  o.buildProgramDir = OLM_PROGRAM_BINARY_DIR;
  return o;
}

class MemoLinkTest : public testing::InstallationRig {
 protected:
  MemoLinkTest() : InstallationRig(Options()) {}

  void SetUp() override {
    InstallationRig::SetUp();
    Install("scriban", "scriban");
    SetEnv("ZORVEL_SCRIBAN_IDLE_MS", "1500");
    g_received = &received_;
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 50);
    WinRegisterClass(hab_, "MemoDialogStandIn", DialogProc, 0, 0);
    window_ = WinCreateWindow(HWND_DESKTOP, "MemoDialogStandIn", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 7, nullptr, nullptr);
    ASSERT_NE(window_, 0u);
    ResetMemoConversation();
    ResetMemoSession();
  }

  void TearDown() override {
    CloseMemoLink(window_);
    ResetMemoSession();
    sys::SetNowSource(nullptr);
    WinDestroyWindow(window_);
    gui::PumpUntilIdle(500);
    WinDestroyMsgQueue(hmq_);
    g_received = nullptr;
    InstallationRig::TearDown();
  }

  // Pumps the window's messages until `condition` holds (15 s at most).
  bool PumpUntil(const std::function<bool()>& condition, int seconds = testing::kWaitSeconds) {
    return PollUntil(
        [&] {
          gui::PumpUntilIdle(20);
          return condition();
        },
        seconds);
  }

  int ScribanProcesses() { return static_cast<int>(PidsOf("scriban").size()); }

  // Live processes of the runtime directory running the program `name`.
  std::vector<int> PidsOf(const std::string& name) {
    std::vector<int> pids;
    for (int pid : LiveProcesses()) {
      std::error_code ec;
      const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
      if (!ec && exe.filename() == name) pids.push_back(pid);
    }
    return pids;
  }

  // Opens the conversation as the note dialog does and sends the text.
  void OpenWithText(const std::string& text, size_t advisedSize = sizeof(Received::buffer)) {
    ASSERT_EQ(OpenMemoLinkStarting(window_, MemoEditorChoice{}), 0);
    ASSERT_TRUE(MemoLinkUsesDde());
    ContextRecord context;
    ASSERT_EQ(SendMemoContext(window_, context), 0);
    ASSERT_EQ(SendMemoToEditor(window_, text.c_str()), 0);
    ASSERT_EQ(AdviseMemoFocus(window_, UM_TEST_FOCUS), 0);
    ASSERT_EQ(AdviseMemoHelp(window_, UM_TEST_HELP), 0);
    ASSERT_EQ(AdviseMemoText(window_, received_.buffer, advisedSize, true, UM_TEST_TEXT), 0);
  }

  std::string RequestText() {
    const size_t before = received_.texts.size();
    EXPECT_EQ(RequestMemoText(window_), 0);
    EXPECT_TRUE(PumpUntil([&] { return received_.texts.size() > before; })) << LogText();
    return received_.texts.size() > before ? received_.texts.back() : "<none>";
  }

  Received received_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND window_ = 0;
};

TEST_F(MemoLinkTest, WithoutAnArgumentTheEditorEndsAtOnce) {
  int exitCode = -5;
  ASSERT_EQ(sys::RunProgram(ProgramDir() + "/scriban", {}, &exitCode), 0);
  EXPECT_EQ(exitCode, 0);
}

TEST_F(MemoLinkTest, TheConversationRunsInOrderAndTheTextComesBack) {
  OpenWithText("Buy milk\nand bread");
  EXPECT_TRUE(IsMemoLinkOpen());
  // Each advise was acknowledged as accepted; an unknown item is not.
  ASSERT_TRUE(PumpUntil([&] { return received_.acks.size() == 3; }));
  EXPECT_EQ(received_.acks["A"], 8);
  EXPECT_EQ(received_.acks["FOCUS"], 8);
  EXPECT_EQ(received_.acks["HELP"], 8);
  ASSERT_EQ(PostDdeMessage(MemoConversationPartner(), window_, WM_DDE_ADVISE, "NOSUCH", 0, 1, nullptr, 0), 0);
  ASSERT_EQ(PostDdeMessage(MemoConversationPartner(), window_, WM_DDE_REQUEST, "NOSUCH", 0, 1, nullptr, 0), 0);
  ASSERT_TRUE(PumpUntil([&] { return received_.acks.count("NOSUCH") == 1; }));
  EXPECT_EQ(received_.acks["NOSUCH"], 32);

  EXPECT_EQ(RequestText(), "Buy milk\nand bread\n");
  // A second send in the same conversation pokes nothing: the text stays.
  EXPECT_EQ(SendMemoToEditor(window_, "other text"), 0);
  EXPECT_EQ(RequestText(), "Buy milk\nand bread\n");

  // A second client is refused while the first one talks.
  HWND second = WinCreateWindow(HWND_DESKTOP, "MemoDialogStandIn", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 8, nullptr,
                                nullptr);
  ResetMemoConversation();
  EXPECT_EQ(OpenMemoLink(second, false, MemoEditorChoice{}), -2);
  WinDestroyWindow(second);
}

TEST_F(MemoLinkTest, LongEmptyAndFullTextsRoundTrip) {
  const std::string thousand = [] {
    std::string t;
    for (int i = 0; t.size() < 1000; ++i) t += "line " + std::to_string(i) + "\n";
    t.resize(999);
    return t + "\n";
  }();
  OpenWithText(thousand);
  // 1000 characters to a 460-byte buffer arrive whole in a new block.
  EXPECT_EQ(RequestText(), thousand);
  EXPECT_TRUE(received_.textInBlock.back());
  EXPECT_FALSE(MemoTextWasCut());
  CloseMemoLink(window_);

  OpenWithText("");
  EXPECT_EQ(RequestText(), "");
  CloseMemoLink(window_);

  const std::string full(kMemoEditorTextLimit, 'w');
  OpenWithText(full);
  EXPECT_EQ(RequestText(), full + "\n");
  CloseMemoLink(window_);

  // Every conversation went to the one editor.
  EXPECT_EQ(ScribanProcesses(), 1);
  // Beyond the editor's limit the memo is not opened there at all.
  ASSERT_EQ(OpenMemoLinkStarting(window_, MemoEditorChoice{}), 0);
  EXPECT_EQ(SendMemoToEditor(window_, std::string(40000, 'x').c_str()), kMemoTooLongForEditor);
}

// Text data counts only from the editor the conversation is with, and
// only while that conversation lives: data from another window reaches
// nobody, and once the conversation ended the buffer advised in it is
// neither written nor handed on, even when a later conversation brings a
// text that nobody advised.
TEST_F(MemoLinkTest, TextDataCountsOnlyFromTheLivePartner) {
  OpenWithText("mine");
  const HWND impostor =
      WinCreateWindow(HWND_DESKTOP, "MemoDialogStandIn", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 9, nullptr, nullptr);
  ASSERT_NE(impostor, 0u);
  ASSERT_EQ(PostDdeMessage(window_, impostor, WM_DDE_DATA, kMemoItemText, 0, kMemoDdeFormatText, "forged", 7), 0);
  gui::PumpUntilIdle(100);
  WinDestroyWindow(impostor);
  EXPECT_TRUE(received_.texts.empty());
  EXPECT_STREQ(received_.buffer, "");
  EXPECT_EQ(RequestText(), "mine\n");
  CloseMemoLink(window_);

  std::strcpy(received_.buffer, "kept");
  const size_t texts = received_.texts.size();
  ASSERT_EQ(OpenMemoLinkStarting(window_, MemoEditorChoice{}), 0);
  ASSERT_EQ(SendMemoToEditor(window_, "second"), 0);
  ASSERT_EQ(RequestMemoText(window_), 0);
  // The editor answers in order: its text, then the acknowledgement.
  received_.acks.clear();
  ASSERT_EQ(AdviseMemoFocus(window_, UM_TEST_FOCUS), 0);
  ASSERT_TRUE(PumpUntil([&] { return received_.acks.count("FOCUS") == 1; }));
  EXPECT_EQ(received_.texts.size(), texts);
  EXPECT_STREQ(received_.buffer, "kept");
}

TEST_F(MemoLinkTest, ATextTooLongForThePlainBufferIsCutAndSaidSo) {
  ASSERT_EQ(OpenMemoLinkStarting(window_, MemoEditorChoice{}), 0);
  ASSERT_EQ(SendMemoToEditor(window_, std::string(600, 'c').c_str()), 0);
  ASSERT_EQ(AdviseMemoTextPlain(window_, received_.buffer, sizeof(received_.buffer), UM_TEST_TEXT), 0);
  EXPECT_EQ(RequestText(), std::string(sizeof(received_.buffer) - 1, 'c'));
  EXPECT_FALSE(received_.textInBlock.back());
  EXPECT_TRUE(MemoTextWasCut());
}

TEST_F(MemoLinkTest, TheEditorEndsWhenIdleAfterTheConversation) {
  OpenWithText("short");
  EXPECT_EQ(RequestText(), "short\n");
  ASSERT_EQ(ScribanProcesses(), 1);
  CloseMemoLink(window_);
  EXPECT_FALSE(IsMemoLinkOpen());
  // Its answering terminate arrives; then it ends by itself.
  EXPECT_TRUE(PumpUntil([&] { return ScribanProcesses() == 0; }));
}

TEST_F(MemoLinkTest, TheEditorEndsWhenIdleAfterItsClientWasKilled) {
  InstallFile(MEMO_LINK_CLIENT_PATH, "memo_link_client");
  chmod((ProgramDir() + "/memo_link_client").c_str(), 0755);
  const std::string ready = RecordDirectory().path() + "/client.ready";
  SetEnv("MEMO_CLIENT_READY", ready);
  StartChild("memo_link_client", {"a memo"});
  // The client's initiates reach this process's windows too: serve them.
  ASSERT_TRUE(PumpUntil([&] { return sys::PathExists(ready); }));
  std::ifstream in(ready);
  std::string word;
  in >> word;
  ASSERT_EQ(word, "ready");
  ASSERT_EQ(ScribanProcesses(), 1);
  const std::vector<int> clients = PidsOf("memo_link_client");
  ASSERT_EQ(clients.size(), 1u);
  kill(clients[0], SIGKILL);
  EXPECT_TRUE(PumpUntil([&] { return ScribanProcesses() == 0; })) << LogText();
}

TEST_F(MemoLinkTest, WithoutAnEditorProgramTheStartFailsAtOnce) {
  std::filesystem::remove(ProgramDir() + "/scriban");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenMemoLinkStarting(window_, MemoEditorChoice{}), 2);
  // Sooner than the 15 s the link tries an editor that started.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_NE(LogText().find("Can't open scriban -- spawn error"), std::string::npos);
}

// An editor that starts but never answers: the link tries every 500 ms for
// 15 s and then gives up.
TEST_F(MemoLinkTest, AnEditorThatNeverAnswersIsGivenUpAfterFifteenSeconds) {
  const std::string fake = ProgramDir() + "/scriban";
  std::filesystem::remove(fake);
  std::ofstream(fake) << "#!/bin/sh\nexit 0\n";
  chmod(fake.c_str(), 0755);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenMemoLinkStarting(window_, MemoEditorChoice{}), -2);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(15000));
  EXPECT_LT(waited, std::chrono::seconds(olm::testing::kWaitSeconds));
  EXPECT_FALSE(IsMemoLinkOpen());
}

// One check in real time: the editor waits its full idle minute after the
// conversation ends, and then ends.
TEST_F(MemoLinkTest, TheIdleMinuteInRealTime) {
  SetEnv("ZORVEL_SCRIBAN_IDLE_MS", "");
  OpenWithText("a minute");
  EXPECT_EQ(RequestText(), "a minute\n");
  CloseMemoLink(window_);
  const auto ended = std::chrono::steady_clock::now();
  // Ended: within the usual deadline after its minute.
  ASSERT_TRUE(PumpUntil([&] { return ScribanProcesses() == 0; }, 60 + olm::testing::kWaitSeconds));
  const auto idle = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - ended);
  EXPECT_GE(idle.count(), 58);
}

// --- the external editor session ---------------------------------------------

class MemoSessionTest : public MemoLinkTest {
 protected:
  // A script standing in for the user's editor: it appends a line to the
  // file it is given and ends.
  MemoEditorChoice ScriptEditor(const std::string& body) {
    const std::string path = ProgramDir() + "/fake-editor";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return MemoEditorChoice{1, path};
  }

  void StartAt(int64_t t) { sys::SetFixedNow(t); }
};

TEST_F(MemoSessionTest, TheEditedFileComesBackWithLineFeedsThroughTheTerminationQueue) {
  const MemoEditorChoice editor = ScriptEditor("printf 'second line\\r\\n\\032' >> \"$1\"");
  ASSERT_EQ(OpenMemoLink(window_, true, editor), 0);
  EXPECT_FALSE(MemoLinkUsesDde());
  ASSERT_EQ(AdviseMemoText(window_, received_.buffer, sizeof(received_.buffer), true, UM_TEST_TEXT), 0);
  StartAt(1000000);
  ASSERT_EQ(SendMemoToEditor(window_, "first line\n"), 0);
  const std::string file = MemoSessionFile();
  ASSERT_FALSE(file.empty());
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The editor ends at once; its end is handled after 20 s on the clock.
  StartAt(1000020);
  ASSERT_TRUE(PumpUntil([&] { return !received_.texts.empty(); }));
  EXPECT_EQ(received_.texts.back(), "first line\nsecond line\n");
  EXPECT_FALSE(sys::PathExists(file));
  EXPECT_FALSE(IsMemoSessionRunning());
}

TEST_F(MemoSessionTest, ASessionEndingTooSoonKeepsItsFileForTheNextOne) {
  const MemoEditorChoice editor = ScriptEditor("printf 'more\\n' >> \"$1\"");
  ASSERT_EQ(OpenMemoLink(window_, true, editor), 0);
  ASSERT_EQ(AdviseMemoText(window_, received_.buffer, sizeof(received_.buffer), true, UM_TEST_TEXT), 0);
  StartAt(2000000);
  ASSERT_EQ(SendMemoToEditor(window_, "memo\n"), 0);
  const std::string file = MemoSessionFile();
  // Ended within 14 s: no text, and the dialog hears that none will come.
  ASSERT_TRUE(PumpUntil([&] { return received_.noText == 1; }));
  EXPECT_TRUE(received_.texts.empty());
  ASSERT_TRUE(sys::PathExists(file));
  // Reopened within 600 s: the file is edited again, not overwritten.
  StartAt(2000100);
  ASSERT_EQ(SendMemoToEditor(window_, "memo written over\n"), 0);
  EXPECT_EQ(MemoSessionFile(), file);
  StartAt(2000130);
  ASSERT_TRUE(PumpUntil([&] { return !received_.texts.empty(); }));
  EXPECT_EQ(received_.texts.back(), "memo\nmore\nmore\n");
}

// While the editor runs, asking for the text now gets none (and the
// editor is not stopped: it may hold unsaved edits); its end brings it.
TEST_F(MemoSessionTest, AskingWhileTheEditorRunsLeavesItRunning) {
  const MemoEditorChoice editor = ScriptEditor(
      "for i in $(seq 1200); do [ -e \"$1.go\" ] && break; sleep 0.05; done\nprintf 'late\\n' >> \"$1\"");
  ASSERT_EQ(OpenMemoLink(window_, true, editor), 0);
  ASSERT_EQ(AdviseMemoText(window_, received_.buffer, sizeof(received_.buffer), true, UM_TEST_TEXT), 0);
  StartAt(3000000);
  ASSERT_EQ(SendMemoToEditor(window_, "early\n"), 0);
  const std::string file = MemoSessionFile();
  StartAt(3000030);
  ASSERT_EQ(RequestMemoText(window_), 0);
  EXPECT_EQ(received_.noText, 1);
  EXPECT_TRUE(IsMemoSessionRunning());
  EXPECT_TRUE(received_.texts.empty());
  std::ofstream(file + ".go") << "go";
  ASSERT_TRUE(PumpUntil([&] { return !received_.texts.empty(); }));
  EXPECT_EQ(received_.texts.back(), "early\nlate\n");
  std::filesystem::remove(file + ".go");
}

TEST_F(MemoSessionTest, AnEditorThatCannotStartLeavesNoFile) {
  ASSERT_EQ(OpenMemoLink(window_, true, MemoEditorChoice{1, ProgramDir() + "/no-such-editor"}), 0);
  EXPECT_NE(SendMemoToEditor(window_, "text"), 0);
  EXPECT_EQ(MemoSessionFile(), "");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(RuntimeDir())) {
    if (e.path().filename().string().rfind("MEMO", 0) == 0) left.push_back(e.path().filename());
  }
  EXPECT_TRUE(left.empty());
}

TEST(MemoFile, LineEndsAndCtrlZ) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{{"a\r\nb\r\n", "a\nb\n"},
                                         {"a\rb\r", "a\nb\n"},
                                         {"a\nb\x1a\x1a", "a\nb"},
                                         {"", ""}}) {
    std::string t = c.in;
    ConvertMemoFileText(&t);
    EXPECT_EQ(t, c.out);
  }
}

}  // namespace
}  // namespace olm
