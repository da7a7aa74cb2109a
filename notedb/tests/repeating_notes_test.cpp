// Repeating notes: the chain of instances, its rebuilds, kills and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/repeat_engine.h"
#include "foundation/time_arithmetic.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_store.h"
#include "notedb/repeating_notes.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"

namespace notedb::testing {
namespace {

constexpr uint16_t kWeekly = 7;  // periodMask: repeat kind week

class RepeatingNotesTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    Open();
  }

  // A weekly note on Mondays at 10:00 from 1998-03-02, with `count`
  // instances ahead.
  olm::NoteRecord WeeklyBase(uint16_t count) {
    olm::NoteRecord n = MakeNote(kBase, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11), olm::kNoteMeeting,
                                 olm::kStatusStartPending);
    n.periodMask = kWeekly;
    n.instance = count;
    n.granularity = 4;
    olm::SetFieldText(n.who, "Team");
    return n;
  }

  // What the keeper does with ScheduleNote.
  void Schedule(olm::NoteRecord n) {
    ExpandIfRepeating(&n);
    n.specialFlags &= static_cast<uint16_t>(~olm::kSpecialRewriteInstances);
    StampNoteTimes(olm::kScheduleNote, &n);
    ASSERT_EQ(AddNote(n), 0);
  }

  // What the keeper does with ResetNote (and, with isClose, CloseNote).
  void Reset(olm::NoteRecord n, bool isClose = false) {
    const bool keepIndividual = (n.specialFlags & olm::kSpecialRewriteInstances) == 0;
    const bool expand = isClose && olm::NoteRepeats(n) && n.spareB == 0;
    n.specialFlags &= static_cast<uint16_t>(~olm::kSpecialRewriteInstances);
    ExpandNoteInstances(&n, keepIndividual, isClose, expand);
    if (n.controlNumber != 0) {
      StampNoteTimes(olm::kResetNote, &n);
      ASSERT_EQ(UpdateNote(n), 0);
    }
  }

  olm::NoteRecord Stored(uint32_t number) {
    olm::NoteRecord n;
    n.controlNumber = number;
    EXPECT_EQ(GetNoteByControlNumber(&n), 0) << number;
    return n;
  }

  // The instances named by the base's chain, in order.
  std::vector<olm::NoteRecord> Chain() {
    std::vector<olm::NoteRecord> chain;
    for (uint32_t next = Stored(kBase).spareA; next != 0 && chain.size() < 100;) {
      olm::NoteRecord s;
      s.controlNumber = next;
      if (GetNoteByControlNumber(&s) != 0) break;
      chain.push_back(s);
      next = s.spareA;
    }
    return chain;
  }

  std::vector<uint32_t> ChainStarts() {
    std::vector<uint32_t> starts;
    for (const olm::NoteRecord& s : Chain()) starts.push_back(s.startTime);
    return starts;
  }

  // Every stored note that names the base as its base.
  size_t InstanceRecords() {
    size_t n = 0;
    for (const olm::NoteRecord& note : AllNotes()) n += note.spareB == kBase ? 1 : 0;
    return n;
  }

  static constexpr uint32_t kBase = 887900000;
};

using Times = std::vector<uint32_t>;

TEST_F(RepeatingNotesTest, AWeeklyNoteGetsItsChainOfFourInstances) {
  Schedule(WeeklyBase(4));
  const std::vector<olm::NoteRecord> chain = Chain();
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(ChainStarts(),
            (Times{Day(1998, 3, 9, 10), Day(1998, 3, 16, 10), Day(1998, 3, 23, 10), Day(1998, 3, 30, 10)}));
  for (const olm::NoteRecord& s : chain) {
    EXPECT_EQ(s.spareB, kBase);
    EXPECT_EQ(s.endTime, s.startTime + 3600);
    EXPECT_EQ(s.status, olm::kStatusStartPending);
    EXPECT_EQ(olm::FieldText(s.who), "Team");
    EXPECT_LT(s.controlNumber, kBase) << "instance numbers lie below the service's";
    EXPECT_TRUE(IsAttachedInstance(s));
  }
  EXPECT_EQ(chain.back().spareA, 0u);
  EXPECT_EQ(InstanceRecords(), 4u);
  EXPECT_GE(TheRecorder().markAll, 1) << "a rebuild marks every view";
  int deferred = -1;
  GetDeferredCommit(&deferred);
  EXPECT_EQ(deferred, 0) << "commit mode restored after the bulk writes";
}

