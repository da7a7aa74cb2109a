// Notes through the clipboard between two client processes, against the
// real service and keeper with the real zorvel as the reporter: the test
// process is one client, olmclippeer (the client's clipboard code in a
// process of its own) the other. The clipboard reaches both through the
// runtime directory, as it does on the offscreen platform.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/toolkit/context_copy.h"
#include "client/toolkit/string_loading.h"
#include "client/views/note_clipboard.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/server_info.h"
#include "foundation/service_buffer.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

struct PeerResult {
  int rc = -100;
  uint32_t id = 0;
  int has = -1;
  std::vector<std::string> boxes;
};

class NoteTransferTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "zorvel", "olmclippeer"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(SetFixedTimeZone(), 0);
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    LoadStringById(hab_, 0);
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& box) -> ULONG {
      boxes_.push_back(box.text);
      return MBID_CANCEL;
    });
    ASSERT_EQ(ConnectAsClient(), 0);
    TakeContext();
  }
  void TearDown() override {
    gui::SetMessageBoxHook(nullptr);
    BackEndRig::TearDown();
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }

  void TakeContext() {
    void* buffer = nullptr;
    size_t length = 0;
    ASSERT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0);
    uint8_t bytes[kContextRecordSize] = {};
    ASSERT_EQ(CopyFromPayload(buffer, 0, bytes, sizeof bytes), 0);
    ReplaceClientContext(bytes);
    SetServerPresent(static_cast<int16_t>(ClientContext().serviceLevel) > 201);
    ReturnServiceBuffer(buffer, length);
  }

  // Stores an appointment (and a memo with `memoText` unless empty) and
  // waits until the keeper has it.
  NoteRecord StoreNote(const std::string& what, const std::string& memoText, uint32_t start) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.type = kNoteAppointment;
    note.startTime = start;
    note.endTime = start + 1800;
    note.duration = 1800;
    note.granularity = kUnitMinute;
    note.postType = kPostNever;
    SetFieldText(note.what, what);
    if (!memoText.empty()) {
      std::vector<uint8_t> memo(std::max(kNoteRecordSize, memoText.size() + 21), 0);
      InitItemRecord(memo.data(), memo.size());
      ItemFixedPart fixed = DecodeItemFixedPart(memo.data());
      fixed.itemId = kItemMemoText;
      fixed.controlNumber = NextItemControlNumber(true, false);
      EncodeItemFixedPart(fixed, memo.data());
      std::copy(memoText.begin(), memoText.end(), memo.begin() + kItemValueOffset);
      EXPECT_EQ(SendItemSized(kUpdateItem, memo.data(), ItemLength(memo.data(), memo.size())), 0);
      note.memoNumber = fixed.controlNumber;
    }
    // Numbered last: every number the service gives moves its note counter
    // on, and a scheduled note below the counter would be numbered again.
    note.controlNumber = NextNoteControlNumber(true, false);
    EXPECT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
    EXPECT_TRUE(PollUntil([&] { return Fetch(note.controlNumber, nullptr); }));
    return note;
  }

  static bool Fetch(uint32_t id, NoteRecord* out) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = id;
    int found = 0;
    if (RequestNote(kFetchNote, &found, &note) != 0 || found == 0) return false;
    if (out) *out = note;
    return true;
  }

  // The memo text of item `number`; "(none)" when the keeper has none.
  static std::string Memo(uint32_t number) {
    std::vector<uint8_t> item(kNoteRecordSize, 0);
    InitItemRecord(item.data(), item.size());
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    fixed.itemId = kItemMemoText;
    fixed.controlNumber = number;
    EncodeItemFixedPart(fixed, item.data());
    int found = 0;
    std::vector<uint8_t> whole;
    if (RequestItemExtended(kReadItem, &found, item.data(), item.size(), &whole) != 0 || found == 0) return "(none)";
    if (whole.size() > item.size()) item = whole;
    item.push_back(0);
    return std::string(reinterpret_cast<const char*>(item.data()) + kItemValueOffset);
  }

  // Runs olmclippeer with `args` to its end; what it wrote.
  PeerResult Peer(const std::vector<std::string>& args) {
    const std::string file = Records().path() + "/peer." + std::to_string(++peerRuns_);
    std::vector<std::string> all{file};
    all.insert(all.end(), args.begin(), args.end());
    PeerResult result;
    EXPECT_EQ(Run("olmclippeer", all), 0);
    std::ifstream in(file);
    std::string word, line;
    in >> word >> result.rc >> word >> result.id >> word >> result.has;
    std::getline(in, line);
    while (std::getline(in, line)) {
      if (line.rfind("box ", 0) == 0) result.boxes.push_back(line.substr(4));
    }
    return result;
  }

  // Sends a clipboard file request (45 or 46) naming `file`.
  static void AskReporter(RequestId id, const std::string& file, uint16_t generalFlags) {
    NoteRecord request;
    InitNoteRecord(&request);
    request.generalFlags = generalFlags;
    SetFieldText(request.where, file);
    ASSERT_EQ(SendNotes(id, 1, &request), 0);
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  std::vector<std::string> boxes_;
  int peerRuns_ = 0;
};

