// The exchange between the service and its keeper, with the real service,
// keeper, builder and start tool (olmprobe stands in for the reporter) and
// the test process as a client: a reply reaches the request it answers and
// no other; a change the service accepted reaches a keeper whatever
// happens to the keeper meanwhile (stopped, killed, killed again).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/log_repeats.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::PollUntil;

class KeeperExchangeTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm"});
    Install("olmprobe", "zorvel");
  }

  void TearDown() override {
    // A keeper left stopped would hold the clean-up's ShutServer.
    if (stoppedKeeper_ > 0) ::kill(stoppedKeeper_, SIGCONT);
    // A keeper held at its start holds no id the clean-up could find.
    if (const int held = HeldKeeperStart(); held > 0 && !sys::PathExists(keeperGo_)) ::kill(held, SIGKILL);
    BackEndRig::TearDown();
  }

  // The keeper as the service starts it again: once `keeperHold_` exists,
  // a keeper being started writes its pid to `keeperHeld_` and waits, as
  // one slow to start, until `keeperGo_` exists; then it runs as the real
  // one.
  void HoldKeeperStartsOnDemand() {
    Install("olmkeep", "olmkeep.real");
    keeperHold_ = Records().path() + "/keeper.hold";
    keeperHeld_ = Records().path() + "/keeper.held";
    keeperGo_ = Records().path() + "/keeper.go";
    const std::string script = ProgramDir() + "/olmkeep";
    std::ofstream(script) << "#!/bin/bash\n"
                          << "if [ -e '" << keeperHold_ << "' ]; then\n"
                          << "  echo $$ > '" << keeperHeld_ << ".tmp' && mv '" << keeperHeld_ << ".tmp' '" << keeperHeld_
                          << "'\n"
                          << "  while [ ! -e '" << keeperGo_ << "' ]; do sleep 0.05; done\n"
                          << "fi\n"
                          << "exec -a \"$0\" \"$(dirname \"$0\")/olmkeep.real\" \"$@\"\n";
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  }

  // The pid of a keeper held at its start (0: none).
  int HeldKeeperStart() const {
    if (keeperHeld_.empty()) return 0;
    std::ifstream in(keeperHeld_);
    int pid = 0;
    in >> pid;
    return pid;
  }

  // A note numbered above the service's counter, so that it keeps its
  // number, never posted.
  NoteRecord Quiet(const char* what) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = Now() + 1000000 + serial_++;
    n.type = kNoteAppointment;
    n.startTime = Now() + 30 * 86400;
    n.endTime = n.startTime + 1800;
    n.duration = 1800;
    n.granularity = 4;
    n.postType = kPostNever;
    SetFieldText(n.what, what);
    return n;
  }

  // FetchNote for `number`: the result, *found and the note it gave.
  int Fetch(uint32_t number, int* found, NoteRecord* note) {
    InitNoteRecord(note);
    note->controlNumber = number;
    return RequestNote(kFetchNote, found, note);
  }

  int Keeper() { return QueueOwnerRealPid("\\QUEUES\\OLMKEEP"); }

  void StopKeeper() {
    stoppedKeeper_ = Keeper();
    ASSERT_GT(stoppedKeeper_, 0);
    ASSERT_EQ(::kill(stoppedKeeper_, SIGSTOP), 0);
  }

  void ContinueKeeper() {
    ASSERT_EQ(::kill(stoppedKeeper_, SIGCONT), 0);
    stoppedKeeper_ = 0;
  }

  // Elements waiting on the test's own response queue.
  uint32_t WaitingReplies() {
    uint32_t count = 0;
    EXPECT_EQ(sys::QueryQueue(GetServiceConnection().response_queue.handle, &count), 0);
    return count;
  }

  // A memo item of `number` holding `text`.
  static std::vector<uint8_t> MemoItem(uint32_t number, const std::string& text) {
    std::vector<uint8_t> item(kItemFixedPartSize + text.size() + 1, 0);
    InitItemRecord(item.data(), item.size());
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    fixed.itemId = kItemMemoText;
    fixed.controlNumber = number;
    EncodeItemFixedPart(fixed, item.data());
    std::memcpy(item.data() + kItemValueOffset, text.data(), text.size());
    return item;
  }

  int stoppedKeeper_ = 0;
  std::string keeperHold_;
  std::string keeperHeld_;
  std::string keeperGo_;
  uint32_t serial_ = 0;
};