TEST_F(RepeatingNotesTest, AFullRewriteRequestListsTheBaseAnewWithTheService) {
  olm::NoteRecord n = WeeklyBase(2);
  n.specialFlags |= olm::kSpecialRewriteInstances;
  Schedule(n);
  ASSERT_EQ(TheRecorder().SentWith(olm::kDeactivateNote).size(), 1u);
  ASSERT_EQ(TheRecorder().SentWith(olm::kActivateNote).size(), 1u);
  EXPECT_EQ(TheRecorder().SentWith(olm::kActivateNote)[0].note.controlNumber, kBase);
  EXPECT_EQ(TheRecorder().SentWith(olm::kActivateNote)[0].note.specialFlags & olm::kSpecialRewriteInstances, 0);
}

TEST_F(RepeatingNotesTest, ARepeatUntilCutsTheChain) {
  olm::NoteRecord n = WeeklyBase(4);
  n.periodCutoff = Day(1998, 3, 20);
  Schedule(n);
  EXPECT_EQ(ChainStarts(), (Times{Day(1998, 3, 9, 10), Day(1998, 3, 16, 10)}));
  EXPECT_EQ(Stored(kBase).instance, 2);
  EXPECT_EQ(InstanceRecords(), 2u);
  const std::string log = LogText();
  EXPECT_NE(log.find("Checking repeat until cutoff: %ld\n"), std::string::npos) << log;
  EXPECT_NE(log.find("2 Cutoff applied, instance count reduced to: %ld\n"), std::string::npos) << log;
}

TEST_F(RepeatingNotesTest, PassedOccurrencesLeaveAndNewOnesJoinAtTheEnd) {
  Schedule(WeeklyBase(4));
  const std::vector<olm::NoteRecord> before = Chain();
  // Two weeks on: the service has moved the base to its current occurrence.
  sys::SetFixedNow(Day(1998, 3, 17, 12));
  olm::NoteRecord base = Stored(kBase);
  base.startTime = Day(1998, 3, 16, 10);
  base.endTime = Day(1998, 3, 16, 11);
  Reset(base);
  EXPECT_EQ(ChainStarts(),
            (Times{Day(1998, 3, 23, 10), Day(1998, 3, 30, 10), Day(1998, 4, 6, 10), Day(1998, 4, 13, 10)}));
  EXPECT_EQ(Stored(kBase).spareA, before[2].controlNumber) << "the base names the first remaining instance";
  EXPECT_EQ(InstanceRecords(), 4u) << "the passed instance and the base's own occurrence are gone";
}

TEST_F(RepeatingNotesTest, ClosingMovesTheBaseOntoItsNextOccurrence) {
  Schedule(WeeklyBase(4));
  const std::vector<olm::NoteRecord> before = Chain();
  // The service closed the occurrence of 2 March and moved the base on.
  sys::SetFixedNow(Day(1998, 3, 2, 11));
  olm::NoteRecord base = Stored(kBase);
  base.startTime = Day(1998, 3, 9, 10);
  base.endTime = Day(1998, 3, 9, 11);
  Reset(base, true);
  EXPECT_EQ(Stored(kBase).startTime, Day(1998, 3, 9, 10));
  EXPECT_EQ(ChainStarts(),
            (Times{Day(1998, 3, 16, 10), Day(1998, 3, 23, 10), Day(1998, 3, 30, 10), Day(1998, 4, 6, 10)}));
  EXPECT_EQ(Stored(kBase).spareA, before[1].controlNumber);
  EXPECT_EQ(TheRecorder().SentWith(olm::kDeactivateNote).size(), 1u);
  ASSERT_EQ(TheRecorder().SentWith(olm::kActivateNote).size(), 1u) << "the service lists the base anew";
  EXPECT_EQ(TheRecorder().SentWith(olm::kActivateNote)[0].note.startTime, Day(1998, 3, 9, 10));
}