TEST_F(NoteTransferTest, ANoteCutInOneClientIsPastedWithItsMemoInAnother) {
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  const std::string memoText = "Agenda:\n1. figures\n2. " + std::string(2000, 'x');
  const NoteRecord original = StoreNote("Budget review", memoText, now + 3600);

  uint32_t id = original.controlNumber;
  ASSERT_EQ(TransferNote(hab_, 0, kTransferCopy, &id), 0);
  EXPECT_EQ(id, original.controlNumber);
  EXPECT_TRUE(boxes_.empty());
  // The cut's erase: the note goes, and the keeper takes its memo with it.
  ASSERT_EQ(SendNotes(kKillNote, 1, &original), 0);
  ASSERT_TRUE(PollUntil([&] { return !Fetch(original.controlNumber, nullptr); }));
  ASSERT_TRUE(PollUntil([&] { return Memo(original.memoNumber) == "(none)"; }));

  const PeerResult pasted = Peer({"paste"});
  ASSERT_EQ(pasted.rc, 0);
  EXPECT_TRUE(pasted.boxes.empty());
  EXPECT_EQ(pasted.has, 1);  // pasting leaves the note on the clipboard
  ASSERT_NE(pasted.id, 0u);
  EXPECT_NE(pasted.id, original.controlNumber);
  NoteRecord note;
  ASSERT_TRUE(PollUntil([&] { return Fetch(pasted.id, &note); }));
  EXPECT_EQ(std::string(FieldText(note.what, sizeof note.what)), "Budget review");
  EXPECT_EQ(note.duration, 1800u);
  ASSERT_NE(note.memoNumber, 0u);
  EXPECT_NE(note.memoNumber, original.memoNumber);
  EXPECT_TRUE(PollUntil([&] { return Memo(note.memoNumber) == memoText; }));
}

