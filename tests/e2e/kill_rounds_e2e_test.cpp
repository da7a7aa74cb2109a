// Kill rounds: the keeper, the service, both of them, and the reporter are
// killed outright (SIGKILL: no exit routine runs) in turn, at whatever
// moment the round comes, while a client stores notes and fetches each one
// back. The real back end runs with the real reporter on Qt's offscreen
// platform.
//
// What must hold:
//  - no change the service accepted is lost while its keeper died: every
//    note sent while the service that took it lived on is stored at the
//    end (a killed service takes the elements still in its queue with it;
//    those are counted, not failed);
//  - a note once fetched back stays stored, whatever is killed later;
//  - no fetch ever gives another note than the one asked for;
//  - every kill is followed by a working back end: the service starts a
//    new keeper and a new reporter itself, startolm a new service.
//
// The number of rounds is bounded (ZORVEL_KILL_ROUNDS, default 8, two of
// each kind), so that the test runs with the suite; set it higher for a
// long campaign.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/process_id.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::PollUntil;

// One note the writer sent.
struct Sent {
  uint32_t number = 0;
  int sendResult = -1;
  uint32_t epoch = 0;     // services killed before the send began
  bool fetched = false;   // fetched back, as stored, before the end
};

class KillRoundsTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    SetEnv("ZORVEL_SOUND_RECORD", Records().path() + "/sounds.txt");
  }

  void TearDown() override {
    StopWriter();
    BackEndRig::TearDown();
  }

  // A note never posted, numbered above the service's counter so that it
  // keeps its number.
  NoteRecord Quiet(uint32_t number) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = number;
    n.type = kNoteAppointment;
    n.startTime = TruncateToUnit(kUnitDay, Now()) + 40 * 86400 + (number % 3600);
    n.endTime = n.startTime + 600;
    n.duration = 600;
    n.granularity = 4;
    n.postType = kPostNever;
    SetFieldText(n.what, ("Round note " + std::to_string(number)).c_str());
    return n;
  }

  // Stores notes one after the other, fetching each back at once.
  void Writer() {
    const uint32_t base = Now() + 5000000;
    for (uint32_t i = 0; !stop_; ++i) {
      Sent s;
      s.number = base + i;
      s.epoch = epoch_;
      const NoteRecord note = Quiet(s.number);
      s.sendResult = SendNotes(kScheduleNote, 1, &note);
      if (s.sendResult == 0) {
        NoteRecord got;
        InitNoteRecord(&got);
        got.controlNumber = s.number;
        int found = 0;
        if (RequestNote(kFetchNote, &found, &got) == 0 && found == 1) {
          if (got.controlNumber != s.number) {
            ++misread_;
          } else {
            s.fetched = true;
          }
        }
      }
      std::lock_guard<std::mutex> hold(mutex_);
      sent_.push_back(s);
    }
  }

  size_t SentCount() {
    std::lock_guard<std::mutex> hold(mutex_);
    return sent_.size();
  }

  void StopWriter() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
  }

  // Kills the owner of `queue` and waits until it has ended; its real pid.
  int Kill(const std::string& queue) {
    const int pid = QueueOwnerRealPid(queue);
    EXPECT_GT(pid, 0) << queue;
    if (pid <= 0) return 0;
    sys::ProcessWatch watch;
    EXPECT_EQ(watch.WatchRealPid(pid), 0);
    EXPECT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_EQ(watch.WaitForEnd(testing::kWaitSeconds * 1000), 0);
    return pid;
  }

  // Whether a note sent to the service that runs now was fetched back:
  // the service started after a kill answers.
  bool NewServiceAnswers() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::any_of(sent_.begin(), sent_.end(), [&](const Sent& s) { return s.epoch == epoch_ && s.fetched; });
  }

  // A queue owned by a live process other than `old`.
  bool OwnedAnew(const std::string& queue, int old, int seconds = testing::kWaitSeconds) {
    return PollUntil(
        [&] {
          const int now = QueueOwnerRealPid(queue);
          return now > 0 && now != old;
        },
        seconds);
  }

  std::thread writer_;
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> epoch_{0};
  std::atomic<int> misread_{0};
  std::mutex mutex_;
  std::vector<Sent> sent_;
};

