// Tests of DDE inside one process: the initiate that reaches every
// top-level window (hidden ones, a frame's client in its place) and whose
// acknowledgements are handled before it returns, posted blocks and their
// checks, and the datagrams that carry DDE messages between processes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui/services/dde.h"
#include "platform/gui/services/dde_wire.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/tests/gui_test_support.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace {

using gui_test::GuiTest;

// Exercises DDE messaging between windows of one process, and separately the byte format that
// carries DDE messages between processes. Every window a test creates through the fixture shares
// one procedure, which turns each DDE message into a record in a global list and answers matching
// initiates; the tests then filter that list by message. Initiates and their answers are in the
// list when WinDdeInitiate returns, while posted messages appear only after the queue is pumped.
// The datagram test uses no window or fixture: it encodes messages, decodes them and tries damaged
// bytes.
struct Seen {
  HWND window = 0;
  ULONG msg = 0;
  HWND from = 0;
  std::string app, topic, item, data;
  bool had_context = false;
  // The received block itself, not a copy. DdeProc does not free it, so a test that receives one
  // has to. It stays null for initiates, acknowledgements and messages posted without a block.
  void* block = nullptr;
};

std::vector<Seen> g_seen;
HWND g_partner = 0;

// Records every DDE message; answers initiates for application "SCRIBAN".
MRESULT DdeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Must come before any use of mp2, because the casts below hold only for messages in the DDE
  // range.
  if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  Seen s;
  s.window = hwnd;
  s.msg = msg;
  s.from = HWNDFROMMP(mp1);
  if (msg == WM_DDE_INITIATE || msg == WM_DDE_INITIATEACK) {
    auto* init = static_cast<PDDEINIT>(mp2);
    s.app = init->pszAppName;
    s.topic = init->pszTopic;
    s.had_context = init->offConvContext != 0;
    if (s.had_context) {
      // The context is found by a byte offset from the start of the initiate block, and an offset
      // of zero means there is none.
      auto* ctx = reinterpret_cast<CONVCONTEXT*>(reinterpret_cast<char*>(init) + init->offConvContext);
      s.data = std::to_string(ctx->idCountry);
    }
  } else if (auto* d = static_cast<PDDESTRUCT>(mp2)) {
    s.item = DDES_PSZITEMNAME(d);
    // The length is the total size less the data offset, so zeros inside the data survive. For
    // item "A" with five data bytes, cbData is 19 and offabData 14, which gives 5.
    if (d->offabData) s.data.assign(reinterpret_cast<char*>(DDES_PABDATA(d)), d->cbData - d->offabData);
    s.block = d;
  }
  // Recorded before answering, so an initiate stands ahead of the acknowledgement it causes. The
  // later lines use the local record, which stays valid if a nested call grows the list.
  g_seen.push_back(s);
  if (msg == WM_DDE_INITIATE && s.app == "SCRIBAN") WinDdeRespond(s.from, hwnd, "SCRIBAN", "EDIT", nullptr);
  if (msg == WM_DDE_INITIATEACK) g_partner = s.from;
  return 0;
}

// Builds a valid block in one shared buffer: a 12-byte header, the item name with its zero, then
// the data. The caller owns the result and must free it with FreeSharedBuffer, even after a
// refused post.
PDDESTRUCT Block(const std::string& item, const std::string& data) {
  const size_t total = 12 + item.size() + 1 + data.size();
  void* p = nullptr;
  EXPECT_EQ(sys::AllocateSharedBuffer(total, &p), sys::kOk);
  auto* d = static_cast<PDDESTRUCT>(p);
  d->cbData = static_cast<ULONG>(total);
  d->usFormat = DDEFMT_TEXT;
  d->offszItemName = 12;
  // Offset zero marks a block without data. For "ITEM" and "data" the name takes bytes 12 to 16,
  // so the data starts at 17 and the total is 21.
  d->offabData = data.empty() ? 0 : static_cast<USHORT>(12 + item.size() + 1);
  std::memcpy(static_cast<char*>(p) + 12, item.c_str(), item.size() + 1);
  if (!data.empty()) std::memcpy(static_cast<char*>(p) + d->offabData, data.data(), data.size());
  return d;
}

