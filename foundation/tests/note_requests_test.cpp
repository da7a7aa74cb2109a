/*
 * Exercises note, item, server information and buffer requests against a separate probe process
 * that plays the service and answers by a script. A test makes a call, checks what came back in
 * this process, and then searches the probe's record file for what was really sent. The record
 * also shows which buffers were given back, so leaks count as failures, and the log is read where
 * a reply is faulty. The probe must be connected before this process opens its own connection, and
 * records of messages without an answer have to be polled for.
 */
#include "foundation/note_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/server_info.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/tests/probe_rig.h"
#include "foundation/transport.h"
#include "platform/system/byte_codec.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace olm {
namespace {

using testing::PollUntil;

// The trailing space ends the number, so a search for id 2 does not also find 21.
std::string Id(int id) { return "element id=" + std::to_string(id) + " "; }

// The script of the probe that stands in for the service: which request
// ids it answers, and how. Ids the stand-in serves itself (buffers, server
// information, connect codes) are not scripted.
constexpr char kServiceScript[] =
    "21 reply 24 what Found\n"
    "22 reply 24 count 0\n"
    "23 reply 24 count 3 what Many\n"
    "27 reply 24 bogus-count 5\n"
    "35 reply 42 item 600\n"
    "36 reply 42 item 100\n"
    "37 reply 42 item 480 claim 100000\n"
    "39 reply 77\n"
    "43 reply 24 what Stale\n";

class RequestTest : public testing::ProbeRig {
 protected:
  // The order matters: the script must be complete on disk before the probe is started with its
  // path, and the probe must report its connection before this process opens one.
  void SetUp() override {
    ProbeRig::SetUp();
    script_path_ = ProgramDir() + "/service.script";
    std::ofstream(script_path_) << kServiceScript;
    InstallProbe("olmprobe");
    StartProbe("olmprobe", {"--role", "1", "--stand-in", "--script", script_path_});
    ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
    ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
    own_ = GetServiceConnection().own_pid;
    SetResponseWait(10);
    // Taken last, so that views opened while connecting belong to the baseline that TearDown
    // compares with.
    views_ = sys::SharedBufferViewCount();
  }

  void TearDown() override {
    // No call leaves a view of a buffer behind in this process.
    EXPECT_EQ(sys::SharedBufferViewCount(), views_);
    ProbeRig::TearDown();
  }

  // Limits a record search to messages sent by this process.
  std::string From() const { return "from=" + std::to_string(own_) + " "; }

  // Buffers this process gave back to the service so far.
  size_t Returned() const { return RecordLines("olmprobe.1.", {Id(kReturnBuffer), From()}).size(); }

  // Polls because the probe records a return in its own time. n is the total since the test began,
  // not the number added by the last call.
  bool WaitForReturned(size_t n) {
    return PollUntil([&] { return Returned() == n; });
  }

