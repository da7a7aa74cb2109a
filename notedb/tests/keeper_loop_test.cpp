// The keeper program's life: start-up and its fatal failures, the context
// file, closing the files when idle and reopening them, holds that time
// out, the loop-level requests and shutdown.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/request_ids.h"
#include "notedb/isam/file_header.h"
#include "notedb/tests/keeper_rig.h"
#include "notedb/tests/keeper_test_support.h"
#include "tests/support/polling.h"

namespace notedb::testing {
namespace {

class KeeperLoopTest : public KeeperRig {
 protected:
  static olm::NoteRecord Week(uint32_t from) {
    olm::NoteRecord t;
    olm::InitNoteRecord(&t);
    t.controlNumber = 0;
    t.type = 0;
    t.priority = 0;
    t.granularity = 0;
    t.status = 0;
    t.startTime = from;
    t.endTime = from + 7 * 86400;
    return t;
  }

  // Whether another process could lock the note file now (the keeper holds
  // it exclusively while the database is open).
  bool NoteFileFree() const {
    const int fd = open((DatabaseDir() + "/NOTE.OLM").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
  }

  size_t LogCount(const std::string& text) const {
    const std::string log = KeeperLog();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  std::string ContextFile() const {
    std::ifstream in(DatabaseDir() + "/OLMSERVE.INI", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(KeeperLoopTest, StartsOnAnEmptyDatabaseThroughTheBuilderAndShutsDownCleanly) {
  StartService();
  StartKeeper();
  const std::string log = KeeperLog();
  EXPECT_NE(log.find("Startup!"), std::string::npos);
  EXPECT_NE(log.find("Call to RebuildISAM... spawning OLMBUILD."), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(DatabaseDir() + "/NOTE.OLM"));
  EXPECT_FALSE(NoteFileFree()) << "the keeper holds its files";
  ASSERT_EQ(WaitFor(olm::kKeeperConnect).size(), 1u);
  EXPECT_EQ(StopKeeper(), 0);
  EXPECT_NE(KeeperLog().find("Closing database..."), std::string::npos);
  EXPECT_NE(KeeperLog().find("Shutdown!"), std::string::npos);
  EXPECT_EQ(WaitFor(olm::kKeeperFailed).size(), 1u) << "the keeper's disconnect";
  EXPECT_TRUE(NoteFileFree());
}

TEST_F(KeeperLoopTest, ATerminatedKeeperClosesItsFilesCleanlySoTheNextStartNeedsNoRepair) {
  StartService();
  StartKeeper();
  Schedule(MakeNote(700205, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11)));
  keeper_.Terminate();
  int code = 0;
  ASSERT_EQ(keeper_.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  const size_t repairs = KeeperLogCount("Call to RebuildISAM");
  StartKeeper();
  EXPECT_EQ(KeeperLogCount("Call to RebuildISAM"), repairs) << "the files were closed cleanly at SIGTERM";
  olm::NoteRecord got;
  EXPECT_TRUE(Fetch(700205, &got));
}

TEST_F(KeeperLoopTest, AKilledKeeperLeavesItsChangedFilesMarkedAndTheBuilderRepairsThem) {
  StartService();
  StartKeeper();
  Schedule(MakeNote(700206, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11)));
  KillKeeper();
  const size_t repairs = KeeperLogCount("Call to RebuildISAM");
  StartKeeper();
  EXPECT_EQ(KeeperLogCount("Call to RebuildISAM"), repairs + 1);
  EXPECT_NE(KeeperLog().find("14 ISAM Error Opening File: %d"), std::string::npos);
  olm::NoteRecord got;
  EXPECT_TRUE(Fetch(700206, &got));
}

TEST_F(KeeperLoopTest, AMissingDatabaseDirectoryEndsTheKeeperWithOne) {
  StartService();
  setenv("ZORVELDB", (DatabaseDir() + "/missing").c_str(), 1);
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmkeep", {}, &keeper_), 0);
  int code = 0;
  ASSERT_EQ(keeper_.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  EXPECT_EQ(code, 1);
  EXPECT_NE(KeeperLog().find("FATAL ERROR! Can't change to home directory"), std::string::npos);
}

TEST_F(KeeperLoopTest, ADatabaseThatCannotBeOpenedEndsTheKeeperAndTellsTheService) {
  StartService();
  std::filesystem::remove(ProgramDir() + "/olmbuild");  // nothing can create it
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmkeep", {}, &keeper_), 0);
  int code = 0;
  ASSERT_EQ(keeper_.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  EXPECT_EQ(code, 1);
  EXPECT_NE(KeeperLog().find("FATAL ERROR! Can't open database"), std::string::npos);
  EXPECT_EQ(WaitFor(olm::kKeeperFailed).size(), 1u);
}

TEST_F(KeeperLoopTest, ClosesItsFilesWhenIdleAndReopensThemForTheNextRequest) {
  setenv("ZORVEL_KEEPER_WAITS", "1,2,1", 1);
  StartService();
  StartKeeper();
  ASSERT_TRUE(WaitForLog("Suspending database due to no requests..."));
  EXPECT_TRUE(PollUntil([&] { return NoteFileFree(); }));

  // Requests that need no database leave it closed.
  SendCode(olm::kGetContext);
  SendCode(olm::kLogStatus);
  ASSERT_TRUE(WaitForLog("Server PID:"));
  EXPECT_EQ(LogCount("Unsuspending database..."), 0u);
  EXPECT_TRUE(NoteFileFree());

  Schedule(MakeNote(700200, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11)));
  EXPECT_EQ(LogCount("Unsuspending database..."), 1u);
  olm::NoteRecord got;
  EXPECT_TRUE(Fetch(700200, &got));
  // And closes them again when idle.
  EXPECT_TRUE(PollUntil([&] { return LogCount("Suspending database due to no requests...") >= 2; }));
  EXPECT_TRUE(Fetch(700200, &got));
}

// A database that cannot be opened again after the keeper closed it while
// idle (its note file replaced by a directory, no builder to mend it).
// Before, the keeper ended ("FATAL ERROR! Can't reopen database") and the
// organizer with it. Now it goes on: a read finds nothing, a change is
// refused and said; once the database opens again it serves as before.
TEST_F(KeeperLoopTest, ADatabaseThatCannotBeReopenedRefusesChangesAndTheKeeperGoesOn) {
  setenv("ZORVEL_KEEPER_WAITS", "1,2,1", 1);
  StartService();
  StartKeeper();
  Schedule(MakeNote(700300, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11)));
  const size_t suspended = LogCount("Suspending database due to no requests...");
  ASSERT_TRUE(PollUntil([&] { return LogCount("Suspending database due to no requests...") > suspended; }));
  std::filesystem::remove(ProgramDir() + "/olmbuild");
  const std::string note = DatabaseDir() + "/NOTE.OLM";
  std::filesystem::rename(note, note + ".kept");
  std::filesystem::create_directory(note);

  olm::NoteRecord got;
  EXPECT_FALSE(Fetch(700300, &got));
  Schedule(MakeNote(700301, Day(1998, 3, 3, 10), Day(1998, 3, 3, 11)));
  const std::vector<ServiceElement> told = WaitFor(olm::kChangeNotStored);
  ASSERT_EQ(told.size(), 1u);
  ASSERT_GE(told[0].payload.size(), 480u);
  const std::string text(reinterpret_cast<const char*>(told[0].payload.data()) + 144);
  EXPECT_NE(text.find("A change could not be stored: the database cannot be opened"), std::string::npos) << text;
  EXPECT_NE(text.find(DatabaseDir()), std::string::npos) << text;
  // The note refused comes with it, so that the window names it.
  ASSERT_EQ(told[0].payload.size(), 2 * olm::kNoteRecordSize) << "no note with the message";
  EXPECT_EQ(olm::DecodeNoteRecord(told[0].payload.data() + olm::kNoteRecordSize).controlNumber, 700301u);
  EXPECT_TRUE(KeeperRunning());
  EXPECT_EQ(LogCount("FATAL ERROR!"), 0u);

  std::filesystem::remove(note);
  std::filesystem::rename(note + ".kept", note);
  EXPECT_TRUE(Fetch(700300, &got));
  EXPECT_EQ(got.controlNumber, 700300u);
}

TEST_F(KeeperLoopTest, AHoldThatTimesOutPushesEveryViewOnce) {
  setenv("ZORVEL_KEEPER_WAITS", "1,2,1", 1);
  StartService();
  StartKeeper();
  SendNote(olm::kRegisterMonitor, Week(Day(1998, 3, 1)), {1, 4321, 5, 0, 1});
  ASSERT_EQ(WaitFor(olm::kMonitorNotes).size(), 1u);
  SendCode(olm::kHoldStarted);
  Schedule(MakeNote(700201, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11)));
  const std::vector<ServiceElement> pushes = WaitFor(olm::kMonitorNotes, 2);
  ASSERT_EQ(pushes.size(), 2u) << "pushed when the hold ran out";
  EXPECT_EQ(pushes[1].count, 1);
  // Without the hold the views' longer wait follows, then the files close.
  EXPECT_TRUE(WaitForLog("Suspending database due to no requests..."));
  EXPECT_EQ(ReceivedWith(olm::kMonitorNotes).size(), 2u);
}

TEST_F(KeeperLoopTest, SystemSaveClosesTheFiles) {
  StartService();
  StartKeeper();
  SendCode(olm::kSystemSave);
  ASSERT_TRUE(WaitForLog("Suspending database due to SystemSave..."));
  EXPECT_TRUE(PollUntil([&] { return NoteFileFree(); }));
  Schedule(MakeNote(700202, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11)));
  olm::NoteRecord got;
  EXPECT_TRUE(Fetch(700202, &got));
}

TEST_F(KeeperLoopTest, SetContextWritesTheContextFileAndForcesItOnTheViewsProcesses) {
  StartService();
  StartKeeper();
  SendNote(olm::kRegisterMonitor, Week(Day(1998, 3, 1)), {1, 4321, 5, 0, 17});
  SendNote(olm::kRegisterMonitor, Week(Day(1998, 3, 1)), {1, 4321, 5, 6, 18});
  ASSERT_EQ(WaitFor(olm::kMonitorNotes, 2).size(), 2u);

  olm::ContextRecord context = olm::MakeDefaultContextRecord();
  context.workdayStart = 7 * 3600;
  std::vector<uint8_t> bytes(olm::kContextRecordSize);
  olm::EncodeContextRecord(context, bytes.data());
  Send(olm::kSetContext, bytes);
  ASSERT_TRUE(PollUntil([&] { return ContextFile().size() == olm::kContextRecordSize; }));
  EXPECT_EQ(ContextFile(), std::string(bytes.begin(), bytes.end()));

  const std::vector<ServiceElement> forced = WaitFor(olm::kForceContext);
  ASSERT_EQ(forced.size(), 1u) << "once, for the process's main view";
  EXPECT_EQ(forced[0].returneePid, 4321);
  EXPECT_EQ(forced[0].requestValue, 17u);
  ASSERT_EQ(WaitFor(olm::kMonitorNotes, 4).size(), 4u) << "the workday changed: every view is pushed";

  // The same settings again: written and forced, no push.
  Send(olm::kSetContext, bytes);
  ASSERT_EQ(WaitFor(olm::kForceContext, 2).size(), 2u);
  ASSERT_TRUE(WaitForReturns(4));
  EXPECT_EQ(ReceivedWith(olm::kMonitorNotes).size(), 4u);
}

TEST_F(KeeperLoopTest, AContextOfAnUnknownVersionIsRefusedAndTheFileKept) {
  StartService();
  StartKeeper();
  olm::ContextRecord context = olm::MakeDefaultContextRecord();
  std::vector<uint8_t> good(olm::kContextRecordSize);
  olm::EncodeContextRecord(context, good.data());
  Send(olm::kSetContext, good);
  ASSERT_TRUE(WaitForReturns(1));
  std::vector<uint8_t> bad = good;
  bad[0] = 7;  // version 7
  bad[1] = 0;
  bad[20] = 0x55;
  Send(olm::kSetContext, bad);
  ASSERT_TRUE(WaitForReturns(2));
  EXPECT_EQ(ContextFile(), std::string(good.begin(), good.end()));
  EXPECT_NE(KeeperLog().find("Context version error"), std::string::npos);
}

TEST_F(KeeperLoopTest, UnknownRequestsAreLoggedAndTheirBuffersReturned) {
  StartService();
  StartKeeper();
  Send(99, std::vector<uint8_t>(480, 0));
  ASSERT_TRUE(WaitForReturns(1));
  SendCode(98);
  SendCode(olm::kLogStatus);
  ASSERT_TRUE(WaitForLog("Server PID:"));
  EXPECT_NE(KeeperLog().find("99 Unknown request ID: %d"), std::string::npos);
  EXPECT_NE(KeeperLog().find("98 Unknown request ID: %d"), std::string::npos);
  EXPECT_EQ(ReceivedWith(olm::kReturnBuffer).size(), 1u) << "a bare code has no buffer to return";
}

TEST_F(KeeperLoopTest, ARequestTooShortForItsNoteIsRefusedAndReturned) {
  StartService();
  StartKeeper();
  // Headers and 100 bytes of payload: no note fits.
  const olm::NoteRecord note = MakeNote(700204, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11));
  std::vector<uint8_t> bytes(olm::kNoteRecordSize);
  olm::EncodeNoteRecord(note, bytes.data());
  for (olm::RequestId id : {olm::kScheduleNote, olm::kRegisterMonitor, olm::kChangeNoteRange, olm::kSetContext}) {
    Send(id, bytes, {}, 140);
  }
  ASSERT_TRUE(WaitForReturns(4));
  EXPECT_EQ(LogCount("Request buffer too small"), 4u);
  SendNote(olm::kFetchNote, note);
  ASSERT_EQ(WaitFor(olm::kNoteReply).size(), 1u);
  EXPECT_EQ(ReceivedWith(olm::kNoteReply)[0].count, 0) << "nothing was stored";
  EXPECT_TRUE(ReceivedWith(olm::kMonitorNotes).empty());
}

TEST_F(KeeperLoopTest, ARequestThatNeedsABufferAndCameWithoutOneIsRefused) {
  StartService();
  StartKeeper();
  const olm::RequestId ids[] = {olm::kScheduleNote,  olm::kCloseNote,      olm::kDeferNote,  olm::kResetNote,
                                olm::kKillNote,      olm::kKillNoteRange,  olm::kSetContext, olm::kFetchNote,
                                olm::kChangeNoteRange, olm::kRetrieveNotes, olm::kGetActiveNotes,
                                olm::kRegisterMonitor, olm::kDeRegisterMonitor, olm::kAddItem, olm::kUpdateItem,
                                olm::kDeleteItem,    olm::kReadItem,       olm::kMatchItem,  37,
                                38};
  for (olm::RequestId id : ids) SendCode(id);
  SendCode(olm::kLogStatus);
  ASSERT_TRUE(WaitForLog("Server PID:"));
  EXPECT_EQ(LogCount("Request buffer too small"), std::size(ids));
  EXPECT_TRUE(KeeperRunning());
  EXPECT_TRUE(ReceivedWith(olm::kNoteReply).empty());
  EXPECT_TRUE(ReceivedWith(olm::kItemReply).empty());
  Schedule(MakeNote(700207, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11)));
  olm::NoteRecord got;
  EXPECT_TRUE(Fetch(700207, &got));
}

TEST_F(KeeperLoopTest, RequestsWrittenStraightToTheKeeperAreRefused) {
  StartService();
  StartKeeper();
  const olm::NoteRecord note = MakeNote(700208, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11));
  Schedule(note);
  // A process that is not the service asks for a note and a range of
  // notes in buffers the service never lent: nothing is answered.
  SendDirectly(olm::kFetchNote, note);
  SendDirectly(olm::kRetrieveNotes, Week(Day(1998, 3, 1, 0)));
  SendDirectly(olm::kKillNote, note);
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(700208, &got)) << "the note outlived the direct KillNote";
  EXPECT_EQ(ReceivedWith(olm::kNoteReply).size(), 1u) << "only the request through the service was answered";
  EXPECT_TRUE(ReceivedWith(olm::kMonitorNotes).empty());
  EXPECT_EQ(LogCount("Request not from the service refused"), 3u);
  EXPECT_TRUE(KeeperRunning());
}