// A fetch that timed out is answered late; before, that late answer was
// taken as the answer to the next fetch, which then gave the earlier
// note's record for a note that does not exist.
TEST_F(KeeperExchangeTest, ALateReplyIsNeverTakenForTheAnswerToTheNextRequest) {
  SetEnv("ZorvelResponseWait", "4");
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord stored = Quiet("Stored");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &stored), 0);
  int found = 0;
  NoteRecord got;
  ASSERT_EQ(Fetch(stored.controlNumber, &found, &got), 0);
  ASSERT_EQ(found, 1);

  StopKeeper();
  EXPECT_NE(Fetch(stored.controlNumber, &found, &got), 0);
  EXPECT_EQ(found, 0);
  const int lentBefore = LentBuffersInDump();
  ASSERT_GE(lentBefore, 1);

  // The next fetch, of a note that does not exist, waits for its answer
  // while the keeper answers the first one.
  const uint32_t missing = stored.controlNumber + 500;
  int missingFound = -1;
  int missingResult = -1;
  NoteRecord missingGot;
  std::thread next([&] { missingResult = Fetch(missing, &missingFound, &missingGot); });
  // Its buffer is out: the queue was purged of stale replies before it.
  EXPECT_TRUE(PollUntil([&] { return LentBuffersInDump() > lentBefore; }));
  ContinueKeeper();
  next.join();
  EXPECT_EQ(missingResult, 0);
  EXPECT_EQ(missingFound, 0) << "the answer for note " << missingGot.controlNumber << " was taken for note "
                             << missing;

  // A fetch of the stored note still gives that note.
  ASSERT_EQ(Fetch(stored.controlNumber, &found, &got), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(got.controlNumber, stored.controlNumber);
}

// A stopped keeper takes nothing from its queue, which fills. Before, each
// forward then held the service's only thread about five seconds and was
// dropped after them: the service answered nobody meanwhile, and the
// changes were lost. Now the service goes on answering, keeps what waits,
// and the keeper gets all of it once it runs again.
TEST_F(KeeperExchangeTest, AStoppedKeeperHoldsNobodyUpAndLosesNothing) {
  SetEnv("ZorvelResponseWait", "4");
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  StopKeeper();
  std::vector<NoteRecord> sent;
  for (int i = 0; i < 30; ++i) {
    sent.push_back(Quiet("While stopped"));
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &sent.back()), 0) << i;
  }
  // The service itself still answers at once.
  void* buffer = nullptr;
  size_t length = 0;
  ASSERT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0);
  ReturnServiceBuffer(buffer, length);

  ContinueKeeper();
  for (const NoteRecord& note : sent) {
    int found = 0;
    NoteRecord got;
    ASSERT_EQ(Fetch(note.controlNumber, &found, &got), 0);
    EXPECT_EQ(found, 1) << note.controlNumber;
  }
}

// While the keeper is stopped the service tries what waits for it again
// and again (every 20 ms) and each try fails: before, every failure was a
// log entry, 50 a second for as long as the keeper stood still. Now the
// first few are written and the rest are counted; the count is written
// when the program ends.
TEST_F(KeeperExchangeTest, AStoppedKeeperLeavesTheServiceLogSmall) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  StopKeeper();
  // Stores until the keeper's queue is full and the service's writes fail.
  std::vector<NoteRecord> sent;
  for (int i = 0; i < 60 && CountLogEntries(ServiceLog(), "Queue write error forwarding buffer: %d") == 0; ++i) {
    sent.push_back(Quiet("While stopped"));
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &sent.back()), 0) << i;
  }
  ASSERT_TRUE(PollUntil([&] { return CountLogEntries(ServiceLog(), "Queue write error forwarding buffer: %d") > 0; })) << LogText();
  // A few seconds of a stopped keeper: about 150 tries.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_LE(CountLogEntries(ServiceLog(), "Queue write error forwarding buffer: %d"),
            static_cast<int>(kLogRepeatBurst));
  EXPECT_LT(std::filesystem::file_size(Logs() / "OLMServe.LOG"), 64u * 1024);

  ContinueKeeper();
  for (const NoteRecord& note : sent) {
    int found = 0;
    NoteRecord got;
    ASSERT_EQ(Fetch(note.controlNumber, &found, &got), 0);
    EXPECT_EQ(found, 1) << note.controlNumber;
  }
  // The service's end writes how often the failure was repeated.
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));
  bool counted = false;
  for (const testing::LogEntry& e : ServiceLog()) {
    counted = counted || (e.text.find("times more: ") == 0 && e.text.find("Queue write error forwarding buffer: %d") != std::string::npos);
  }
  EXPECT_TRUE(counted);
}

// A keeper killed is started again by the service, and may be slow to
// come (a busy machine, a database to repair). Before, the service waited
// for its queue inside its request loop, up to the whole start-up wait,
// and answered nobody meanwhile, not even what never goes to the keeper.
// Now it goes on answering while the keeper starts, keeps what is for the
// keeper, and hands it over once the keeper's queue is there.
TEST_F(KeeperExchangeTest, AKeeperSlowToStartAgainHoldsNobodyUp) {
  HoldKeeperStartsOnDemand();
  // Answers not come within 4 s fail: the old wait for the keeper's queue
  // lasted up to 30 s.
  SetEnv("ZorvelResponseWait", "4");
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord before = Quiet("Before");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &before), 0);
  int found = 0;
  NoteRecord got;
  ASSERT_EQ(Fetch(before.controlNumber, &found, &got), 0);
  ASSERT_EQ(found, 1);

  std::ofstream(keeperHold_) << "hold\n";
  const int keeper = Keeper();
  sys::ProcessWatch watch;
  ASSERT_EQ(watch.WatchRealPid(keeper), 0);
  ASSERT_EQ(::kill(keeper, SIGKILL), 0);
  ASSERT_EQ(watch.WaitForEnd(testing::kWaitSeconds * 1000), 0);
  ASSERT_TRUE(PollUntil([&] { return HeldKeeperStart() > 0; })) << LogText();

  // The service answers what it answers itself, at once, again and again.
  for (int i = 0; i < 3; ++i) {
    void* buffer = nullptr;
    size_t length = 0;
    ASSERT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0) << i;
    ReturnServiceBuffer(buffer, length);
  }
  const NoteRecord meanwhile = Quiet("While the keeper starts");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &meanwhile), 0);

  std::ofstream(keeperGo_) << "go\n";
  for (const NoteRecord& note : {before, meanwhile}) {
    ASSERT_EQ(Fetch(note.controlNumber, &found, &got), 0) << LogText();
    EXPECT_EQ(found, 1) << note.controlNumber;
  }
  EXPECT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Keeper started again, PID: %u"), 1);
  EXPECT_EQ(Keeper(), HeldKeeperStart()) << "the keeper taken up is not the one started";
}