  std::string script_path_;
  int own_ = 0;
  size_t views_ = 0;
};

TEST_F(RequestTest, RequestNoteCopiesTheReplyOverTheNoteAndGivesTheBufferBack) {
  NoteRecord note;
  InitNoteRecord(&note);
  SetFieldText(note.what, "Asked");
  note.controlNumber = 4711;
  // Neither 0 nor 1, so the check below proves that the call stored a result.
  int found = -1;
  ASSERT_EQ(RequestNote(kFetchNote, &found, &note), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(FieldText(note.what), "Found");
  EXPECT_EQ(note.controlNumber, 4711u);  // the answer came in the request's own buffer
  EXPECT_TRUE(WaitForReturned(1));
  // The request travelled in a one-note buffer stamped with the sender.
  std::vector<std::string> sent = RecordLines("olmprobe.1.", {Id(kFetchNote), From()});
  ASSERT_EQ(sent.size(), 1u);
  // 520 bytes are the 40-byte header and one note of 480.
  EXPECT_NE(sent[0].find("len=520 "), std::string::npos);
  EXPECT_NE(sent[0].find("senderPid=" + std::to_string(own_) + " senderRole=5 "), std::string::npos);
  EXPECT_NE(sent[0].find("version=84 "), std::string::npos);

  // A reply without notes leaves the note as it was.
  SetFieldText(note.what, "Kept");
  ASSERT_EQ(RequestNote(22, &found, &note), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(FieldText(note.what), "Kept");
  // A reply that holds no notes still came in a buffer, and that one has to go back as well.
  EXPECT_TRUE(WaitForReturned(2));
}

// On success the reply buffer belongs to the caller, who reads notes out of it by index and then
// returns it with the length received.
TEST_F(RequestTest, RequestNotesHandsOverTheReplyBuffer) {
  NoteRecord note;
  InitNoteRecord(&note);
  int count = 0;
  void* buffer = nullptr;
  size_t length = 0;
  ASSERT_EQ(RequestNotes(kRetrieveNotes, &count, &note, &buffer, &length), 0);
  ASSERT_EQ(count, 3);
  ASSERT_NE(buffer, nullptr);
  EXPECT_GE(length, 40u + 3 * 480);
  for (int i = 0; i < count; ++i) {
    NoteRecord n;
    ASSERT_EQ(ReadNoteFromBuffer(buffer, i, &n), 0);
    // The numbers 1, 2 and 3 show that each index reaches its own record and not the first one
    // again.
    EXPECT_EQ(n.controlNumber, static_cast<uint32_t>(i + 1));
    EXPECT_EQ(FieldText(n.what), "Many");
  }
  NoteRecord beyond;
  // With three notes the last index is 2, so 3 must be refused.
  EXPECT_EQ(ReadNoteFromBuffer(buffer, 3, &beyond), -1);
  EXPECT_EQ(ReturnServiceBuffer(buffer, length), 0);
  EXPECT_TRUE(WaitForReturned(1));
}

TEST_F(RequestTest, ACountBeyondTheBufferIsCutToWhatTheBufferHolds) {
  NoteRecord note;
  InitNoteRecord(&note);
  int count = 0;
  void* buffer = nullptr;
  size_t length = 0;
  ASSERT_EQ(RequestNotes(27, &count, &note, &buffer, &length), 0);
  EXPECT_EQ(count, 1);  // the reply claims 5 in a one-note buffer
  ReturnServiceBuffer(buffer, length);
  // The leading 5 is the count the reply claimed, not the 1 it was cut to.
  EXPECT_NE(LogText().find("5 Reply count beyond buffer: %d"), std::string::npos);

  int found = 0;
  // The single-note call meets the same reply and must settle for the one note that is there.
  ASSERT_EQ(RequestNote(27, &found, &note), 0);
  EXPECT_EQ(found, 1);
}

TEST_F(RequestTest, AReplyWithAnUnexpectedIdIsLoggedAndItsBufferGivenBack) {
  NoteRecord note;
  InitNoteRecord(&note);
  int found = -1;
  EXPECT_EQ(RequestNote(39, &found, &note), -1);
  // The failure also resets the result from -1 to 0, so a caller never sees an old value.
  EXPECT_EQ(found, 0);
  EXPECT_NE(LogText().find("77 Unexpected reply ID: %d"), std::string::npos);
  EXPECT_TRUE(WaitForReturned(1));  // not leaked
}

TEST_F(RequestTest, AStaleReplyIsPurgedBeforeTheNextRequest) {
  // Ask for an answer and do not wait for it.
  ASSERT_EQ(SendCodeToService(43), 0);
  // The next request may start only when the reply already lies in the queue; otherwise it could
  // arrive after the purge and the test would depend on timing.
  ASSERT_TRUE(PollUntil([&] {
    uint32_t waiting = 0;
    sys::QueryQueue(GetServiceConnection().response_queue.handle, &waiting);
    return waiting == 1;
  }));
  NoteRecord note;
  InitNoteRecord(&note);
  int found = 0;
  ASSERT_EQ(RequestNote(kFetchNote, &found, &note), 0);
  EXPECT_EQ(FieldText(note.what), "Found");  // not the stale "Stale"
  EXPECT_NE(LogText().find("24 Response queue message purged: ID: %d"), std::string::npos);
  // Two returns: the buffer of the purged reply and the one that brought the real answer.
  EXPECT_TRUE(WaitForReturned(2));
}

TEST_F(RequestTest, SendNotesUsesABufferOfTheRightSizeAndWaitsForNothing) {
  NoteRecord notes[3];
  for (int i = 0; i < 3; ++i) {
    InitNoteRecord(&notes[i]);
    notes[i].controlNumber = 100 + i;
  }
  ASSERT_EQ(SendNotes(kScheduleNote, 3, notes), 0);
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {Id(kScheduleNote), From(), "count=3 "}));
  // The notes buffer was asked for with a one-note buffer counting 3.
  EXPECT_FALSE(RecordLines("olmprobe.1.", {Id(kGetNoteBuffer), From(), "count=3 "}).empty());
  std::string line = RecordLines("olmprobe.1.", {Id(kScheduleNote)}).at(0);
  uint8_t first[4];
  sys::StoreU32(first, 100);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", first[0], first[1], first[2], first[3]);
  // Skips the 8 characters of "payload=" and then 8 hex digits, which are the 4 bytes before
  // controlNumber.
  EXPECT_EQ(line.substr(line.find("payload=") + 8 + 8, 8), hex);  // controlNumber at offset 4

  // With a count of 0 a one-note buffer is still sent: here it counts 1 note, while the call below
  // without a note pointer counts 0.
  ASSERT_EQ(SendNotes(kKillNote, 0, notes), 0);
  EXPECT_TRUE(WaitForRecord("olmprobe.1.", {Id(kKillNote), "len=520 ", "count=1 "}));
  ASSERT_EQ(SendNotes(kResetNote, 0, nullptr), 0);
  EXPECT_TRUE(WaitForRecord("olmprobe.1.", {Id(kResetNote), "len=520 ", "count=0 ", "payload=5a00"}));
}

TEST_F(RequestTest, ItemsUpToOneRecordTravelInOneNoteBuffersAndLongerOnesInTheirOwn) {
  // Stored length 480: text of 459 characters and its zero byte.
  std::vector<uint8_t> item(480, 'i');
  InitItemRecord(item.data(), item.size());
  // The value starts at offset 20, so 459 characters fill bytes 20 to 478 and the zero byte takes
  // 479.
  std::memset(item.data() + kItemValueOffset, 'i', 459);
  item[479] = 0;
  ASSERT_EQ(ItemLength(item.data(), item.size()), 480u);
  ASSERT_EQ(SendItemSized(kAddItem, item.data(), item.size()), 0);
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {Id(kAddItem), From(), "len=520 ", "count=1 "}));
  EXPECT_TRUE(RecordLines("olmprobe.1.", {Id(kLargeBuffer)}).empty());

  // Stored length 481 asks for a LargeBuffer of 461 bytes.
  std::vector<uint8_t> longer(481, 'j');
  InitItemRecord(longer.data(), longer.size());
  std::memset(longer.data() + kItemValueOffset, 'j', 460);
  longer[480] = 0;
  ASSERT_EQ(SendItemSized(kUpdateItem, longer.data(), longer.size()), 0);
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {Id(kUpdateItem), From(), "count=1 "}));
  // The size asked for covers the value alone: 481 less the 20 bytes before it gives 461.
  EXPECT_FALSE(RecordLines("olmprobe.1.", {Id(kLargeBuffer), "count=461 "}).empty());
  EXPECT_TRUE(RecordLines("olmprobe.1.", {Id(kUpdateItem), "len=520 "}).empty());
}