TEST_F(KeeperLoopTest, LoggingCanBeStoppedAndStartedAgain) {
  StartService();
  StartKeeper();
  SendCode(olm::kStopLogging);
  ASSERT_TRUE(WaitForLog("Stop logging..."));
  Schedule(MakeNote(700203, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11)));
  EXPECT_EQ(KeeperLog().find("Request received, code: %d", KeeperLog().find("Stop logging...")), std::string::npos);
  // Started again, the log is appended to in the current directory (the
  // database directory).
  SendCode(olm::kStartLogging);
  EXPECT_TRUE(PollUntil([&] {
    std::ifstream in(DatabaseDir() + "/OLMKeep.LOG");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return log.find("Start logging...") != std::string::npos;
  }));
}

TEST_F(KeeperLoopTest, TheNetworkRoleTalksToTheNetworkService) {
  StartService(true);
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmkeep", {"-local", "-net"}, &keeper_), 0);
  std::string log;
  ASSERT_TRUE(PollUntil([&] {
    std::ifstream in(std::string(getenv("ZORVEL_LOGDIR")) + "/NetKeep.LOG");
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return log.find("Waiting for requests...") != std::string::npos;
  }));
  EXPECT_NE(log.find("Running as network keeper..."), std::string::npos);
  keeper_.Terminate();
  int code = 0;
  keeper_.Wait(&code, 10000);
}

