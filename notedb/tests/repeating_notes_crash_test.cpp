// Changes of repeating notes stopped at every write, as a killed keeper
// stops: a child process makes the change through the keeper's handlers
// and ends itself right before its n-th write to the files, for every n.
// After the next open (which has the real builder mend whatever the stop
// left marked) every chain is whole: each base's chain names only
// instances of that base, each instance has its base and is reached by its
// chain, and the base is the one from before the change or after it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/repeat_engine.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_state.h"
#include "notedb/note_handlers.h"
#include "notedb/note_store.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/clock.h"

namespace notedb::testing {
namespace {

namespace fs = std::filesystem;
using olm::NoteRecord;

constexpr uint32_t kBase = 887900000;
constexpr uint16_t kWeekly = 7;
constexpr uint16_t kDaily = 6;
// Exit status of a child that finished its change without being stopped.
constexpr int kFinished = 0;
constexpr int kStopped = 99;

bool IsDead(const NoteRecord& n) { return n.status == olm::kStatusDead; }

// What is wrong with the chains of `notes`; empty when every one is whole.
std::string ChainFault(const std::vector<NoteRecord>& notes) {
  std::map<uint32_t, NoteRecord> byNumber;
  for (const NoteRecord& n : notes) byNumber[n.controlNumber] = n;
  std::map<uint32_t, std::set<uint32_t>> reached;
  for (const NoteRecord& base : notes) {
    if (base.spareB != 0 || IsDead(base)) continue;
    std::set<uint32_t>& chain = reached[base.controlNumber];
    for (uint32_t next = base.spareA; next != 0;) {
      auto it = byNumber.find(next);
      if (it == byNumber.end()) return "base " + std::to_string(base.controlNumber) + " names missing " + std::to_string(next);
      if (it->second.spareB != base.controlNumber || IsDead(it->second)) {
        return "base " + std::to_string(base.controlNumber) + " names " + std::to_string(next) + ", no instance of it";
      }
      if (!chain.insert(next).second) return "chain of " + std::to_string(base.controlNumber) + " runs in a loop";
      next = it->second.spareA;
    }
  }
  for (const NoteRecord& n : notes) {
    if (n.spareB == 0 || IsDead(n)) continue;
    if (reached.count(n.spareB) == 0) return "instance " + std::to_string(n.controlNumber) + " has no base";
    if (reached[n.spareB].count(n.controlNumber) == 0) {
      return "instance " + std::to_string(n.controlNumber) + " is outside its base's chain";
    }
  }
  return "";
}

// What is wrong with the times of the chain of `base` in `notes`: each
// instance must stand at the next time of the base's rule, so that no
// chain mixes the times of an old rule with a new one's.
std::string TimesFault(const std::vector<NoteRecord>& notes, const NoteRecord& base) {
  std::map<uint32_t, NoteRecord> byNumber;
  for (const NoteRecord& n : notes) byNumber[n.controlNumber] = n;
  uint32_t t = olm::GetRepeatBaseTime(base);
  int counted = 0;
  for (uint32_t next = base.spareA; next != 0 && byNumber.count(next) != 0; next = byNumber[next].spareA) {
    t = olm::NextInstanceTD(t, base, t);
    const uint32_t at = olm::GetRepeatBaseTime(byNumber[next]);
    if (at != t) {
      return "instance " + std::to_string(next) + " at " + std::to_string(at) + ", the rule says " + std::to_string(t);
    }
    ++counted;
  }
  if (counted != base.instance) return std::to_string(counted) + " instances for " + std::to_string(base.instance);
  return "";
}

class RepeatingNotesCrashTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    ASSERT_TRUE(InstallRealBuilder()) << "the builder is not built";
    Open();
  }

