// A change the keeper cannot store reaches the person: with the real
// service, keeper and builder (olmprobe as the reporter, recording what it
// gets) and the test process as the client that sends the changes. The
// disk is "full" for the keeper alone: its files may grow no further
// (RLIMIT_FSIZE, set on the running keeper), which fails its writes as a
// full disk does, with no mount and nothing else of the machine touched.
#include <gtest/gtest.h>
#include <errno.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "platform/system/file.h"
#include "platform/system/queue.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

class StoreFailureTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm"});
    Install("olmprobe", "zorvel");
  }

  NoteRecord Quiet() {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = Now() + 1000000 + serial_++;
    n.type = kNoteAppointment;
    n.startTime = Now() + 30 * 86400;
    n.endTime = n.startTime + 1800;
    n.duration = 1800;
    n.granularity = 4;
    n.postType = kPostNever;
    SetFieldText(n.what, "Full disk");
    return n;
  }

  int Found(uint32_t number) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = number;
    int found = 0;
    EXPECT_EQ(RequestNote(kFetchNote, &found, &n), 0);
    return found;
  }

  // The messages that reached the test's own request queue so far: their
  // texts, and the control numbers of the notes they name (0: none).
  std::vector<std::string> MessagesToUs() {
    for (;;) {
      sys::QueueElement e;
      if (sys::ReadQueue(GetServiceConnection().request_queue.handle, &e, 0) != 0) break;
      if ((e.requestId & 0xFF) != kReporterMessage || e.buffer == nullptr) continue;
      char text[336] = {};
      CopyFromPayload(e.buffer, 144, text, sizeof text - 1);
      texts_.push_back(text);
      uint8_t note[kNoteRecordSize] = {};
      named_.push_back(CopyFromPayload(e.buffer, kNoteRecordSize, note, sizeof note) == 0
                           ? DecodeNoteRecord(note).controlNumber
                           : 0);
      ReturnServiceBuffer(e.buffer, e.bufferSize);
    }
    return texts_;
  }

  std::vector<std::string> texts_;
  std::vector<uint32_t> named_;

  uint32_t serial_ = 0;
};

// Before, 248 of 300 notes were answered 0 and dropped; only the keeper's
// log said "ISAM disk write/full error during add". Later only the first
// refused change of ten minutes was told: a second note, typed after the
// first box was answered, was lost without a word.
TEST_F(StoreFailureTest, EachChangeThatCannotBeStoredIsSaidToItsSenderNamingTheNote) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord before = Quiet();
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &before), 0);
  ASSERT_EQ(Found(before.controlNumber), 1);

  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  ASSERT_GT(keeper, 0);
  const uint64_t noteFile = std::filesystem::file_size(std::string(Db() / "NOTE.OLM"));
  ASSERT_GT(noteFile, 0u);
  // The soft limit only, so that it can be raised again.
  struct rlimit was;
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, nullptr, &was), 0);
  struct rlimit full = {static_cast<rlim_t>(noteFile), was.rlim_max};
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, &full, nullptr), 0);

  std::vector<NoteRecord> refused;
  for (int i = 0; i < 20; ++i) {
    refused.push_back(Quiet());
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &refused.back()), 0);
    // Read as a window reads them, as they come.
    MessagesToUs();
  }
  // Answered after every change before it: all have been tried.
  EXPECT_EQ(Found(refused.back().controlNumber), 0);
  // Reads are served all along, by the same keeper.
  EXPECT_EQ(Found(before.controlNumber), 1);
  EXPECT_EQ(QueueOwnerRealPid("\\QUEUES\\OLMKEEP"), keeper);

  // Each refused change is told to this client that sent it, naming the
  // cause, the database directory and its note: the person who types a
  // second note after the first was refused hears of that one as well.
  // The reporter shows no second box of the same.
  ASSERT_TRUE(PollUntil([&] { return MessagesToUs().size() >= refused.size(); }))
      << MessagesToUs().size() << " of " << refused.size() << " told\n" << LogText();
  const std::vector<std::string> told = MessagesToUs();
  ASSERT_EQ(told.size(), refused.size());
  std::vector<uint32_t> sent;
  for (const NoteRecord& n : refused) sent.push_back(n.controlNumber);
  std::vector<uint32_t> named = named_;
  std::sort(sent.begin(), sent.end());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, sent);
  for (const std::string& text : told) {
    EXPECT_NE(text.find("A change could not be stored: the disk is full or cannot be written"), std::string::npos)
        << text;
    EXPECT_NE(text.find(Db().path()), std::string::npos) << text;
  }
  EXPECT_TRUE(ProbeElements("zorvel", kReporterMessage).empty());

  // Room again: the next change is stored.
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, &was, nullptr), 0) << errno;
  const NoteRecord after = Quiet();
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &after), 0);
  EXPECT_EQ(Found(after.controlNumber), 1);
}

