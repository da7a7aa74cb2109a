// Control numbers are the identity of notes and memos: a number handed out
// twice silently replaces what the database held under it. With the real
// start and stop tools, service, keeper and builder (olmprobe stands in
// for the reporter) and the test process as a client:
//  - a restart right after a burst of notes and memos numbered by the
//    service (its counters ran ahead of the clock) keeps every one of them
//    under a number of its own;
//  - so does a restart with the wall clock set back an hour, and the
//    numbers the server information hands out lie above every stored one;
//  - a database holding two notes (and a memo and a group) under one
//    number is mended by the builder once: both are kept, the memo a note
//    names and otherwise the earlier under the number, the other under a
//    fresh number, and the next start needs no builder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/server_info.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "platform/system/byte_codec.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::PollUntil;

constexpr int kBurst = 40;
constexpr int kAfterRestart = 5;
constexpr const char* kBuilderRun = "Call to RebuildISAM... spawning OLMBUILD.\n";

class ControlNumbersTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm"});
    Install("olmprobe", "zorvel");
  }

  // Starts the back end and connects the test to it; with `clockShift` the
  // back end's wall clock runs that many seconds off the test's own
  // (libfaketime; waits keep the real monotonic clock).
  void StartBackEnd(int64_t clockShift = 0) {
    if (clockShift == 0) {
      ASSERT_EQ(Run("startolm", {}), 0);
    } else {
      ASSERT_EQ(Run(ShiftedStarter(clockShift), {}), 0);
    }
    ASSERT_EQ(ConnectAsClient(), 0);
  }

  void StopBackEnd() {
    CloseServiceConnection();
    ASSERT_EQ(Run("stopolm", {"-w"}), 0);
  }

  // A script in the program directory that runs startolm with the wall
  // clock `shift` seconds off the test's own. The test's clock may be
  // moved itself (the clock runs of the suite): the shift is taken from
  // the real clock, which the kernel gives past libfaketime.
  std::string ShiftedStarter(int64_t shift) {
    struct timespec real = {};
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &real);
    const int64_t offset = static_cast<int64_t>(::time(nullptr)) - real.tv_sec + shift;
    const std::string name = "startolm-shifted";
    std::ofstream script(ProgramDir() + "/" + name);
    script << "#!/bin/sh\n"
           << "export FAKETIME='" << (offset >= 0 ? "+" : "") << offset << "'\n"
           << "export FAKETIME_DONT_FAKE_MONOTONIC=1\n"
           << "case \"$LD_PRELOAD\" in *faketime*) ;; *) export LD_PRELOAD='/usr/$LIB/faketime/libfaketime.so.1' ;; esac\n"
           << "exec \"$(dirname \"$0\")/startolm\" \"$@\"\n";
    script.close();
    EXPECT_EQ(::chmod((ProgramDir() + "/" + name).c_str(), 0755), 0);
    return name;
  }

  // The service's server information: its next note and item numbers and
  // its start time.
  struct Counters {
    uint32_t note = 0;
    uint32_t item = 0;
    uint32_t startTime = 0;
  };
  Counters AskServerInfo() {
    void* buffer = nullptr;
    size_t length = 0;
    Counters c;
    EXPECT_EQ(RequestServiceBuffer(kServerInfo, &buffer, &length), 0);
    if (buffer == nullptr) return c;
    uint8_t record[kServerInfoRecordSize] = {};
    CopyFromPayload(buffer, 0, record, sizeof record);
    ReturnServiceBuffer(buffer, length);
    c.note = sys::LoadU32(record + kServerInfoNextNoteOffset);
    c.item = sys::LoadU32(record + kServerInfoNextItemOffset);
    c.startTime = sys::LoadU32(record + 36);
    return c;
  }

  // Notes and memos numbered by the service (control number 0), each
  // with a text of its own.
  void SendNumberedByService(const std::string& prefix, int from, int count) {
    for (int i = from; i < from + count; ++i) {
      NoteRecord note = testing::ScheduledTestNote(kNoteAppointment, Now() + 40 * 86400, 1800, "Burst",
                                                   prefix + " note " + std::to_string(i));
      note.controlNumber = 0;
      ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0) << i;
      const std::vector<uint8_t> memo = Memo(0, prefix + " memo " + std::to_string(i));
      ASSERT_EQ(SendItem(kAddItem, memo.data(), memo.size()), 0) << i;
    }
  }

  static std::vector<uint8_t> Memo(uint32_t number, const std::string& text) {
    std::vector<uint8_t> item(kItemFixedPartSize + text.size() + 1, 0);
    InitItemRecord(item.data(), item.size());
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    fixed.itemId = kItemMemoText;
    fixed.controlNumber = number;
    EncodeItemFixedPart(fixed, item.data());
    std::memcpy(item.data() + kItemValueOffset, text.data(), text.size());
    return item;
  }

  // The what text of the stored note `number`; empty when there is none.
  std::string NoteText(uint32_t number) {
    NoteRecord note;
    if (!testing::FetchStoredNote(number, &note)) return "";
    return std::string(FieldText(note.what, sizeof note.what));
  }

  // The text of the stored memo `number`; empty when there is none.
  std::string MemoText(uint32_t number) {
    std::vector<uint8_t> item = Memo(number, "");
    item.resize(kItemPlainMaxLength);
    int found = 0;
    if (RequestItem(kReadItem, &found, item.data(), item.size()) != 0 || found != 1) return "";
    if (sys::LoadU32(item.data() + kItemControlNumberOffset) != number) return "";
    return reinterpret_cast<const char*>(item.data() + kItemValueOffset);
  }

  // Every stored note and memo numbered in [from, to]: text -> numbers.
  struct Stored {
    std::map<std::string, std::vector<uint32_t>> notes;
    std::map<std::string, std::vector<uint32_t>> memos;
    uint32_t highest = 0;
  };
  void Collect(uint32_t from, uint32_t to, Stored* stored) {
    for (uint32_t n = from; n <= to; ++n) {
      if (const std::string text = NoteText(n); !text.empty()) {
        stored->notes[text].push_back(n);
        stored->highest = std::max(stored->highest, n);
      }
      if (const std::string text = MemoText(n); !text.empty()) {
        stored->memos[text].push_back(n);
        stored->highest = std::max(stored->highest, n);
      }
    }
  }

  // Each of the `count` notes and memos of `prefix` from `from` is stored
  // under one number of its own.
  static void ExpectEachOnce(const Stored& stored, const std::string& prefix, int from, int count) {
    for (int i = from; i < from + count; ++i) {
      const std::string note = prefix + " note " + std::to_string(i);
      const std::string memo = prefix + " memo " + std::to_string(i);
      const auto n = stored.notes.find(note);
      const auto m = stored.memos.find(memo);
      EXPECT_TRUE(n != stored.notes.end() && n->second.size() == 1) << note << " lost or stored twice";
      EXPECT_TRUE(m != stored.memos.end() && m->second.size() == 1) << memo << " lost or stored twice";
    }
  }

  // Builder runs of the keeper that runs now (its log begins with its run).
  int BuilderRuns() const { return CountLogEntries(Log("OLMKeep.LOG"), kBuilderRun); }
};