TEST_F(KeeperLoopTest, ForceContextForcesTheContextOnEveryProcessWithAMainView) {
  StartService();
  StartKeeper();
  SendNote(olm::kRegisterMonitor, Week(Day(1998, 3, 1)), {1, 4321, 5, 0, 17});
  SendNote(olm::kRegisterMonitor, Week(Day(1998, 3, 1)), {1, 4321, 5, 6, 18});
  SendNote(olm::kRegisterMonitor, Week(Day(1998, 3, 8)), {1, 4400, 5, 0, 19});
  ASSERT_EQ(WaitFor(olm::kMonitorNotes, 3).size(), 3u);
  SendCode(olm::kForceContext);
  const std::vector<ServiceElement> forced = WaitFor(olm::kForceContext, 2);
  ASSERT_EQ(forced.size(), 2u);
  EXPECT_EQ(forced[0].returneePid, 4321);
  EXPECT_EQ(forced[0].returneeRole, 5);
  EXPECT_EQ(forced[0].requestValue, 17u);
  EXPECT_EQ(forced[0].requestParam, 0);
  EXPECT_EQ(forced[1].returneePid, 4400);
  EXPECT_EQ(forced[1].requestValue, 19u);
  SendCode(olm::kIpcTimeoutOk);
  SendCode(olm::kLogStatus);
  ASSERT_TRUE(WaitForLog("Server PID:"));
  EXPECT_NE(KeeperLog().find("Allowing IPC timeout..."), std::string::npos);
  EXPECT_EQ(ReceivedWith(olm::kForceContext).size(), 2u);
  EXPECT_EQ(LogCount("Unsuspending database..."), 0u);
}