class DdeTest : public GuiTest {
 protected:
  // The runtime directory is created and put in the environment before the base set-up runs, so
  // anything started there already sees it. The record list is global and outlives a test, hence
  // the clearing.
  void SetUp() override {
    char tmpl[] = "/tmp/guidnd-dde-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("ZORVEL_RUNTIME", dir_.c_str(), 1);
    GuiTest::SetUp();
    g_seen.clear();
    g_partner = 0;
    ASSERT_TRUE(WinRegisterClass(hab_, "DdeWindow", DdeProc, 0, 0));
  }
  void TearDown() override {
    // The base fixture shuts down first, while the directory still exists.
    GuiTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  HWND Window(HWND parent, ULONG style) {
    return WinCreateWindow(parent, "DdeWindow", "", style, 0, 0, 10, 10, 0, HWND_TOP, 7, 0, 0);
  }
  // Returns copies in order of arrival, so a result stays usable after the list is cleared or
  // grows.
  std::vector<Seen> Of(ULONG msg) {
    std::vector<Seen> out;
    for (const Seen& s : g_seen) {
      if (s.msg == msg) out.push_back(s);
    }
    return out;
  }
  std::string dir_;
};

TEST_F(DdeTest, InitiateReachesEveryTopLevelWindowAndTheAnswerComesFirst) {
  // The asking window is of the answering class too, so it would show up in the list if the
  // initiate came back to it.
  const HWND client = Window(HWND_DESKTOP, WS_VISIBLE);
  const HWND hidden = Window(HWND_DESKTOP, 0);
  const HWND child = Window(hidden, WS_VISIBLE);  // not top-level: not asked
  ULONG flags = FCF_TITLEBAR;
  HWND frame_client = 0;
  const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "DdeWindow", "", 0, 0, 1, &frame_client);
  ASSERT_NE(frame, 0u);
  CONVCONTEXT ctx{sizeof(CONVCONTEXT), 0, 49, 437, 0, 0};
  ASSERT_TRUE(WinDdeInitiate(client, "SCRIBAN", "EDIT", &ctx));
  // Answered before the call returned, by both servers.
  ASSERT_EQ(Of(WM_DDE_INITIATEACK).size(), 2u);
  std::vector<HWND> asked;
  for (const Seen& s : Of(WM_DDE_INITIATE)) {
    asked.push_back(s.window);
    EXPECT_EQ(s.from, client);
    EXPECT_EQ(s.app, "SCRIBAN");
    EXPECT_EQ(s.topic, "EDIT");
    EXPECT_TRUE(s.had_context);
    EXPECT_EQ(s.data, "49");
  }
  // A count of exactly one catches a window that is asked twice as well as one that is missed.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), hidden), 1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), frame_client), 1);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), frame), 0);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), child), 0);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), client), 0);
  for (const Seen& s : Of(WM_DDE_INITIATEACK)) {
    EXPECT_EQ(s.window, client);
    EXPECT_TRUE(s.from == hidden || s.from == frame_client);
  }
  // No name is never a null pointer.
  g_seen.clear();
  ASSERT_TRUE(WinDdeInitiate(client, nullptr, nullptr, nullptr));
  ASSERT_FALSE(Of(WM_DDE_INITIATE).empty());
  EXPECT_EQ(Of(WM_DDE_INITIATE)[0].app, "");
  EXPECT_FALSE(Of(WM_DDE_INITIATE)[0].had_context);
  EXPECT_FALSE(WinDdeInitiate(client, std::string(256, 'a').c_str(), "EDIT", nullptr));
  EXPECT_FALSE(WinDdeInitiate(12345, "SCRIBAN", "EDIT", nullptr));
}