// Forty notes and memos stored within a second or two leave the service's
// counters forty ahead of the clock; a service started at once after a
// stop began its counters at the clock again and gave the next notes and
// memos numbers the database held: they replaced what was stored there.
TEST_F(ControlNumbersTest, ARestartRightAfterABurstKeepsEveryNoteAndMemoUnderANumberOfItsOwn) {
  const uint32_t first = Now();
  StartBackEnd();
  SendNumberedByService("Burst", 1, kBurst);
  StopBackEnd();
  StartBackEnd();
  SendNumberedByService("Burst", kBurst + 1, kAfterRestart);

  Stored stored;
  Collect(first, Now() + 2 * (kBurst + kAfterRestart) + 60, &stored);
  ExpectEachOnce(stored, "Burst", 1, kBurst + kAfterRestart);
}

// The wall clock set back an hour between two runs (a clock corrected at
// boot, a late time sync): the second service's counters begin above
// every number stored, not at its clock.
TEST_F(ControlNumbersTest, TheClockSetBackAnHourBetweenTwoRunsHandsOutNoNumberStoredAlready) {
  const uint32_t first = Now();
  StartBackEnd(3600);
  // The back end really runs an hour ahead, or this proves nothing.
  ASSERT_GE(AskServerInfo().startTime, first + 3600 - 60);
  SendNumberedByService("Ahead", 1, kBurst);
  StopBackEnd();

  StartBackEnd(0);
  const Counters after = AskServerInfo();
  ASSERT_LT(after.startTime, first + 3600 - 60);
  Stored before;
  Collect(first + 3600 - 60, Now() + 3600 + 2 * kBurst + 120, &before);
  ExpectEachOnce(before, "Ahead", 1, kBurst);
  EXPECT_GT(after.note, before.highest);
  EXPECT_GT(after.item, before.highest);

  SendNumberedByService("Ahead", kBurst + 1, kAfterRestart);
  Stored stored;
  Collect(first - 5, Now() + 2 * kAfterRestart + 60, &stored);
  Collect(first + 3600 - 60, Now() + 3600 + 2 * (kBurst + kAfterRestart) + 180, &stored);
  ExpectEachOnce(stored, "Ahead", 1, kBurst + kAfterRestart);
}