TEST_F(RepeatingNotesTest, TheBaseTakingOverAClosedOccurrenceBecomesAPlaceholder) {
  Schedule(WeeklyBase(4));
  olm::NoteRecord first = Chain()[0];
  first.status = olm::kStatusClosed;
  Reset(first);  // that occurrence was closed on its own
  EXPECT_EQ(Chain()[0].status, olm::kStatusClosed);
  sys::SetFixedNow(Day(1998, 3, 2, 11));
  olm::NoteRecord base = Stored(kBase);
  base.startTime = Day(1998, 3, 9, 10);
  base.endTime = Day(1998, 3, 9, 11);
  Reset(base);
  EXPECT_EQ(Stored(kBase).status, olm::kStatusKilledInstance);
  EXPECT_EQ(ChainStarts().front(), Day(1998, 3, 16, 10));
}

// A base edited for its own occurrence only (detached) returns to the
// regular data when that occurrence is closed and the base takes the next
// one over. (Moved without a close, a detached base counts as a moved
// occurrence: it keeps its data and remembers its nominal time.)
TEST_F(RepeatingNotesTest, ADetachedBaseTakesTheNextOccurrenceOver) {
  Schedule(WeeklyBase(3));
  olm::NoteRecord base = Stored(kBase);
  olm::SetFieldText(base.who, "Only on the 2nd");
  base.specialFlags |= olm::kSpecialOwnData;
  Reset(base);
  EXPECT_EQ(olm::FieldText(Stored(kBase).who), "Only on the 2nd");
  EXPECT_EQ(olm::FieldText(Chain()[0].who), "Team") << "the occurrences keep the regular data";
  const std::vector<olm::NoteRecord> before = Chain();

  sys::SetFixedNow(Day(1998, 3, 9, 11));
  base = Stored(kBase);
  base.startTime = Day(1998, 3, 9, 10);
  base.endTime = Day(1998, 3, 9, 11);
  TheRecorder().sent.clear();
  Reset(base, true);
  const olm::NoteRecord after = Stored(kBase);
  EXPECT_EQ(olm::FieldText(after.who), "Team");
  EXPECT_FALSE(after.specialFlags & olm::kSpecialOwnData);
  EXPECT_EQ(after.spareB, 0u);
  EXPECT_EQ(after.spareA, before[1].controlNumber) << "the base names the taken occurrence's successor";
  EXPECT_EQ(ChainStarts(), (Times{Day(1998, 3, 16, 10), Day(1998, 3, 23, 10), Day(1998, 3, 30, 10)}));
  EXPECT_EQ(TheRecorder().SentWith(olm::kDeactivateNote).size(), 1u);
  EXPECT_EQ(TheRecorder().SentWith(olm::kResetNote).size(), 1u) << "the service resets the base";
  EXPECT_TRUE(TheRecorder().SentWith(olm::kActivateNote).empty());
}

// Closed as "this occurrence only", the base takes the next occurrence over
// rebuilt from the regular data, and names that occurrence's successor.
TEST_F(RepeatingNotesTest, ClosingAnOccurrenceOnlyBaseRestoresTheRegularData) {
  Schedule(WeeklyBase(3));
  const std::vector<olm::NoteRecord> before = Chain();
  sys::SetFixedNow(Day(1998, 3, 2, 11));
  olm::NoteRecord base = Stored(kBase);
  olm::SetFieldText(base.who, "Changed for the close");
  base.specialFlags |= olm::kSpecialOwnData;
  base.startTime = Day(1998, 3, 9, 10);
  base.endTime = Day(1998, 3, 9, 11);
  Reset(base, true);
  const olm::NoteRecord after = Stored(kBase);
  EXPECT_EQ(olm::FieldText(after.who), "Team");
  EXPECT_EQ(after.startTime, Day(1998, 3, 9, 10));
  EXPECT_EQ(after.spareA, before[1].controlNumber);
  EXPECT_EQ(ChainStarts(), (Times{Day(1998, 3, 16, 10), Day(1998, 3, 23, 10), Day(1998, 3, 30, 10)}));
}