// A stop while a keeper is being started again: the service waits for that
// keeper, hands it what waits and tells it to stop too. Left to come up
// alone, it would find no service and start one again, after stopolm -w had
// said that the organizer stopped.
TEST_F(KeeperExchangeTest, AStopWhileAKeeperStartsAgainEndsThatKeeperToo) {
  HoldKeeperStartsOnDemand();
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  std::ofstream(keeperHold_) << "hold\n";
  const int keeper = Keeper();
  sys::ProcessWatch watch;
  ASSERT_EQ(watch.WatchRealPid(keeper), 0);
  ASSERT_EQ(::kill(keeper, SIGKILL), 0);
  ASSERT_EQ(watch.WaitForEnd(testing::kWaitSeconds * 1000), 0);
  ASSERT_TRUE(PollUntil([&] { return HeldKeeperStart() > 0; })) << LogText();
  const NoteRecord meanwhile = Quiet("Before the stop");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &meanwhile), 0);
  CloseServiceConnection();

  int stopped = -1;
  std::thread stop([&] { stopped = Run("stopolm", {"-w"}); });
  const bool waited = PollUntil(
      [&] { return HasLogEntry(Log("OLMServe.LOG"), "Shutdown waits for the keeper being started...", 0); });
  std::ofstream(keeperGo_) << "go\n";
  stop.join();
  ASSERT_TRUE(waited) << LogText();
  EXPECT_EQ(stopped, 0);
  EXPECT_TRUE(PollUntil([&] { return LiveProcesses().empty(); })) << LogText();
  EXPECT_FALSE(QueueExists("\\QUEUES\\OLMSERVE")) << "a service was started again after the stop";
  // The note sent while the keeper started reached it before the stop.
  EXPECT_TRUE(KeeperReceived(kScheduleNote)) << LogText();
}

// Changes that reached the keeper's queue but not the keeper: it is killed
// before it reads them (stopped first, so that they are surely there).
// Before, they died with its queue; now the next keeper gets them, once.
TEST_F(KeeperExchangeTest, ChangesInAKilledKeepersQueueReachTheNextKeeper) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord before = Quiet("Before");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &before), 0);
  int found = 0;
  NoteRecord got;
  ASSERT_EQ(Fetch(before.controlNumber, &found, &got), 0);
  ASSERT_EQ(found, 1);

  StopKeeper();
  const int keeper = stoppedKeeper_;
  std::vector<NoteRecord> sent;
  for (int i = 0; i < 6; ++i) {
    sent.push_back(Quiet("In the queue"));
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &sent.back()), 0) << i;
  }
  // An item among them.
  const uint32_t memoNumber = Now() + 2000000;
  ASSERT_EQ(SendItem(kAddItem, MemoItem(memoNumber, "Kept for the next keeper").data(),
                     MemoItem(memoNumber, "Kept for the next keeper").size()),
            0);
  sys::ProcessWatch watch;
  ASSERT_EQ(watch.WatchRealPid(keeper), 0);
  ASSERT_EQ(::kill(keeper, SIGKILL), 0);
  stoppedKeeper_ = 0;
  ASSERT_EQ(watch.WaitForEnd(testing::kWaitSeconds * 1000), 0);

  for (const NoteRecord& note : sent) {
    ASSERT_EQ(Fetch(note.controlNumber, &found, &got), 0);
    EXPECT_EQ(found, 1) << note.controlNumber;
  }
  ASSERT_EQ(Fetch(before.controlNumber, &found, &got), 0);
  EXPECT_EQ(found, 1);
  std::vector<uint8_t> memo = MemoItem(memoNumber, "");
  memo.resize(kItemPlainMaxLength);
  ASSERT_EQ(RequestItem(kReadItem, &found, memo.data(), memo.size()), 0);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(memo.data() + kItemValueOffset), "Kept for the next keeper");
  EXPECT_GT(Keeper(), 0);
  EXPECT_NE(Keeper(), keeper);
}

}  // namespace
}  // namespace olm