TEST_F(DdeTest, PostedBlocksAreCopiesTheReceiverFrees) {
  const HWND client = Window(HWND_DESKTOP, WS_VISIBLE);
  const HWND server = Window(HWND_DESKTOP, 0);
  // Taken before the first allocation, so the final comparison covers both the sender's block and
  // the receiver's copy.
  const size_t views = sys::SharedBufferViewCount();
  // The explicit length keeps the trailing zero as a fifth byte; built from the literal alone, the
  // string would stop at "memo".
  PDDESTRUCT poke = Block("A", std::string("memo\0", 5));
  ASSERT_TRUE(WinDdePostMsg(server, client, WM_DDE_POKE, poke, DDEPM_RETRY));
  ASSERT_TRUE(WinDdePostMsg(server, client, WM_DDE_TERMINATE, nullptr, DDEPM_RETRY));
  gui::PumpUntilIdle();
  ASSERT_EQ(Of(WM_DDE_POKE).size(), 1u);
  const Seen s = Of(WM_DDE_POKE)[0];
  EXPECT_EQ(s.from, client);
  EXPECT_EQ(s.item, "A");
  EXPECT_EQ(s.data, std::string("memo\0", 5));
  EXPECT_NE(s.block, poke);
  size_t size = 0;
  ASSERT_EQ(sys::SharedBufferSize(s.block, &size), sys::kOk);
  // 12 bytes of header, 2 for "A" and its zero, and 5 of data: the copy is exactly 19 bytes long.
  EXPECT_EQ(size, 12u + 2u + 5u);
  ASSERT_EQ(Of(WM_DDE_TERMINATE).size(), 1u);
  // The sender's block stays the sender's; the receiver frees its copy.
  EXPECT_EQ(std::string(DDES_PSZITEMNAME(poke)), "A");
  sys::FreeSharedBuffer(poke);
  sys::FreeSharedBuffer(s.block);
  EXPECT_EQ(sys::SharedBufferViewCount(), views);
  PID pid = 0;
  TID tid = 0;
  ASSERT_TRUE(WinQueryWindowProcess(server, &pid, &tid));
  EXPECT_EQ(pid, sys::OwnProcessId());
}

TEST_F(DdeTest, BadBlocksAndMessagesAreRefused) {
  const HWND client = Window(HWND_DESKTOP, WS_VISIBLE);
  const HWND server = Window(HWND_DESKTOP, 0);
  const size_t views = sys::SharedBufferViewCount();
  struct Case {
    const char* what;
    // Damages one otherwise valid block. The size passed in is that of the whole block, so an
    // offset equal to it already points past the last byte.
    void (*spoil)(PDDESTRUCT d, size_t size);
  };
  const Case cases[] = {
      {"name past the end", [](PDDESTRUCT d, size_t size) { d->offszItemName = static_cast<USHORT>(size); }},
      {"name inside the header", [](PDDESTRUCT d, size_t) { d->offszItemName = 4; }},
      {"name without its zero", [](PDDESTRUCT d, size_t size) {
         // Overwrites everything after the header, so no zero is left to end the name. The data
         // offset is cleared as well, so that the refusal cannot come from the data check.
         std::memset(reinterpret_cast<char*>(d) + 12, 'x', size - 12);
         d->offabData = 0;
       }},
      {"data past the end", [](PDDESTRUCT d, size_t size) { d->offabData = static_cast<USHORT>(size + 1); }},
      {"size beyond the block", [](PDDESTRUCT d, size_t size) { d->cbData = static_cast<ULONG>(size + 1); }},
  };
  for (const Case& c : cases) {
    PDDESTRUCT d = Block("ITEM", "data");
    // Must match the block built above: header 12, "ITEM" with its zero 5, "data" 4.
    c.spoil(d, 12 + 5 + 4);
    EXPECT_FALSE(WinDdePostMsg(server, client, WM_DDE_POKE, d, 0)) << c.what;
    sys::FreeSharedBuffer(d);
  }
  // A block in ordinary memory has no known size.
  alignas(DDESTRUCT) char plain[32] = {};
  reinterpret_cast<PDDESTRUCT>(plain)->offszItemName = 12;
  EXPECT_FALSE(WinDdePostMsg(server, client, WM_DDE_POKE, reinterpret_cast<PDDESTRUCT>(plain), 0));
  // Initiates do not travel by post; nor does anything outside DDE; nor to
  // or from a window that is none.
  PDDESTRUCT good = Block("A", "x");
  // The block is valid in these calls, so a refusal can come only from the message or the window
  // handles.
  EXPECT_FALSE(WinDdePostMsg(server, client, WM_DDE_INITIATE, good, 0));
  EXPECT_FALSE(WinDdePostMsg(server, client, WM_DDE_INITIATEACK, good, 0));
  EXPECT_FALSE(WinDdePostMsg(server, client, WM_USER, good, 0));
  EXPECT_FALSE(WinDdePostMsg(0x7FFFFFF0, client, WM_DDE_DATA, good, 0));
  EXPECT_FALSE(WinDdePostMsg(server, 0x7FFFFFF0, WM_DDE_DATA, good, 0));
  EXPECT_FALSE(WinQueryWindowProcess(0x7FFFFFF0, nullptr, nullptr));
  sys::FreeSharedBuffer(good);
  // Without pumping, a wrongly queued message would stay unseen and the empty list would prove
  // nothing.
  gui::PumpUntilIdle();
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(sys::SharedBufferViewCount(), views);
}