TEST_F(RepeatingNotesTest, AMovedDetachedBaseKeepsItsNominalTime) {
  Schedule(WeeklyBase(3));
  olm::NoteRecord base = Stored(kBase);
  base.specialFlags |= olm::kSpecialOwnData;
  base.startTime = Day(1998, 3, 3, 15);  // this week's meeting moved to Tuesday afternoon
  base.endTime = Day(1998, 3, 3, 16);
  Reset(base);
  const olm::NoteRecord after = Stored(kBase);
  EXPECT_EQ(after.startTime, Day(1998, 3, 3, 15));
  EXPECT_EQ(after.instanceTime, Day(1998, 3, 2, 10));
  EXPECT_TRUE(after.specialFlags & olm::kSpecialRepeatFromInstance);
  EXPECT_EQ(ChainStarts(), (Times{Day(1998, 3, 9, 10), Day(1998, 3, 16, 10), Day(1998, 3, 23, 10)}));
}

TEST_F(RepeatingNotesTest, LoweringTheCountDropsTheSurplus) {
  Schedule(WeeklyBase(4));
  const std::vector<olm::NoteRecord> before = Chain();
  olm::NoteRecord base = Stored(kBase);
  base.instance = 2;
  Reset(base);
  EXPECT_EQ(ChainStarts(), (Times{Day(1998, 3, 9, 10), Day(1998, 3, 16, 10)}));
  EXPECT_EQ(InstanceRecords(), 2u);
  olm::NoteRecord gone;
  gone.controlNumber = before[3].controlNumber;
  EXPECT_EQ(GetNoteByControlNumber(&gone), -1);
}

TEST_F(RepeatingNotesTest, KillingOneOccurrenceKeepsItAsAPlaceholder) {
  Schedule(WeeklyBase(4));
  const std::vector<olm::NoteRecord> before = Chain();
  olm::NoteRecord second = before[1];
  bool killed = false;
  ASSERT_EQ(KillNoteInstances(&second, &killed), 0);
  EXPECT_TRUE(killed);
  EXPECT_EQ(second.controlNumber, 0u) << "the caller deletes nothing";
  // The killed occurrence keeps its slot in time without counting: the
  // chain still holds four live occurrences.
  const Times expected{Day(1998, 3, 9, 10), Day(1998, 3, 16, 10), Day(1998, 3, 23, 10), Day(1998, 3, 30, 10),
                       Day(1998, 4, 6, 10)};
  const std::vector<olm::NoteRecord> after = Chain();
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(ChainStarts(), expected);
  EXPECT_EQ(after[1].controlNumber, before[1].controlNumber);
  EXPECT_EQ(after[1].status, olm::kStatusKilledInstance);
  EXPECT_TRUE(IsHiddenNote(after[1]));
  for (int i : {0, 2, 3}) {
    EXPECT_EQ(after[i].controlNumber, before[i].controlNumber) << i;
    EXPECT_EQ(after[i].status, olm::kStatusStartPending) << i;
  }
  EXPECT_EQ(TheRecorder().marked.front(), before[1].controlNumber) << "its views are marked";
  // A later rebuild keeps the killed occurrence in its slot.
  Reset(Stored(kBase));
  EXPECT_EQ(Chain()[1].status, olm::kStatusKilledInstance);
  EXPECT_EQ(ChainStarts(), expected);
}

// The rebuild that follows a kill may drop passed instances: the stored
// base must then name the chain as it stands, not a deleted instance.
TEST_F(RepeatingNotesTest, AKillThatDropsPassedInstancesStoresTheBasesNewLinks) {
  Schedule(WeeklyBase(4));
  const std::vector<olm::NoteRecord> before = Chain();
  olm::NoteRecord base = Stored(kBase);
  base.startTime = Day(1998, 3, 16, 10);  // moved on without a rebuild
  base.endTime = Day(1998, 3, 16, 11);
  ASSERT_EQ(UpdateNote(base), 0);
  sys::SetFixedNow(Day(1998, 3, 17, 9));
  olm::NoteRecord last = before[3];
  bool killed = false;
  KillNoteInstances(&last, &killed);
  EXPECT_EQ(Stored(kBase).spareA, before[2].controlNumber);
  ASSERT_FALSE(Chain().empty());
  EXPECT_EQ(Chain().front().startTime, Day(1998, 3, 23, 10));
}