// A change refused for a full disk changed nothing: the organizer stopped
// afterwards leaves the note file clean, and the next start opens the
// database without a repair. Before, the mark of a change in progress
// stayed on NOTE.OLM, and the next start said the database had been
// damaged and repaired (with nothing lost).
TEST_F(StoreFailureTest, ARefusedChangeLeavesNoMarkForTheNextStart) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord before = Quiet();
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &before), 0);
  ASSERT_EQ(Found(before.controlNumber), 1);

  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  ASSERT_GT(keeper, 0);
  const std::string noteFile = Db() / "NOTE.OLM";
  struct rlimit was;
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, nullptr, &was), 0);
  struct rlimit full = {static_cast<rlim_t>(std::filesystem::file_size(noteFile)), was.rlim_max};
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, &full, nullptr), 0);
  // The room the file has claimed ahead may take one more note; not two.
  std::vector<NoteRecord> sent;
  for (int i = 0; i < 2; ++i) {
    sent.push_back(Quiet());
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &sent.back()), 0);
  }
  EXPECT_EQ(Found(sent.back().controlNumber), 0);
  // Each refused note is told; the last one surely was refused.
  ASSERT_TRUE(PollUntil([&] {
    MessagesToUs();
    return std::find(named_.begin(), named_.end(), sent.back().controlNumber) != named_.end();
  }));
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, &was, nullptr), 0) << errno;

  CloseServiceConnection();
  ASSERT_EQ(Run("stopolm", {"-w"}), 0);
  ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  // The header's UpdateFlag (byte 16): clean.
  std::ifstream in(noteFile, std::ios::binary);
  char header[64] = {};
  ASSERT_TRUE(in.read(header, sizeof header));
  EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(header[16])), 0);

  const Ran started = RunCapturing("startolm", {});
  EXPECT_EQ(started.exitCode, 0);
  EXPECT_EQ(started.out.find("repaired"), std::string::npos) << started.out;
  EXPECT_EQ(started.out.find("damaged"), std::string::npos) << started.out;
  ASSERT_EQ(ConnectAsClient(), 0);
  EXPECT_EQ(Found(before.controlNumber), 1);
  EXPECT_EQ(Found(sent.back().controlNumber), 0);
}

// A window that reads nothing for a while (busy, stopped, swapped out)
// while more of its changes are refused than its share has room to push
// (15 of the pool's 100 buffers): it still gets the answers it waits for,
// and once it reads it is told of each refused change, in order, naming
// its note; the reporter shows no box of them. Before, what did not fit
// went to the reporter, which told the first and dropped the rest without
// a word (16 of 40 told).
TEST_F(StoreFailureTest, AWindowThatReadsNothingForAWhileIsToldOfEachRefusedChangeOnceItReads) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord before = Quiet();
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &before), 0);
  // Its request done whole before the disk is full.
  ASSERT_EQ(Found(before.controlNumber), 1);
  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  ASSERT_GT(keeper, 0);
  struct rlimit was;
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, nullptr, &was), 0);
  struct rlimit full = {1, was.rlim_max};
  ASSERT_EQ(prlimit(keeper, RLIMIT_FSIZE, &full, nullptr), 0);

  // Refused, none of their messages read.
  std::vector<NoteRecord> refused;
  for (int i = 0; i < 40; ++i) {
    refused.push_back(Quiet());
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &refused.back()), 0);
  }
  // Still answered: the messages leave room for the answers.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Found(before.controlNumber), 1) << LogText();
  EXPECT_EQ(Found(refused.back().controlNumber), 0);

  // It reads: told of each, in the order it sent them.
  ASSERT_TRUE(PollUntil([&] { return MessagesToUs().size() >= refused.size(); }))
      << MessagesToUs().size() << " of " << refused.size() << " told\n" << LogText();
  EXPECT_EQ(MessagesToUs().size(), refused.size());
  std::vector<uint32_t> sent;
  for (const NoteRecord& n : refused) sent.push_back(n.controlNumber);
  EXPECT_EQ(named_, sent);
  EXPECT_TRUE(ProbeElements("zorvel", kReporterMessage).empty());
}

}  // namespace
}  // namespace olm