TEST_F(KillRoundsTest, NoAcceptedChangeIsLostAndNoFetchGivesAnotherNote) {
  int rounds = 8;
  if (const char* wanted = getenv("ZORVEL_KILL_ROUNDS")) rounds = std::max(1, atoi(wanted));
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMREP"); }));
  ASSERT_EQ(ConnectAsClient(), 0);
  writer_ = std::thread([this] { Writer(); });

  for (int round = 0; round < rounds; ++round) {
    // Some notes go through first: the kill falls wherever the writer is.
    const size_t before = SentCount();
    ASSERT_TRUE(PollUntil([&] { return SentCount() >= before + 10; })) << "round " << round;
    switch (round % 4) {
      case 0: {  // the keeper: the service starts another
        const int old = Kill("\\QUEUES\\OLMKEEP");
        ASSERT_TRUE(OwnedAnew("\\QUEUES\\OLMKEEP", old)) << "round " << round;
        break;
      }
      case 1: {  // the service: the next startolm starts another
        const int old = Kill("\\QUEUES\\OLMSERVE");
        // After the kill: a note counted for the next service cannot have
        // gone to this one.
        ++epoch_;
        ASSERT_EQ(Run("startolm", {}), 0) << "round " << round;
        ASSERT_TRUE(OwnedAnew("\\QUEUES\\OLMSERVE", old)) << "round " << round;
        // The keeper that lived on serves the new service (which may hold
        // the dead one's process id).
        ASSERT_TRUE(PollUntil([&] { return NewServiceAnswers(); })) << "round " << round << "\n" << LogText();
        break;
      }
      case 2: {  // both
        const int keeper = Kill("\\QUEUES\\OLMKEEP");
        const int service = Kill("\\QUEUES\\OLMSERVE");
        ++epoch_;
        ASSERT_EQ(Run("startolm", {}), 0) << "round " << round;
        ASSERT_TRUE(OwnedAnew("\\QUEUES\\OLMSERVE", service)) << "round " << round;
        ASSERT_TRUE(OwnedAnew("\\QUEUES\\OLMKEEP", keeper)) << "round " << round;
        ASSERT_TRUE(PollUntil([&] { return NewServiceAnswers(); })) << "round " << round << "\n" << LogText();
        break;
      }
      case 3: {  // the reporter: the service starts another
        const int old = Kill("\\QUEUES\\OLMREP");
        ASSERT_TRUE(OwnedAnew("\\QUEUES\\OLMREP", old)) << "round " << round;
        break;
      }
    }
  }
  const size_t before = SentCount();
  ASSERT_TRUE(PollUntil([&] { return SentCount() >= before + 10; }));
  StopWriter();

  // Everything sent is handled before these fetches are answered: they
  // come after it through the service and the keeper.
  int accepted = 0, lost = 0, lostConfirmed = 0, lostWithKilledService = 0;
  for (const Sent& s : sent_) {
    if (s.sendResult != 0) continue;
    ++accepted;
    NoteRecord got;
    InitNoteRecord(&got);
    got.controlNumber = s.number;
    int found = 0;
    ASSERT_EQ(RequestNote(kFetchNote, &found, &got), 0) << s.number;
    if (found == 1) {
      EXPECT_EQ(got.controlNumber, s.number);
      continue;
    }
    // Sent to a service that was killed later: it may have died in its
    // queue, which the README says.
    const bool serviceKilled = s.epoch < epoch_;
    if (s.fetched) {
      ++lostConfirmed;
    } else if (serviceKilled) {
      ++lostWithKilledService;
    } else {
      ++lost;
    }
  }
  RecordProperty("accepted", accepted);
  RecordProperty("lostInAKilledServicesQueue", lostWithKilledService);
  std::printf("kill rounds: %d, notes accepted: %d, lost in a killed service's queue: %d\n", rounds, accepted,
              lostWithKilledService);
  EXPECT_GT(accepted, 10 * rounds);
  EXPECT_EQ(lost, 0) << "notes accepted by a service that lived on and never stored";
  EXPECT_EQ(lostConfirmed, 0) << "notes fetched back once and gone later";
  EXPECT_EQ(misread_, 0) << "fetches that gave another note";
  EXPECT_EQ(CountLogEntries(Log("OLMServe.LOG"), "Keeper keeps failing, restarts: %d"), 0);
}

}  // namespace
}  // namespace olm