TEST_F(RepeatingNotesTest, KillingTheBaseDeletesEveryInstance) {
  Schedule(WeeklyBase(4));
  olm::NoteRecord base = Stored(kBase);
  bool killed = false;
  ASSERT_EQ(KillNoteInstances(&base, &killed), 0);
  EXPECT_TRUE(killed);
  EXPECT_EQ(base.controlNumber, kBase) << "the caller deletes the base";
  EXPECT_EQ(InstanceRecords(), 0u);
  EXPECT_EQ(TheRecorder().SentWith(olm::kDeactivateNote).size(), 4u);
  ASSERT_EQ(DeleteNote(&base, kDeleteReturnsRecord), 0);
  EXPECT_TRUE(AllNotes().empty());
}

TEST_F(RepeatingNotesTest, AnOrphanedInstanceGoesBackToTheServiceAsAPlainNote) {
  olm::NoteRecord orphan = MakeNote(5555, Day(1998, 3, 9, 10), Day(1998, 3, 9, 11));
  orphan.spareB = 12345;  // no such base
  orphan.periodMask = kWeekly;
  orphan.specialFlags = olm::kSpecialOwnData;
  EXPECT_EQ(ExpandNoteInstances(&orphan, true, false, false), 0);
  EXPECT_EQ(orphan.controlNumber, 0u);
  const std::vector<Notice> resets = TheRecorder().SentWith(olm::kResetNote);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].note.controlNumber, 0u);
  EXPECT_EQ(resets[0].note.spareB, 0u);
  EXPECT_FALSE(olm::NoteRepeats(resets[0].note));
  EXPECT_EQ(resets[0].note.specialFlags, 0);
}

TEST_F(RepeatingNotesTest, ADetachedInstanceKeepsItsDataUntilAFullRewrite) {
  Schedule(WeeklyBase(4));
  olm::NoteRecord own = Chain()[1];
  olm::SetFieldText(own.who, "Only this once");
  own.specialFlags |= olm::kSpecialOwnData;
  Reset(own);  // the instance edited on its own
  EXPECT_EQ(olm::FieldText(Chain()[1].who), "Only this once");

  olm::NoteRecord base = Stored(kBase);
  olm::SetFieldText(base.what, "New agenda");
  Reset(base);  // without 0x8000: individual edits stay
  std::vector<olm::NoteRecord> chain = Chain();
  EXPECT_EQ(olm::FieldText(chain[1].who), "Only this once");
  EXPECT_TRUE(chain[1].specialFlags & olm::kSpecialOwnData);
  olm::NoteRecord attached = chain[0];
  MergeInstanceWithBase(&attached);
  EXPECT_EQ(olm::FieldText(attached.what), "New agenda") << "attached instances read with the base's data";

  base = Stored(kBase);
  base.specialFlags |= olm::kSpecialRewriteInstances;
  Reset(base);
  chain = Chain();
  EXPECT_EQ(olm::FieldText(chain[1].who), "Team");
  EXPECT_FALSE(chain[1].specialFlags & olm::kSpecialOwnData);
  EXPECT_EQ(chain.size(), 4u);
}

TEST_F(RepeatingNotesTest, AnAttachedInstanceReadsWithItsBasesData) {
  Schedule(WeeklyBase(2));
  olm::NoteRecord base = Stored(kBase);
  olm::SetFieldText(base.where, "Room 4");
  base.memoNumber = 4242;
  ASSERT_EQ(UpdateNote(base), 0);  // stored behind the chain's back
  olm::NoteRecord s = Chain()[0];
  ASSERT_EQ(MergeInstanceWithBase(&s), 0);
  EXPECT_EQ(olm::FieldText(s.where), "Room 4");
  EXPECT_EQ(s.startTime, Day(1998, 3, 9, 10)) << "its own time stays";
  EXPECT_EQ(s.spareB, kBase);
  EXPECT_EQ(s.memoNumber, 0u) << "no shared memo";
  base.specialFlags |= olm::kSpecialSharedMemo;
  ASSERT_EQ(UpdateNote(base), 0);
  s = Chain()[0];
  MergeInstanceWithBase(&s);
  EXPECT_EQ(s.memoNumber, 4242u);
}