TEST_F(NoteTransferTest, EachPasteMakesANoteOfItsOwnInTheViewAndAsksAboutItsDeferral) {
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  NoteRecord original = StoreNote("Call the bank", "", now + 14 * 86400);
  // A deferral in the future that moving the note cannot undo.
  original.deferTime = original.startTime + 600;
  ASSERT_EQ(SendNotes(kResetNote, 1, &original), 0);
  ASSERT_TRUE(PollUntil([&] {
    NoteRecord n;
    return Fetch(original.controlNumber, &n) && n.deferTime == original.deferTime;
  }));
  ASSERT_EQ(Peer({"copy", std::to_string(original.controlNumber)}).rc, 0);

  const PeerResult kept = Peer({"paste"});
  SetEnv("OLMCLIPPEER_ANSWER", "no");
  const PeerResult dropped = Peer({"paste"});
  ASSERT_EQ(kept.rc, 0);
  ASSERT_EQ(dropped.rc, 0);
  EXPECT_EQ(kept.boxes, std::vector<std::string>{"Reminders are deferred -- ok?"});
  EXPECT_EQ(dropped.boxes, std::vector<std::string>{"Reminders are deferred -- ok?"});
  EXPECT_NE(kept.id, dropped.id);

  // Both land in the view the peer shows (today), the original stays.
  const uint32_t today = TruncateToUnit(kUnitDay, static_cast<uint32_t>(sys::Now()));
  NoteRecord first, second;
  ASSERT_TRUE(PollUntil([&] { return Fetch(kept.id, &first) && Fetch(dropped.id, &second); }));
  for (const NoteRecord& n : {first, second}) {
    EXPECT_GE(n.startTime, today);
    EXPECT_LT(n.startTime, today + 2 * 86400);  // today, or tomorrow when the day ended meanwhile
    EXPECT_EQ(std::string(FieldText(n.what, sizeof n.what)), "Call the bank");
  }
  EXPECT_NE(first.deferTime, 0u);
  EXPECT_EQ(second.deferTime, 0u);
  EXPECT_TRUE(Fetch(original.controlNumber, nullptr));
}

TEST_F(NoteTransferTest, CopyingANoteThatIsGoneTellsTheUserAndLeavesTheClipboardAlone) {
  const PeerResult gone = Peer({"copy", "12345"});
  EXPECT_EQ(gone.rc, 0);
  EXPECT_EQ(gone.id, 0u);  // a cut erases nothing
  EXPECT_EQ(gone.boxes, std::vector<std::string>{"Note no longer exists."});
  EXPECT_EQ(gone.has, 0);
  const PeerResult empty = Peer({"paste"});
  EXPECT_EQ(empty.rc, -1);
  EXPECT_EQ(empty.boxes, std::vector<std::string>{"Sorry, no note on clipboard."});
}

// Requests 46 and 45 reach the reporter (the real zorvel -r) through the
// service: it writes the clipboard's text into a file of the runtime
// directory, and puts a file's text on the clipboard, deleting the file
// when the request asks.
TEST_F(NoteTransferTest, TheReporterMovesTextBetweenTheClipboardAndFilesOnTheServicesRequests) {
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMREP"); }));
  const NoteRecord note = StoreNote("Dentist", "", static_cast<uint32_t>(sys::Now()) + 7200);
  uint32_t id = note.controlNumber;
  ASSERT_EQ(TransferNote(hab_, 0, kTransferCopy, &id), 0);
  std::string line;
  ASSERT_TRUE(gui::QueryClipboardText(&line));
  ASSERT_NE(line.find("Dentist"), std::string::npos) << line;

  const std::string out = RuntimeDir() + "/clipboard-out.txt";
  AskReporter(kClipboardToFile, out, 0);
  ASSERT_TRUE(PollUntil([&] { return ReadFile(out) == line; })) << ReadFile(out);

  // Files outside the runtime directory are neither read, written nor
  // deleted; the service handles requests in order, so they have been
  // refused by the time the last request below is done.
  const std::string outside = Db().path() + "/outside.txt";
  const std::string outsideOut = Db().path() + "/outside-out.txt";
  std::ofstream(outside) << "not for the clipboard";
  AskReporter(kFileToClipboard, outside, 0x2000);
  AskReporter(kClipboardToFile, outsideOut, 0);

  const std::string in = RuntimeDir() + "/clipboard-in.txt";
  std::ofstream(in) << "From a file\nsecond line\n";
  AskReporter(kFileToClipboard, in, 0x2000);
  std::string text;
  ASSERT_TRUE(PollUntil([&] { return gui::QueryClipboardText(&text) && text == "From a file\nsecond line\n"; }));
  EXPECT_TRUE(PollUntil([&] { return !std::ifstream(in).good(); }));
  EXPECT_EQ(ReadFile(outside), "not for the clipboard");
  EXPECT_FALSE(std::ifstream(outsideOut).good());
  // Text replaced the note.
  EXPECT_FALSE(ClipboardHasNote(hab_));
}

}  // namespace
}  // namespace olm