// The probe answers the first request with an item of 100 bytes, which fits the caller's 480, and
// the second with one of 600, which does not. Only the second fills the vector.
TEST_F(RequestTest, RequestItemCopiesShortItemsAndHandsLongOnesWhole) {
  uint8_t item[480];
  InitItemRecord(item, sizeof item);
  int found = 0;
  std::vector<uint8_t> whole;
  ASSERT_EQ(RequestItemExtended(kMatchItem, &found, item, sizeof item, &whole), 0);
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(whole.empty());
  EXPECT_EQ(ItemLength(item, sizeof item), 100u);

  ASSERT_EQ(RequestItemExtended(kReadItem, &found, item, sizeof item, &whole), 0);
  EXPECT_EQ(found, 1);
  ASSERT_EQ(whole.size(), 600u);
  EXPECT_EQ(ItemLength(whole.data(), whole.size()), 600u);
  EXPECT_EQ(item[479], 0);  // the 480-byte copy stays terminated
  // The byte before the terminator is still item text, so the copy was cut at the last possible
  // place.
  EXPECT_EQ(item[478], 'm');

  // Without a place for the whole item only the first 480 bytes come.
  ASSERT_EQ(RequestItem(kReadItem, &found, item, sizeof item), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(item[479], 0);
  EXPECT_TRUE(WaitForReturned(3));  // every reply
}

TEST_F(RequestTest, AReplyItemClaimingMoreThanItsBufferIsRefused) {
  uint8_t item[480];
  InitItemRecord(item, sizeof item);
  // A known filling, so that a partial copy from the refused reply would show.
  std::memset(item + kItemValueOffset, 'k', 10);
  int found = -1;
  std::vector<uint8_t> whole;
  EXPECT_EQ(RequestItemExtended(37, &found, item, sizeof item, &whole), -1);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(whole.empty());
  EXPECT_EQ(item[kItemValueOffset], 'k');  // the caller's item is untouched
  EXPECT_NE(LogText().find("100044 Reply item beyond buffer: %d"), std::string::npos);
  EXPECT_TRUE(WaitForReturned(1));
}

TEST_F(RequestTest, GetServerInfoAsksNothingUntilAServiceIsKnown) {
  uint8_t record[kServerInfoRecordSize];
  // Filled with junk so that the 0 read below must have been written by the call.
  std::memset(record, 0xAB, sizeof record);
  SetServerPresent(false);
  EXPECT_EQ(GetServerInfoBlock(record), 0);
  EXPECT_EQ(sys::LoadU16(record), 0);
  EXPECT_TRUE(RecordLines("olmprobe.1.", {Id(kServerInfo)}).empty());

  SetServerPresent(true);
  EXPECT_EQ(GetServerInfoBlock(record), 0);
  EXPECT_EQ(sys::LoadU16(record), 1);
  EXPECT_EQ(sys::LoadU32(record + kServerInfoNextNoteOffset), 1000u);
  // A server counter is taken as it is, even below the clock.
  EXPECT_EQ(NextNoteControlNumber(true, false), 1001u);
  EXPECT_EQ(NextItemControlNumber(true, true), 5002u);
  SetServerPresent(false);
  const uint32_t a = NextNoteControlNumber(true, false);
  const uint32_t b = NextNoteControlNumber(false, false);
  // Without a service the numbers are made locally, yet must stay above 1001, the last one handed
  // out.
  EXPECT_GT(a, 1001u);
  EXPECT_GT(b, a);  // within one second: still different and increasing
  // One buffer for the information block and one for each of the two numbers taken while the
  // service was present; the local numbers use none.
  EXPECT_TRUE(WaitForReturned(3));
}

TEST_F(RequestTest, BufferRequestsCarryTheWantedSize) {
  void* buffer = nullptr;
  size_t length = 0;
  ASSERT_EQ(RequestServiceBufferOfSize(kGetNoteBuffer, 40000, &buffer, &length), 0);
  // 40000 does not go into the count, which is sent as 32000, and largeSize carries the true
  // figure. A small request such as 5 leaves largeSize at 0.
  EXPECT_FALSE(RecordLines("olmprobe.1.", {Id(kGetNoteBuffer), "count=32000 ", "largeSize=40000 "}).empty());
  // The stand-in answers with the largest buffer a service makes.
  EXPECT_EQ(length, kLargestServiceBufferSize);
  ReturnServiceBuffer(buffer, length);
  ASSERT_EQ(RequestServiceBufferOfSize(kGetNoteBuffer, 5, &buffer, &length), 0);
  EXPECT_FALSE(RecordLines("olmprobe.1.", {Id(kGetNoteBuffer), "count=5 ", "largeSize=0 "}).empty());
  ReturnServiceBuffer(buffer, length);
  ASSERT_EQ(RequestServiceBuffer(kGetTwoNoteBuffer, &buffer, &length), 0);  // answered as 9
  EXPECT_EQ(length, 40u + 2 * 480);
  ReturnServiceBuffer(buffer, length);
}

TEST_F(RequestTest, SeveralBuffersAskedTogetherEachCarryTheirSize) {
  const uint32_t wanted[3] = {50, 7, 40000};
  void* buffers[3] = {};
  size_t lengths[3] = {};
  ASSERT_EQ(RequestServiceBuffersOfSize(kGetNoteBuffer, wanted, 3, buffers, lengths), 0);
  EXPECT_GE(lengths[0], 40u + 50u * 480);
  EXPECT_GE(lengths[1], 40u + 7u * 480);
  // 7 notes need 3400 bytes and 50 need 24040, so this upper bound catches answers stored in the
  // wrong order.
  EXPECT_LT(lengths[1], 40u + 50u * 480);
  // The stand-in answers with the largest buffer a service makes.
  EXPECT_EQ(lengths[2], kLargestServiceBufferSize);
  EXPECT_FALSE(RecordLines("olmprobe.1.", {Id(kGetNoteBuffer), "count=7 ", "largeSize=0 "}).empty());
  EXPECT_FALSE(RecordLines("olmprobe.1.", {Id(kGetNoteBuffer), "count=32000 ", "largeSize=40000 "}).empty());
  for (int i = 0; i < 3; ++i) ReturnServiceBuffer(buffers[i], lengths[i]);
}

}  // namespace
}  // namespace olm