  // A weekly meeting on Mondays at 10:00 from 1998-03-02 with `count`
  // instances ahead.
  static NoteRecord WeeklyBase(uint16_t count) {
    NoteRecord n = MakeNote(kBase, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11), olm::kNoteMeeting,
                            olm::kStatusStartPending);
    n.periodMask = kWeekly;
    n.instance = count;
    n.granularity = 4;
    olm::SetFieldText(n.who, "Team");
    return n;
  }

  std::string ReadBuilderLog() const {
    std::ifstream in(dir_ / "log/OLMBuild.LOG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static NoteRecord Stored(uint32_t number) {
    NoteRecord n;
    n.controlNumber = number;
    EXPECT_EQ(GetNoteByControlNumber(&n), 0) << number;
    return n;
  }

  static void Schedule(NoteRecord n) {
    RequestFlags flags;
    HandleScheduleNote(&n, &flags);
  }

  // The files of the database as they are now, to go back to.
  void Keep() {
    Close();
    fs::create_directories(dir_ / "pristine");
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / ("pristine/" + entry.path().filename().string()),
                                                  fs::copy_options::overwrite_existing);
    }
  }
  void Restore() {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) fs::remove(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(dir_ / "pristine")) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename().string());
    }
  }

  // Runs `change` in a child stopped right before its `stop`-th write (0:
  // never); its exit status.
  int RunStopped(const std::function<void()>& change, int stop) {
    const pid_t child = fork();
    if (child == 0) {
      if (OpenDatabase(2, 0) != 0) _exit(3);
      isam::FailingFileLayer layer;
      layer.Install();
      if (stop > 0) layer.CrashAtWrite(stop, kStopped);
      change();
      FlushDiskBuffers();
      CloseDatabase();
      _exit(kFinished);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A weekly base made daily, through `id` (kScheduleNote: revised as a
  // whole, the instances rewritten), stopped at every write.
  void ChangeRuleStoppedAtEveryWrite(olm::RequestId id) {
    Schedule(WeeklyBase(4));
    StopAtEveryWrite(
        [id] {
          NoteRecord base = Stored(kBase);
          base.periodMask = kDaily;
          RequestFlags flags;
          if (id == olm::kScheduleNote) {
            base.specialFlags |= olm::kSpecialRewriteInstances;
            HandleScheduleNote(&base, &flags);
          } else {
            HandleNoteChange(id, &base, &flags);
          }
        },
        [](const NoteRecord* base) {
          if (base == nullptr || (base->periodMask != kWeekly && base->periodMask != kDaily)) return false;
          EXPECT_EQ(base->specialFlags & olm::kSpecialRewriteInstances, 0) << "the base is left marked";
          EXPECT_EQ(TimesFault(AllNotes(), *base), "") << (base->periodMask == kDaily ? "daily" : "weekly");
          return true;
        });
  }

  // Stops `change` at every write in turn; after each stop the next open
  // must find every chain whole and the base as `before` or `after` left
  // it (`after` absent: the base is gone).
  void StopAtEveryWrite(const std::function<void()>& change, const std::function<bool(const NoteRecord*)>& baseIsSound) {
    Keep();
    int stops = 0;
    for (int stop = 1; stop < 1000; ++stop) {
      SCOPED_TRACE("stopped before write " + std::to_string(stop));
      Restore();
      const int status = RunStopped(change, stop);
      ASSERT_TRUE(status == kStopped || status == kFinished) << status;
      SCOPED_TRACE(status == kFinished ? "the change finished" : "the change was stopped");
      Open();
      const std::vector<NoteRecord> notes = AllNotes();
      EXPECT_EQ(ChainFault(notes), "") << ReadBuilderLog();
      NoteRecord base;
      base.controlNumber = kBase;
      const bool present = GetNoteByControlNumber(&base) == 0;
      EXPECT_TRUE(baseIsSound(present ? &base : nullptr));
      Close();
      if (HasFailure() || status == kFinished) break;
      ++stops;
    }
    EXPECT_GT(stops, 3) << "the change made too few writes to stop it";
  }
};

TEST_F(RepeatingNotesCrashTest, SchedulingARepeatingNote) {
  StopAtEveryWrite([] { Schedule(WeeklyBase(4)); },
                   [](const NoteRecord* base) { return base == nullptr || base->instance == 4; });
}

TEST_F(RepeatingNotesCrashTest, ResettingABaseThatPassedTwoOccurrences) {
  Schedule(WeeklyBase(4));
  sys::SetFixedNow(Day(1998, 3, 17, 12));
  StopAtEveryWrite(
      [] {
        NoteRecord base = Stored(kBase);
        base.startTime = Day(1998, 3, 16, 10);
        base.endTime = Day(1998, 3, 16, 11);
        base.instance = 3;
        RequestFlags flags;
        HandleNoteChange(olm::kResetNote, &base, &flags);
      },
      [](const NoteRecord* base) {
        return base != nullptr && (base->startTime == Day(1998, 3, 2, 10) || base->startTime == Day(1998, 3, 16, 10));
      });
}

TEST_F(RepeatingNotesCrashTest, ClosingTheBasesOccurrence) {
  Schedule(WeeklyBase(4));
  sys::SetFixedNow(Day(1998, 3, 2, 12));
  StopAtEveryWrite(
      [] {
        NoteRecord base = Stored(kBase);
        base.startTime = Day(1998, 3, 9, 10);
        base.endTime = Day(1998, 3, 9, 11);
        RequestFlags flags;
        HandleNoteChange(olm::kCloseNote, &base, &flags);
      },
      [](const NoteRecord* base) { return base != nullptr; });
}

TEST_F(RepeatingNotesCrashTest, KillingARepeatingNote) {
  Schedule(WeeklyBase(6));
  StopAtEveryWrite(
      [] {
        NoteRecord base = Stored(kBase);
        RequestFlags flags;
        HandleKillNote(&base, &flags);
      },
      [](const NoteRecord* base) { return base == nullptr || base->instance == 6; });
}

TEST_F(RepeatingNotesCrashTest, KillingOneOccurrenceOfABaseThatPassedOne) {
  Schedule(WeeklyBase(4));
  // The base has moved on to its second occurrence without a rebuild: the
  // kill's rebuild drops the passed instance.
  NoteRecord base = Stored(kBase);
  base.startTime = Day(1998, 3, 9, 10);
  base.endTime = Day(1998, 3, 9, 11);
  ASSERT_EQ(UpdateNote(base), 0);
  sys::SetFixedNow(Day(1998, 3, 10, 9));
  const uint32_t third = Stored(Stored(Stored(kBase).spareA).spareA).spareA;
  StopAtEveryWrite(
      [third] {
        NoteRecord instance = Stored(third);
        RequestFlags flags;
        HandleKillNote(&instance, &flags);
      },
      [](const NoteRecord* base) { return base != nullptr; });
}

// A change of the repeat rule rewrites the instances in place, one by one:
// stopped half-way, the next open has the chain as the old rule or the new
// one has it, never a mix (the service sends the unanswered change again).
TEST_F(RepeatingNotesCrashTest, ResettingTheRepeatRule) { ChangeRuleStoppedAtEveryWrite(olm::kResetNote); }

TEST_F(RepeatingNotesCrashTest, RevisingTheRepeatRule) { ChangeRuleStoppedAtEveryWrite(olm::kScheduleNote); }

// What the builder makes of torn chains it finds, whatever tore them: an
// instance whose base is gone is removed; a chain that names a missing
// record is rebuilt from its rule, keeping the killed occurrence where it
// stands and dropping an instance at no time of the rule.
TEST_F(RepeatingNotesCrashTest, TheBuilderMendsTornChainsAndSaysSo) {
  Schedule(WeeklyBase(4));
  std::vector<uint32_t> chain;
  for (uint32_t next = Stored(kBase).spareA; next != 0; next = Stored(next).spareA) chain.push_back(next);
  ASSERT_EQ(chain.size(), 4u);
  NoteRecord second = Stored(chain[1]);
  RequestFlags flags;
  HandleKillNote(&second, &flags);
  ASSERT_EQ(Stored(chain[1]).status, olm::kStatusKilledInstance);
  ASSERT_EQ(DeleteNoteByNumber(chain[0]), 0);  // the base now names a missing record
  NoteRecord orphan = MakeNote(5555, Day(1998, 3, 9, 10), Day(1998, 3, 9, 11));
  orphan.spareB = 12345;
  orphan.periodMask = kWeekly;
  ASSERT_EQ(AddNote(orphan), 0);
  NoteRecord stray = Stored(chain[2]);
  stray.controlNumber = 6666;
  stray.spareA = 0;
  stray.startTime = Day(1998, 5, 4, 10);
  stray.endTime = Day(1998, 5, 4, 11);
  ASSERT_EQ(AddNote(stray), 0);
  const uint32_t plain = 7777;
  ASSERT_EQ(AddNote(MakeNote(plain, Day(1998, 3, 3, 10), Day(1998, 3, 3, 11))), 0);
  Close();
  SetUpdateFlag("NOTE.OLM", 255);  // as a keeper stopped in a change leaves it

  Open();
  const std::vector<NoteRecord> notes = AllNotes();
  EXPECT_EQ(ChainFault(notes), "");
  std::vector<uint32_t> starts;
  std::vector<int16_t> statuses;
  for (uint32_t next = Stored(kBase).spareA; next != 0 && starts.size() < 10; next = Stored(next).spareA) {
    starts.push_back(Stored(next).startTime);
    statuses.push_back(Stored(next).status);
  }
  EXPECT_EQ(starts, (std::vector<uint32_t>{Day(1998, 3, 9, 10), Day(1998, 3, 16, 10), Day(1998, 3, 23, 10),
                                           Day(1998, 3, 30, 10), Day(1998, 4, 6, 10)}));
  EXPECT_EQ(statuses[1], olm::kStatusKilledInstance) << "the killed occurrence stays killed";
  for (uint32_t gone : {5555u, 6666u}) {
    NoteRecord n;
    n.controlNumber = gone;
    EXPECT_NE(GetNoteByControlNumber(&n), 0) << gone;
  }
  EXPECT_EQ(Stored(plain).startTime, Day(1998, 3, 3, 10)) << "a plain note is no part of any chain";
  const std::string log = ReadBuilderLog();
  EXPECT_NE(log.find("Instance without its repeating note removed"), std::string::npos) << log;
  EXPECT_NE(log.find("Chain of repeating note rebuilt from its rule"), std::string::npos) << log;

  // A second run finds nothing to mend.
  Close();
  SetUpdateFlag("NOTE.OLM", 255);
  fs::remove(dir_ / "log/OLMBuild.LOG");
  Open();
  EXPECT_EQ(AllNotes().size(), notes.size());
  EXPECT_EQ(ReadBuilderLog().find("removed"), std::string::npos);
  EXPECT_EQ(ReadBuilderLog().find("rebuilt from its rule"), std::string::npos);
}

// An instance that names its base but that the base's whole chain does
// not reach (the keeper drops a record from a chain before it deletes it)
// is removed, and only that one: the chains, this base's and another's,
// stay as they are.
TEST_F(RepeatingNotesCrashTest, TheBuilderRemovesAnInstanceItsWholeChainDoesNotReach) {
  constexpr uint32_t kOtherBase = kBase + 500000;
  NoteRecord other = WeeklyBase(3);
  other.controlNumber = kOtherBase;
  Schedule(WeeklyBase(4));
  Schedule(other);
  auto chainOf = [](uint32_t base) {
    std::vector<uint32_t> chain;
    for (uint32_t next = Stored(base).spareA; next != 0 && chain.size() < 10; next = Stored(next).spareA) {
      chain.push_back(next);
    }
    return chain;
  };
  const std::vector<uint32_t> chain = chainOf(kBase), otherChain = chainOf(kOtherBase);
  ASSERT_EQ(chain.size(), 4u);
  ASSERT_EQ(otherChain.size(), 3u);
  NoteRecord stray = Stored(chain[1]);
  stray.controlNumber = 6666;
  stray.spareA = 0;
  ASSERT_EQ(AddNote(stray), 0);
  ASSERT_EQ(ChainFault(AllNotes()), "instance 6666 is outside its base's chain");
  Close();
  SetUpdateFlag("NOTE.OLM", 255);  // as a keeper stopped in a change leaves it

  Open();
  EXPECT_EQ(ChainFault(AllNotes()), "");
  NoteRecord gone;
  gone.controlNumber = 6666;
  EXPECT_NE(GetNoteByControlNumber(&gone), 0);
  EXPECT_EQ(chainOf(kBase), chain);
  EXPECT_EQ(chainOf(kOtherBase), otherChain);
  const std::string log = ReadBuilderLog();
  EXPECT_NE(log.find("Instance outside its repeating note's chain removed"), std::string::npos) << log;
  EXPECT_EQ(log.find("rebuilt from its rule"), std::string::npos) << log;
}

}  // namespace
}  // namespace notedb::testing