// Texts that run to the end of their fields, sent as a program of the
// user's may send them: the note is stored with each such text cut to its
// field less one byte, and the keeper's walk finds it sound. Before, the
// note was stored as sent, fetched, and then found damaged by the walk and
// set aside by the builder: a change answered and then lost.
TEST_F(KeeperLoopTest, ANoteWhoseTextsHaveNoEndIsStoredCutAndNeverRemovedAsDamage) {
  StartService();
  StartKeeper();
  olm::NoteRecord note = MakeNote(700400, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11));
  std::memset(note.what, 'w', sizeof note.what);
  std::memset(note.chimeTone, 't', sizeof note.chimeTone);
  olm::SetFieldText(note.who, "Ends as it should");
  Schedule(note);
  // A range change whose new comment has no end reaches every note of the
  // range the same way.
  olm::NoteRecord templ;
  olm::InitNoteRecord(&templ);
  templ.type = 0;
  templ.priority = 0;
  templ.granularity = 0;
  templ.status = 16;  // no status change
  templ.controlNumber = 0;
  templ.startTime = Day(1998, 3, 1);
  templ.endTime = Day(1998, 4, 1);
  templ.duration = 0;
  olm::NoteRecord change;
  olm::InitNoteRecord(&change);
  std::memset(change.comment, 'c', sizeof change.comment);
  SendNotes(olm::kChangeNoteRange, {templ, change});

  ASSERT_TRUE(WaitForLog("Database walked through: sound.")) << KeeperLog();
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(700400, &got));
  EXPECT_EQ(olm::FieldText(got.what), std::string(sizeof got.what - 1, 'w'));
  EXPECT_EQ(olm::FieldText(got.chimeTone), std::string(sizeof got.chimeTone - 1, 't'));
  EXPECT_EQ(olm::FieldText(got.who), "Ends as it should");
  EXPECT_EQ(olm::FieldText(got.comment), std::string(sizeof got.comment - 1, 'c'));
  EXPECT_TRUE(olm::NoteTextsEndInTheirFields(got));
  EXPECT_EQ(LogCount("is damaged"), 0u) << KeeperLog();
  EXPECT_EQ(LogCount("Damaged database:"), 0u) << KeeperLog();
  EXPECT_EQ(ReceivedWith(olm::kChangeNotStored).size(), 0u);
  // Kept for good: a keeper started afresh serves it as it was stored,
  // and has nothing mended.
  const size_t builderRuns = LogCount("Returning from RebuildISAM.");
  ASSERT_EQ(StopKeeper(), 0);
  StartKeeper();
  ASSERT_TRUE(Fetch(700400, &got));
  EXPECT_EQ(olm::FieldText(got.what), std::string(sizeof got.what - 1, 'w'));
  EXPECT_EQ(LogCount("Returning from RebuildISAM."), builderRuns) << KeeperLog();
  EXPECT_EQ(LogCount("Damaged database:"), 0u) << KeeperLog();
}