// An instance is a copy of its base, memo number included: deleting a
// passed instance must not take the base's memo with it.
TEST_F(RepeatingNotesTest, TheBasesMemoOutlivesItsInstances) {
  std::vector<uint8_t> memo = MakeTextItem(6006, 13, 0, "agenda");
  ASSERT_EQ(AddItem(memo.data(), memo.size()), 0);
  olm::NoteRecord n = WeeklyBase(3);
  n.memoNumber = 6006;
  Schedule(n);
  sys::SetFixedNow(Day(1998, 3, 24, 12));
  olm::NoteRecord base = Stored(kBase);
  base.startTime = Day(1998, 3, 23, 10);
  base.endTime = Day(1998, 3, 23, 11);
  Reset(base);
  EXPECT_EQ(ChainStarts().front(), Day(1998, 3, 30, 10));
  std::vector<uint8_t> read(480, 0);
  sys::StoreU32(read.data() + 4, 6006);
  uint32_t length = 0;
  EXPECT_EQ(ReadItemByNumber(read.data(), 0, &length), 0) << "the memo went with a passed instance";
}

TEST_F(RepeatingNotesTest, InstanceNumbersAvoidLiveNotesAndReuseDeadRecords) {
  const uint32_t p = 1000000;  // candidate(k) = p / (k + 1) + p % 256
  const uint32_t low = p % 256;
  EXPECT_EQ(PickInstanceControlNumber(p, 1, 7, 0), p / 2 + low);
  ASSERT_EQ(AddNote(MakeNote(p / 2 + low, Day(1998, 3, 2), Day(1998, 3, 2, 1))), 0);
  EXPECT_EQ(PickInstanceControlNumber(p, 1, 7, 0), p / 3 + low) << "the next candidate when the first is taken";
  EXPECT_EQ(PickInstanceControlNumber(p, 1, 7, p / 3 + low), p / 2 + low + 1)
      << "never the excluded one: upwards from the first candidate";
  olm::NoteRecord dead = MakeNote(p / 3 + low, Day(1998, 3, 2), Day(1998, 3, 2, 1), 2, olm::kStatusDead);
  dead.ownerId = 8;
  ASSERT_EQ(AddNote(dead), 0);
  EXPECT_EQ(PickInstanceControlNumber(p, 1, 7, 0), p / 2 + low + 1) << "another owner's dead record stays";
  dead.ownerId = 7;
  ASSERT_EQ(UpdateNote(dead), 0);
  EXPECT_EQ(PickInstanceControlNumber(p, 1, 7, 0), p / 3 + low) << "a dead record of the owner is reused";
  olm::NoteRecord gone;
  gone.controlNumber = p / 3 + low;
  EXPECT_EQ(GetNoteByControlNumber(&gone), -1) << "after it was deleted";
}

TEST_F(RepeatingNotesTest, UpdateKilledInstanceReportsAndAppliesTheStatus) {
  Schedule(WeeklyBase(2));
  olm::NoteRecord s = Chain()[0];
  EXPECT_EQ(UpdateKilledInstance(s, true), 0);
  bool killed = false;
  olm::NoteRecord victim = s;
  KillNoteInstances(&victim, &killed);
  s.status = olm::kStatusClosed;
  EXPECT_EQ(UpdateKilledInstance(s, false), 1);
  EXPECT_EQ(Stored(s.controlNumber).status, olm::kStatusKilledInstance);
  EXPECT_EQ(UpdateKilledInstance(s, true), 1);
  EXPECT_EQ(Stored(s.controlNumber).status, olm::kStatusClosed);
}

