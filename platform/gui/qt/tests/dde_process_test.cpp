// DDE between two processes: a conversation of this process's client with
// the peer's memo-editor-like server (initiate, pokes, advise with its
// acknowledgement and data, request, terminate), the terminate that
// follows the death of either partner.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/services/dde.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/qt/tests/peer_support.h"
#include "platform/system/process_id.h"
#include "platform/system/shared_buffer.h"

namespace {

using gui_peer_test::PeerTest;

// Holds conversations between a window here and one in a child process, with shared memory blocks
// carrying items and data. Post builds a block, hands it over and frees its own view; ClientProc
// copies each arriving message into one of these entries and frees the block. The tests pump the
// queue until an expected entry, or a line in the peer's status file, turns up. The window
// procedures can reach the tests only through globals, which outlive a test and so are reset
// before use. In the last test the roles are swapped and ServerProc answers the peer.
struct Received {
  ULONG msg = 0;
  HWND from = 0;
  std::string item;
  USHORT status = 0;
  std::string data;
  bool shared_block = false;
};

std::vector<Received> g_received;
// The first server to acknowledge; later acknowledgements leave it as it is.
HWND g_partner = 0;
std::string g_ack_app, g_ack_topic;

// Lays out a 12-byte header, the item name with its NUL, then the data. Item "A" with 12 bytes of
// data gives 12 + 2 + 12 = 26 bytes, with the data at offset 14. Without data the offset is 0,
// which ClientProc reads as none.
PDDESTRUCT MakeBlock(const std::string& item, const std::string& data) {
  const size_t total = 12 + item.size() + 1 + data.size();
  void* p = nullptr;
  EXPECT_EQ(sys::AllocateSharedBuffer(total, &p), sys::kOk);
  auto* d = static_cast<PDDESTRUCT>(p);
  d->cbData = static_cast<ULONG>(total);
  d->usFormat = DDEFMT_TEXT;
  d->offszItemName = 12;
  d->offabData = data.empty() ? 0 : static_cast<USHORT>(12 + item.size() + 1);
  std::memcpy(static_cast<char*>(p) + 12, item.c_str(), item.size() + 1);
  if (!data.empty()) std::memcpy(static_cast<char*>(p) + d->offabData, data.data(), data.size());
  return d;
}

// Posts as the memo link does: the sender frees its own view afterwards.
BOOL Post(HWND to, HWND from, ULONG msg, const std::string& item, const std::string& data) {
  PDDESTRUCT d = MakeBlock(item, data);
  const BOOL ok = WinDdePostMsg(to, from, msg, d, DDEPM_RETRY);
  // Done whether or not the post succeeded, so that a failed one leaves no view behind.
  sys::FreeSharedBuffer(d);
  return ok;
}

// The client: records what comes and frees every block.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DDE_INITIATEACK) {
    auto* init = static_cast<PDDEINIT>(mp2);
    g_ack_app = init->pszAppName;
    g_ack_topic = init->pszTopic;
    if (!g_partner) g_partner = HWNDFROMMP(mp1);
    return 0;
  }
  // WM_DDE_FIRST itself is left out and goes to the default procedure.
  if (msg > WM_DDE_FIRST && msg <= WM_DDE_LAST) {
    Received r;
    r.msg = msg;
    r.from = HWNDFROMMP(mp1);
    // A terminate may come without a block; it is still recorded, with item and data empty.
    if (auto* d = static_cast<PDDESTRUCT>(mp2)) {
      size_t size = 0;
      r.shared_block = sys::SharedBufferSize(d, &size) == sys::kOk;
      r.item = DDES_PSZITEMNAME(d);
      r.status = d->fsStatus;
      // cbData counts the whole block, so the data's length is the rest after its offset: 26 - 14
      // = 12 in the example above. A trailing NUL is kept.
      if (d->offabData) r.data.assign(reinterpret_cast<char*>(DDES_PABDATA(d)), d->cbData - d->offabData);
      // Only after item, status and data have been copied, as they lie in this block.
      sys::FreeSharedBuffer(d);
    }
    g_received.push_back(r);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class DdeProcessTest : public PeerTest {
 protected:
  void SetUp() override {
    // Must come first: the registration below needs hab_, and the status path needs dir_.
    PeerTest::SetUp();
    g_received.clear();
    g_partner = 0;
    ASSERT_TRUE(WinRegisterClass(hab_, "TestDdeClient", ClientProc, 0, 0));
    client_ = WinCreateWindow(HWND_DESKTOP, "TestDdeClient", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, 0, 0);
    ASSERT_NE(client_, 0u);
    status_ = dir_ + "/status";
  }

  // An empty item matches any message of that kind, which suits a terminate.
  bool Got(ULONG msg, const std::string& item = "") {
    for (const Received& r : g_received) {
      if (r.msg == msg && (item.empty() || r.item == item)) return true;
    }
    return false;
  }

  // The pointer goes into g_received, so it is good only until the list is cleared or pumping adds
  // an entry.
  const Received* Find(ULONG msg, const std::string& item) {
    for (const Received& r : g_received) {
      if (r.msg == msg && r.item == item) return &r;
    }
    return nullptr;
  }

  HWND client_ = 0;
  std::string status_;
};

TEST_F(DdeProcessTest, ConversationWithAnotherProcess) {
  sys::ChildProcess& peer = StartPeer({"dde-server", status_});
  ASSERT_TRUE(PumpUntil([&] { return HasLine(status_, "ready"); }));

  // The acknowledgement is handled before the initiate returns.
  ASSERT_TRUE(WinDdeInitiate(client_, "SCRIBAN", "EDIT", nullptr));
  ASSERT_NE(g_partner, 0u);
  EXPECT_EQ(g_ack_app, "SCRIBAN");
  EXPECT_EQ(g_ack_topic, "EDIT");
  EXPECT_FALSE(WinIsWindow(0, g_partner));
  EXPECT_TRUE(gui::IsDdePartnerHandle(g_partner));
  PID pid = 0;
  TID tid = 0;
  ASSERT_TRUE(WinQueryWindowProcess(g_partner, &pid, &tid));
  EXPECT_NE(pid, 0u);
  EXPECT_NE(pid, sys::OwnProcessId());
  int32_t real = 0;
  // The id the window call gives is not the operating system's own, so it is translated before the
  // comparison with the child's pid.
  ASSERT_EQ(sys::RealPidOfProcessId(static_cast<sys::ProcessId>(pid), &real), sys::kOk);
  EXPECT_EQ(real, peer.pid());
  EXPECT_TRUE(HasLine(status_, "initiate SCRIBAN EDIT"));

  // The partner's window is brought forward by its own process.
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, g_partner));
  ASSERT_TRUE(PumpUntil([&] { return HasLine(status_, "focus"); }));

  // The baseline for the count after the exchange, taken before the first block is made.
  const size_t views = sys::SharedBufferViewCount();
  ASSERT_TRUE(Post(g_partner, client_, WM_DDE_POKE, "CONTEXT", std::string(480, 'c')));
  ASSERT_TRUE(Post(g_partner, client_, WM_DDE_POKE, "A", std::string("a memo text") + '\0'));
  ASSERT_TRUE(Post(g_partner, client_, WM_DDE_ADVISE, "FOCUS", ""));
  ASSERT_TRUE(Post(g_partner, client_, WM_DDE_ADVISE, "NOSUCH", ""));
  ASSERT_TRUE(Post(g_partner, client_, WM_DDE_ADVISE, "A", ""));
  // The data for "A" answers the last of the five posts. Once it is here the earlier ones have
  // been handled, so their lines and acknowledgements are checked without more pumping.
  ASSERT_TRUE(PumpUntil([&] { return Got(WM_DDE_DATA, "A"); }));
  EXPECT_TRUE(HasLine(status_, "poke CONTEXT 480"));
  EXPECT_TRUE(HasLine(status_, "poke A 12 a memo text"));
  ASSERT_NE(Find(WM_DDE_ACK, "FOCUS"), nullptr);
  EXPECT_EQ(Find(WM_DDE_ACK, "FOCUS")->status, 8);
  ASSERT_NE(Find(WM_DDE_ACK, "NOSUCH"), nullptr);
  EXPECT_EQ(Find(WM_DDE_ACK, "NOSUCH")->status, 32);
  const Received* data = Find(WM_DDE_DATA, "A");
  EXPECT_EQ(data->data, std::string("A MEMO TEXT") + '\0');
  EXPECT_EQ(data->from, g_partner);
  EXPECT_TRUE(data->shared_block);
  // Every block was freed by its receiver, and the sender's own views too.
  EXPECT_EQ(sys::SharedBufferViewCount(), views);

  // Otherwise the wait below would be met at once by the data the advise brought.
  g_received.clear();
  ASSERT_TRUE(Post(g_partner, client_, WM_DDE_REQUEST, "A", ""));
  ASSERT_TRUE(PumpUntil([&] { return Got(WM_DDE_DATA, "A"); }));

  ASSERT_TRUE(WinDdePostMsg(g_partner, client_, WM_DDE_TERMINATE, nullptr, DDEPM_RETRY));
  ASSERT_TRUE(PumpUntil([&] { return Got(WM_DDE_TERMINATE); }));
  EXPECT_TRUE(HasLine(status_, "terminate"));
  EXPECT_EQ(gui::DroppedDdeMessageCount(), 0u);
}