// Damage the cheap look at open does not reach (a key flipped in a leaf
// other than the first): the keeper walks its database while no request
// waits, finds it, has the builder mend it at once, and serves every note.
TEST_F(KeeperLoopTest, WalksItsDatabaseWhileIdleAndHasTheBuilderMendWhatItFinds) {
  StartService();
  StartKeeper();
  constexpr uint32_t kFirst = 700300;
  constexpr int kNotes = 400;
  for (int i = 0; i < kNotes; ++i) {
    Schedule(MakeNote(kFirst + i, Day(1998, 3, 2, 10) + i * 3600u, Day(1998, 3, 2, 11) + i * 3600u));
  }
  ASSERT_TRUE(WaitForLog("Database walked through: sound."));
  ASSERT_EQ(StopKeeper(), 0);

  // The last node of the control number index that is a leaf with a left
  // neighbour: a byte of its first key.
  const std::string path = DatabaseDir() + "/NCONTROL.OLM";
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), isam::kFileHeaderSize);
  const size_t node = isam::DecodeFileHeader(reinterpret_cast<const uint8_t*>(bytes.data())).NodeSize;
  ASSERT_GT(node, 0u);
  size_t leaf = 0;
  for (size_t at = node; at + node <= bytes.size(); at += node) {
    const bool isLeaf = bytes[at + 12] != 0;
    const bool hasLeft = bytes.compare(at + 4, 4, std::string(4, '\0')) != 0;
    if (isLeaf && hasLeft) leaf = at;
  }
  ASSERT_NE(leaf, 0u) << "the index has one leaf only";
  bytes[leaf + 14 + 5] = static_cast<char>(bytes[leaf + 14 + 5] ^ 0x5A);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  StartKeeper();
  ASSERT_TRUE(WaitForLog("Damaged database:")) << KeeperLog();
  ASSERT_TRUE(WaitForLog("Returning from RebuildISAM.")) << KeeperLog();
  for (int i = 0; i < kNotes; ++i) {
    olm::NoteRecord got;
    ASSERT_TRUE(Fetch(kFirst + i, &got)) << kFirst + i;
  }
}

}  // namespace
}  // namespace notedb::testing