TEST(DdeWireTest, DatagramsReadBackAndDamageIsRefused) {
  gui::DdeWireMessage m;
  m.header.kind = static_cast<uint16_t>(gui::DdeWireKind::kInitiateAck);
  m.header.sender = 17;
  m.header.serial = 5;
  m.header.to = 0x10001;
  m.header.from = 0x10002;
  m.initiate.app = "SCRIBAN";
  m.initiate.topic = "EDIT";
  m.initiate.has_context = true;
  m.initiate.context = CONVCONTEXT{24, 1, 49, 437, 2, 3};
  // Kept as the intact pattern from which the damaged datagrams below are made by changing,
  // cutting or extending it.
  const std::string bytes = gui::EncodeDdeWire(m);
  gui::DdeWireMessage back;
  ASSERT_TRUE(gui::DecodeDdeWire(bytes, &back));
  EXPECT_EQ(back.header.sender, 17u);
  EXPECT_EQ(back.header.serial, 5u);
  EXPECT_EQ(back.header.to, 0x10001u);
  EXPECT_EQ(back.header.from, 0x10002u);
  EXPECT_EQ(back.initiate.app, "SCRIBAN");
  EXPECT_EQ(back.initiate.topic, "EDIT");
  ASSERT_TRUE(back.initiate.has_context);
  EXPECT_EQ(back.initiate.context.usCodepage, 437u);
  EXPECT_EQ(back.initiate.context.usSubLangID, 3u);

  gui::DdeWireMessage post;
  post.header.kind = static_cast<uint16_t>(gui::DdeWireKind::kPost);
  post.header.msg = WM_DDE_DATA;
  post.block = std::string(100, 'b');
  ASSERT_TRUE(gui::DecodeDdeWire(gui::EncodeDdeWire(post), &back));
  EXPECT_EQ(back.block, post.block);
  EXPECT_EQ(back.header.msg, static_cast<uint32_t>(WM_DDE_DATA));

  std::string wrong_magic = bytes;
  wrong_magic[0] ^= 1;
  std::string wrong_kind = bytes;
  wrong_kind[6] = 9;
  std::string long_name = bytes;
  long_name[32] = static_cast<char>(0xFF);  // application length 255+ beyond the payload
  gui::DdeWireMessage huge = post;
  // One byte over the largest block allowed. Encoding still yields a datagram, and it is decoding
  // that has to refuse it.
  huge.block = std::string(kDdeMaxBlockSize + 1, 'h');
  gui::DdeWireMessage done;
  done.header.kind = static_cast<uint16_t>(gui::DdeWireKind::kInitiateDone);
  // Covers an empty datagram, one cut to 31 bytes, one short of its last byte and one with a byte
  // too many, then the altered fields and the oversized block.
  const std::string cases[] = {
      "", bytes.substr(0, 31), bytes.substr(0, bytes.size() - 1), bytes + "x", wrong_magic, wrong_kind, long_name,
      gui::EncodeDdeWire(huge), gui::EncodeDdeWire(done) + "x"};
  for (const std::string& c : cases) EXPECT_FALSE(gui::DecodeDdeWire(c, &back)) << c.size();
  // The same message without the extra byte is accepted, which shows that the trailing "x" alone
  // caused the last refusal.
  EXPECT_TRUE(gui::DecodeDdeWire(gui::EncodeDdeWire(done), &back));
}

}  // namespace