// A client that connects right after startolm takes the number of its new
// note, as a window's add does (so that its undo and a memo's link name the
// note), and stores the note: the note is stored under that number. The
// number comes from the service's counter, or, for a process that has no
// server information, from its own clock. Before, a number taken from the
// clock in the second the service started lay below the counter, which
// began one second past the service's start, and the note was stored under
// another number: in about half the starts, a fetch of the client's number
// found nothing. Rounds from an empty database each, taking the number
// each way in turn (ZORVEL_START_ROUNDS, default 4).
TEST_F(ControlNumbersTest, ANoteNumberedRightAtTheStartKeepsTheNumberTheClientTook) {
  int rounds = 4;
  if (const char* wanted = std::getenv("ZORVEL_START_ROUNDS")) rounds = std::max(1, std::atoi(wanted));
  for (int round = 0; round < rounds; ++round) {
    const bool fromService = round % 2 == 0;
    StartBackEnd();
    SetServerPresent(fromService);
    const uint32_t number = NextNoteControlNumber(true, false);
    SetServerPresent(false);
    NoteRecord note = testing::ScheduledTestNote(kNoteAppointment, Now() + 40 * 86400, 1800, "Start",
                                                 "Round " + std::to_string(round));
    note.controlNumber = number;
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0) << round;
    EXPECT_EQ(NoteText(number), "Round " + std::to_string(round))
        << "round " << round << (fromService ? ", from the service" : ", from the clock")
        << ": the note is not stored under the number the client took, " << number << "\n"
        << LogText();
    StopBackEnd();
    ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
    for (const auto& entry : std::filesystem::directory_iterator(Db().path())) std::filesystem::remove_all(entry);
  }
}

// Rewrites, in a closed database file, the control number `from` of the
// record that carries it (a record begins with its version word, then its
// flags, then its control number) to `to`. True when one was found.
bool RenumberRecordInFile(const std::string& path, int16_t version, uint32_t from, uint32_t to) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  uint8_t wanted[4];
  sys::StoreU32(wanted, from);
  uint8_t versionBytes[2];
  sys::StoreU16(versionBytes, static_cast<uint16_t>(version));
  for (size_t at = 4; at + 4 <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, wanted, 4) != 0) continue;
    if (std::memcmp(bytes.data() + at - 4, versionBytes, 2) != 0) continue;
    uint8_t now[4];
    sys::StoreU32(now, to);
    file.clear();
    file.seekp(static_cast<std::streamoff>(at));
    file.write(reinterpret_cast<const char*>(now), 4);
    return static_cast<bool>(file);
  }
  return false;
}