TEST_F(DdeProcessTest, KillingTheServerTerminatesTheConversation) {
  sys::ChildProcess& peer = StartPeer({"dde-server", status_});
  ASSERT_TRUE(PumpUntil([&] { return HasLine(status_, "ready"); }));
  ASSERT_TRUE(WinDdeInitiate(client_, "", "EDIT", nullptr));  // any application
  ASSERT_NE(g_partner, 0u);
  ASSERT_EQ(peer.Kill(), sys::kOk);
  int code = 0;
  peer.Wait(&code, 10000);
  ASSERT_TRUE(PumpUntil([&] { return Got(WM_DDE_TERMINATE); }));
  EXPECT_EQ(g_received.back().from, g_partner);
  // The dead partner's handle takes nothing any more.
  EXPECT_FALSE(WinDdePostMsg(g_partner, client_, WM_DDE_TERMINATE, nullptr, 0));
  // Counted after the refused post, so a second terminate for the same death would show.
  EXPECT_EQ(std::count_if(g_received.begin(), g_received.end(),
                          [](const Received& r) { return r.msg == WM_DDE_TERMINATE; }),
            1);
}

// The server side: this process serves, the peer's client is killed.
HWND g_served_client = 0;
int g_terminates = 0;
MRESULT ServerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DDE_INITIATE) {
    auto* init = static_cast<PDDEINIT>(mp2);
    // Both names must match exactly; an initiate with other or empty names gets no response.
    if (std::strcmp(init->pszAppName, "TESTSRV") == 0 && std::strcmp(init->pszTopic, "TOPIC") == 0) {
      g_served_client = HWNDFROMMP(mp1);
      WinDdeRespond(g_served_client, hwnd, "TESTSRV", "TOPIC", nullptr);
    }
    return 0;
  }
  if (msg == WM_DDE_TERMINATE) {
    // Terminates from other windows are not counted. A count, unlike a flag, also shows a repeated
    // one.
    if (HWNDFROMMP(mp1) == g_served_client) ++g_terminates;
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(DdeProcessTest, KillingTheClientTerminatesTheServersConversation) {
  // SetUp resets only the client's globals, so the server's are cleared here, before the peer
  // starts.
  g_served_client = 0;
  g_terminates = 0;
  ASSERT_TRUE(WinRegisterClass(hab_, "TestDdeServer", ServerProc, 0, 0));
  // A hidden frame's client serves, as the memo editor's does.
  ULONG flags = FCF_TITLEBAR;
  HWND server = 0;
  ASSERT_NE(WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TestDdeServer", "", 0, 0, 1, &server), 0u);
  sys::ChildProcess& peer = StartPeer({"dde-client", status_});
  ASSERT_TRUE(PumpUntil([&] { return HasLine(status_, "initiated"); }));
  // The peer had the acknowledgement before its initiate returned.
  EXPECT_EQ(ReadFile(status_), "connected\ninitiated\n");
  ASSERT_NE(g_served_client, 0u);
  EXPECT_EQ(g_terminates, 0);
  ASSERT_EQ(peer.Kill(), sys::kOk);
  ASSERT_TRUE(PumpUntil([&] { return g_terminates == 1; }));
}

}  // namespace