// One change of a repeating note does a bounded work and logs a bounded
// number of lines, whatever its repeat fields say: a count of 65,535
// occurrences (more than the repeat dialog takes) with every rule at its
// most wrote and logged 65,535 instances (the rule stuck at the end of the
// valid times gave the same occurrence again and again).
TEST_F(RepeatingNotesTest, AChangeOfANoteWithEveryRepeatFieldAtItsMostDoesABoundedWork) {
  struct Rule {
    const char* name;
    uint32_t period;
    uint16_t periodMask;
    uint16_t periodFlags;
  };
  const Rule rules[] = {
      {"every field at its most", 0xFFFFFFFF, 0xFFFF, 0xFFFF},
      {"weekly, every 255", 0, 0xFF00 | kWeekly, 0},
      {"every weekday rule, every 255", 0, 0xFF00, 0xFFFF},
      {"every second, every 255", 1, 0xFF00, 0},
  };
  uint32_t base = kBase;
  for (const Rule& rule : rules) {
    ReopenLog();
    olm::NoteRecord n = WeeklyBase(65535);
    n.controlNumber = base;
    n.period = rule.period;
    n.periodMask = rule.periodMask;
    n.periodFlags = rule.periodFlags;
    n.periodCutoff = 0xFFFFFFFF;
    ExpandIfRepeating(&n);
    std::vector<olm::NoteRecord> instances;
    for (const olm::NoteRecord& note : AllNotes()) {
      if (note.spareB == base) instances.push_back(note);
    }
    EXPECT_LE(instances.size(), kMostInstancesKept) << rule.name;
    EXPECT_LE(n.instance, kMostInstancesKept) << rule.name;
    // Every occurrence a time of its own, later than the base's.
    std::set<uint32_t> starts;
    for (const olm::NoteRecord& s : instances) {
      if (IsKilledInstance(s)) continue;
      EXPECT_TRUE(olm::IsValidTime(s.startTime)) << rule.name;
      EXPECT_GT(s.startTime, n.startTime) << rule.name;
      EXPECT_TRUE(starts.insert(s.startTime).second) << rule.name << ": twice " << s.startTime;
    }
    const std::string log = LogText();
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 100) << rule.name;
    base += 100000;
  }
}

// What a real repeating note asks for is kept: a daily note with the most
// the repeat dialog takes, 9,999 occurrences ahead, gets every one.
TEST_F(RepeatingNotesTest, ADailyNoteGetsTheMostOccurrencesTheRepeatDialogTakes) {
  olm::NoteRecord n = WeeklyBase(kMostInstancesKept);
  n.periodMask = 6;  // daily
  Schedule(n);
  std::set<uint32_t> starts;
  for (const olm::NoteRecord& note : AllNotes()) {
    if (note.spareB == kBase && !IsKilledInstance(note)) starts.insert(note.startTime);
  }
  ASSERT_EQ(starts.size(), static_cast<size_t>(kMostInstancesKept));
  EXPECT_EQ(*starts.begin(), Day(1998, 3, 3, 10));
  EXPECT_EQ(Stored(kBase).instance, kMostInstancesKept);
}

// The repeats end where the valid times end: a weekly note of the last
// December that can be written gets the occurrences left and a killed
// placeholder; rebuilt later it keeps that end.
TEST_F(RepeatingNotesTest, AChainEndsWhereTheValidTimesEnd) {
  olm::NoteRecord n = WeeklyBase(6);
  n.startTime = Day(2037, 12, 10, 10);
  n.endTime = n.startTime + 3600;
  Schedule(n);
  const std::vector<olm::NoteRecord> chain = Chain();
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(chain[2].startTime, Day(2037, 12, 31, 10));
  EXPECT_TRUE(IsKilledInstance(chain[3]));
  EXPECT_EQ(chain[3].spareA, 0u);
  olm::NoteRecord again = Stored(kBase);
  again.specialFlags |= olm::kSpecialRewriteInstances;
  Reset(again);
  EXPECT_EQ(Chain().size(), 4u);
  EXPECT_EQ(InstanceRecords(), 4u);
  EXPECT_TRUE(IsKilledInstance(Chain().back()));
}

}  // namespace
}  // namespace notedb::testing