// Two notes under one number, and a memo a note names under the number of
// a group item stored before it (left by older write orders that a
// stopped keeper could leave behind): before, the builder kept both at
// every start, one of them out of reach by its number, and the keeper
// needed the builder again at the next start; then it kept the record
// stored first under the number, whatever named it, and the note showed
// the group as its memo. Now the first open mends it once: the earlier
// note and the named memo keep the number, the others take fresh ones,
// and nothing is lost.
TEST_F(ControlNumbersTest, TwoRecordsUnderOneNumberAreMendedOnceAndBothKept) {
  StartBackEnd();
  const uint32_t shared = Now() + 1000000;
  const uint32_t other = shared + 1000;
  // Numbered in the order they are stored: a number below the service's
  // counter would be replaced by a fresh one.
  const uint32_t group = shared + 1500;
  const uint32_t memo = shared + 2000;
  NoteRecord earlier = testing::ScheduledTestNote(kNoteAppointment, Now() + 40 * 86400, 1800, "Twice", "Earlier note");
  earlier.controlNumber = shared;
  earlier.memoNumber = memo;
  NoteRecord later = testing::ScheduledTestNote(kNoteAppointment, Now() + 41 * 86400, 1800, "Twice", "Later note");
  later.controlNumber = other;
  std::vector<uint8_t> groupItem = Memo(group, "A group");
  sys::StoreU16(groupItem.data() + kItemItemIdOffset, static_cast<uint16_t>(kItemGroup));
  ASSERT_EQ(SendItem(kAddItem, groupItem.data(), groupItem.size()), 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &earlier), 0);
  const std::vector<uint8_t> noteMemo = Memo(memo, "The note's memo");
  ASSERT_EQ(SendItem(kAddItem, noteMemo.data(), noteMemo.size()), 0);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &later), 0);
  ASSERT_EQ(NoteText(shared), "Earlier note");
  ASSERT_EQ(NoteText(other), "Later note");
  ASSERT_EQ(MemoText(memo), "The note's memo");
  ASSERT_EQ(MemoText(group), "A group");
  StopBackEnd();
  ASSERT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMKEEP"); }));

  // The later note takes the earlier one's number, the group the memo's;
  // without their control indexes the next open goes to the builder.
  ASSERT_TRUE(RenumberRecordInFile(Db() / "NOTE.OLM", kNoteRecordVersion, other, shared));
  ASSERT_TRUE(RenumberRecordInFile(Db() / "ITEM.OLM", kItemRecordVersion, group, memo));
  ASSERT_EQ(::unlink((Db() / "NCONTROL.OLM").c_str()), 0);
  ASSERT_EQ(::unlink((Db() / "ICONTROL.OLM").c_str()), 0);

  // The keeper's log is its run's own.
  StartBackEnd();
  EXPECT_EQ(BuilderRuns(), 1);
  Stored stored;
  Collect(shared - 2, memo + 10, &stored);
  EXPECT_EQ(NoteText(shared), "Earlier note");
  EXPECT_EQ(MemoText(memo), "The note's memo") << "the note's memo is not the one under its number";
  ASSERT_EQ(stored.notes["Later note"].size(), 1u);
  ASSERT_EQ(stored.memos["A group"].size(), 1u);
  const uint32_t laterNote = stored.notes["Later note"].front();
  const uint32_t movedGroup = stored.memos["A group"].front();
  EXPECT_GT(laterNote, shared);
  EXPECT_NE(laterNote, other);
  EXPECT_GT(movedGroup, memo);
  EXPECT_NE(movedGroup, group);
  StopBackEnd();
  ASSERT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMKEEP"); }));

  StartBackEnd();
  EXPECT_EQ(NoteText(shared), "Earlier note");
  EXPECT_EQ(NoteText(laterNote), "Later note");
  EXPECT_EQ(MemoText(memo), "The note's memo");
  EXPECT_EQ(MemoText(movedGroup), "A group");
  EXPECT_EQ(BuilderRuns(), 0) << "the second open ran the builder again";
}

}  // namespace
}  // namespace olm
