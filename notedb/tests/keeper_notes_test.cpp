// The keeper program serving note requests, run against the service
// stand-in: schedule, fetch, change, close and kill notes, repeating notes
// and their chains, purges by range, retrievals and range changes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "notedb/tests/keeper_rig.h"
#include "notedb/tests/keeper_test_support.h"

namespace notedb::testing {
namespace {

class KeeperNotesTest : public KeeperRig {
 protected:
  // The rig comes first, then the service, and the keeper last, because the keeper exchanges its
  // messages with that service.
  void SetUp() override {
    KeeperRig::SetUp();
    StartService();
    StartKeeper();
  }

  // The note lasts one hour: a start of 10:00 gives an end of 11:00. Tests that move a note have
  // to move endTime along with startTime themselves.
  olm::NoteRecord Note(uint32_t number, uint32_t start, const std::string& what) {
    olm::NoteRecord n = MakeNote(number, start, start + 3600);
    olm::SetFieldText(n.what, what);
    return n;
  }

  // The notes of a RetrieveNotes reply for `templ` (the reply's count and
  // its first note).
  ServiceElement Retrieve(const olm::NoteRecord& templ) {
    // Counted before sending, so that the wait below ends on the reply to this request and not on
    // one left from an earlier Fetch or Retrieve.
    const size_t before = ReceivedWith(olm::kNoteReply).size();
    // The 9 and the 1234 come back in the reply as requestParam and requestValue, which the
    // thousand-note test checks; changing them here breaks it.
    SendNote(olm::kRetrieveNotes, templ, {1, 4321, 5, 9, 1234});
    const std::vector<ServiceElement> replies = WaitFor(olm::kNoteReply, before + 1);
    // A fatal ASSERT cannot be used in a function that returns a value, so a missing reply is
    // recorded as a failure and the code goes on. The caller then gets the last older reply, or an
    // empty element if there was none.
    EXPECT_GT(replies.size(), before);
    return replies.empty() ? ServiceElement{} : replies.back();
  }

  // Builds a search record whose only set limits are its two times; a test then fills in the
  // fields it wants to search or limit by. Status 0 still counts as a named value in a range
  // change, which is why the range change tests on groups and owners put 16 there instead.
  olm::NoteRecord RangeTemplate(uint32_t from, uint32_t to) {
    olm::NoteRecord t;
    olm::InitNoteRecord(&t);
    t.type = 0;
    t.priority = 0;
    t.granularity = 0;
    t.status = 0;
    t.controlNumber = 0;
    t.startTime = from;
    t.endTime = to;
    t.duration = 0;
    return t;
  }
};

TEST_F(KeeperNotesTest, SchedulesFetchesChangesClosesAndKillsNotes) {
  const uint32_t start = Day(1998, 3, 2, 10);
  Schedule(Note(700001, start, "Dentist"));
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(700001, &got));
  EXPECT_EQ(olm::FieldText(got.what), "Dentist");
  EXPECT_EQ(got.startTime, start);
  EXPECT_NE(got.postingTime, 0u) << "stamped when stored";

  // Starts from the fetched record, so the change carries the posting time and whatever else the
  // keeper stored.
  olm::NoteRecord changed = got;
  olm::SetFieldText(changed.what, "Dentist moved");
  changed.startTime = start + 7200;
  changed.endTime = start + 10800;
  SendNote(olm::kResetNote, changed);
  // There is no wait between the change and this Fetch: the keeper takes requests in the order
  // sent, so the reply already shows the change. The tests below lean on the same order.
  ASSERT_TRUE(Fetch(700001, &got));
  EXPECT_EQ(olm::FieldText(got.what), "Dentist moved");
  EXPECT_EQ(got.startTime, start + 7200);

  got.status = olm::kStatusClosed;
  SendNote(olm::kCloseNote, got);
  ASSERT_TRUE(Fetch(700001, &got));
  EXPECT_EQ(got.status, olm::kStatusClosed);

  SendNote(olm::kKillNote, got);
  // Fetch returns false for a number that is not stored, which is how the tests show that a note
  // is gone.
  EXPECT_FALSE(Fetch(700001, &got));

  // Every request's buffer came back, and each was answered in order.
  const std::vector<ServiceElement> replies = ReceivedWith(olm::kNoteReply);
  // Four fetches were made, so there are four replies. The last one followed the kill and
  // therefore has a count of 0.
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[3].count, 0);
  EXPECT_EQ(replies[3].returneePid, 4321) << "the reply goes to the asker";
  // The four buffers belong to the schedule, reset, close and kill requests. Fetches are answered
  // with a note reply and are not part of this count.
  EXPECT_TRUE(WaitForReturns(4));
}

TEST_F(KeeperNotesTest, DeferringStoresTheDeferralAndClearingItOnceDropsIt) {
  Schedule(Note(700003, Day(1998, 3, 2, 10), "Call back"));
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(700003, &got));
  got.status = olm::kStatusDeferred;
  got.deferTime = Day(1998, 3, 2, 10, 15);
  SendNote(olm::kDeferNote, got);
  ASSERT_TRUE(Fetch(700003, &got));
  EXPECT_EQ(got.status, olm::kStatusDeferred);
  EXPECT_EQ(got.deferTime, Day(1998, 3, 2, 10, 15));
  // The flag works for one store: the keeper zeroes deferTime and takes the flag off again, so a
  // later change can set a new deferral without losing it.
  got.specialFlags |= olm::kSpecialClearDeferOnPost;
  SendNote(olm::kResetNote, got);
  ASSERT_TRUE(Fetch(700003, &got));
  EXPECT_EQ(got.deferTime, 0u);
  EXPECT_EQ(got.specialFlags & olm::kSpecialClearDeferOnPost, 0);
}

TEST_F(KeeperNotesTest, ClosingARepeatingNoteWhoseRepeatHasEndedKillsItThroughTheService) {
  olm::NoteRecord base = Note(800200000, Day(1998, 3, 2, 10), "Ended");
  base.periodMask = 7;
  base.status = olm::kStatusStartPending;
  Schedule(base);
  olm::NoteRecord closing = base;
  closing.status = olm::kStatusClosed;
  // With no next due time in the record, the repeat counts as ended. The keeper then stores
  // nothing and sends a kill request to the service, so the base is still there, unclosed, when it
  // is fetched below.
  closing.absolute = 0;
  SendNote(olm::kCloseNote, closing);
  const std::vector<ServiceElement> kills = WaitFor(olm::kKillNote);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].Note().controlNumber, 800200000u);
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(800200000, &got));
  EXPECT_EQ(got.status, olm::kStatusStartPending) << "nothing stored";
}

TEST_F(KeeperNotesTest, DumpNoteBaseWritesEveryNoteAndItemToTheLog) {
  Schedule(Note(700004, Day(1998, 3, 2, 10), "Dumped"));
  Send(olm::kAddItem, MakeTextItem(500100, olm::kItemMemoText, 0, std::string(700, 'd')));
  SendCode(olm::kDumpNoteBase);
  // The status request follows the dump, so once its "Server PID:" line is in the log, the dump
  // has been written and the counts below can be taken without another wait.
  SendCode(olm::kLogStatus);
  ASSERT_TRUE(WaitForLog("Server PID:"));
  EXPECT_EQ(KeeperLogCount("Note Dump"), 1u);
  EXPECT_EQ(KeeperLogCount("Item Dump"), 1u);
}

TEST_F(KeeperNotesTest, FetchOfAMissingNoteRepliesWithoutNoteAndTheRequestUnchanged) {
  olm::NoteRecord asked = Note(123456, Day(1998, 3, 2, 10), "Not stored");
  SendNote(olm::kFetchNote, asked);
  const std::vector<ServiceElement> replies = WaitFor(olm::kNoteReply);
  ASSERT_EQ(replies.size(), 1u);
  // The count is what tells a missing note from a found one. The record in the reply is filled
  // either way, here with the asker's own text.
  EXPECT_EQ(replies[0].count, 0);
  EXPECT_EQ(olm::FieldText(replies[0].Note().what), "Not stored");
}

// ScheduleNote under a stored number: the stored note revised (it carries
// the stored note's posting time) or sent again (it reads as the stored
// note does) is rewritten; another note that came by the number (numbered
// from a counter that did not know the database) is refused and said, and
// the stored note stays. Before, the other note replaced it silently.
TEST_F(KeeperNotesTest, ScheduleOfAStoredNumberRevisesThatNoteAndRefusesAnother) {
  Schedule(Note(700002, Day(1998, 3, 3, 9), "First"));
  olm::NoteRecord stored;
  ASSERT_TRUE(Fetch(700002, &stored));

  // Same number, but another text and another day, and not taken from the stored record, so it is
  // neither a revision nor a repeat of the first note.
  Schedule(Note(700002, Day(1998, 3, 4, 9), "Another"));
  const std::vector<ServiceElement> told = WaitFor(olm::kChangeNotStored);
  ASSERT_EQ(told.size(), 1u);
  // The message text is read from byte 144 as a C string, so the payload's size is checked first
  // with an ASSERT that stops the test.
  ASSERT_GE(told[0].payload.size(), 480u);
  const std::string text(reinterpret_cast<const char*>(told[0].payload.data()) + 144);
  EXPECT_NE(text.find("A change could not be stored: its number belongs to another stored note"), std::string::npos)
      << text;
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(700002, &got));
  EXPECT_EQ(olm::FieldText(got.what), "First");
  EXPECT_EQ(got.startTime, Day(1998, 3, 3, 9));

  // Sent again as it was first sent (a keeper that ended before its answer).
  Schedule(Note(700002, Day(1998, 3, 3, 9), "First"));
  // The copy of the stored record carries its posting time. That marks it as a revision, even
  // though both text and times now differ from what is stored.
  olm::NoteRecord revised = stored;
  olm::SetFieldText(revised.what, "Second");
  revised.startTime = Day(1998, 3, 5, 9);
  revised.endTime = revised.startTime + 3600;
  Schedule(revised);
  ASSERT_TRUE(Fetch(700002, &got));
  EXPECT_EQ(olm::FieldText(got.what), "Second");
  EXPECT_EQ(got.startTime, Day(1998, 3, 5, 9));
  // Still the single refusal from before: neither the note sent again nor the revision was turned
  // down.
  EXPECT_EQ(ReceivedWith(olm::kChangeNotStored).size(), 1u);
  // The range covers the old day and the new one. A count of 1 shows that the rewrite left no
  // entry behind under 3 March.
  const ServiceElement all = Retrieve(RangeTemplate(Day(1998, 3, 1), Day(1998, 4, 1)));
  EXPECT_EQ(all.count, 1);
}

TEST_F(KeeperNotesTest, RepeatingNoteIsExpandedIntoItsChainAndKilledWithIt) {
  olm::NoteRecord base = Note(800000000, Day(1998, 3, 2, 10), "Weekly");
  base.periodMask = 7;  // every week
  base.instance = 4;
  base.granularity = 4;
  base.status = olm::kStatusStartPending;
  Schedule(base);

  // The range runs past the fourth occurrence on 30 March, so a fifth on 6 April would be counted
  // too if the keeper made one too many.
  const olm::NoteRecord month = RangeTemplate(Day(1998, 3, 1), Day(1998, 4, 30));
  ServiceElement reply = Retrieve(month);
  EXPECT_EQ(reply.count, 5) << "the base and its four occurrences ahead";
  EXPECT_EQ(reply.Note().controlNumber, 800000000u) << "the earliest first";

  // The chain: base -> 1 -> 2 -> 3 -> 4 through spareA, weekly starts.
  olm::NoteRecord stored;
  ASSERT_TRUE(Fetch(800000000, &stored));
  // spareA holds the number of the next note in the chain and 0 at its end; spareB of an
  // occurrence holds the number of its base.
  uint32_t next = stored.spareA;
  uint32_t previousStart = stored.startTime;
  for (int i = 0; i < 4; ++i) {
    olm::NoteRecord instance;
    ASSERT_TRUE(Fetch(next, &instance)) << "instance " << i + 1;
    EXPECT_EQ(instance.spareB, 800000000u);
    // Seven days of 86400 seconds after the one before: 2 March gives 9, 16, 23 and 30 March, each
    // at 10:00.
    EXPECT_EQ(instance.startTime, previousStart + 7 * 86400);
    EXPECT_EQ(olm::FieldText(instance.what), "Weekly") << "an attached instance reads as its base";
    previousStart = instance.startTime;
    next = instance.spareA;
  }
  EXPECT_EQ(next, 0u);

  // Killing the base takes the whole chain with it, so the range that held five notes is empty
  // afterwards.
  SendNote(olm::kKillNote, stored);
  reply = Retrieve(month);
  EXPECT_EQ(reply.count, 0);
  EXPECT_FALSE(Fetch(800000000, &stored));
  EXPECT_GE(ReceivedWith(olm::kDeactivateNote).size(), 4u) << "the service drops each instance";
}

TEST_F(KeeperNotesTest, ClosingARepeatingNoteMovesItOnAndAnOccurrenceEditedAloneKeepsItsData) {
  olm::NoteRecord base = Note(800500000, Day(1998, 3, 2, 10), "Weekly");
  olm::SetFieldText(base.who, "Team");
  base.periodMask = 7;
  // Three occurrences are kept ahead of the base, here 9, 16 and 23 March. The second of them, 16
  // March, is the one edited below.
  base.instance = 3;
  base.status = olm::kStatusStartPending;
  Schedule(base);
  olm::NoteRecord stored, first, second;
  ASSERT_TRUE(Fetch(800500000, &stored));
  ASSERT_TRUE(Fetch(stored.spareA, &first));
  ASSERT_TRUE(Fetch(first.spareA, &second));
  ASSERT_EQ(second.startTime, Day(1998, 3, 16, 10));

  olm::NoteRecord own = second;
  olm::SetFieldText(own.who, "Only once");
  // The flag marks the occurrence as having data of its own. Without it an attached occurrence
  // reads as its base, and "Team" would come back.
  own.specialFlags |= olm::kSpecialOwnData;
  SendNote(olm::kResetNote, own);
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(second.controlNumber, &got));
  EXPECT_EQ(olm::FieldText(got.who), "Only once");

  // The service closed the occurrence of 2 March and moved the base on.
  olm::NoteRecord closing = stored;
  closing.startTime = Day(1998, 3, 9, 10);
  closing.endTime = Day(1998, 3, 9, 11);
  // Taken before the close, so that only an activation caused by the close can satisfy the check
  // at the end.
  const size_t activations = ReceivedWith(olm::kActivateNote).size();
  SendNote(olm::kCloseNote, closing);
  ASSERT_TRUE(Fetch(800500000, &got));
  EXPECT_EQ(got.startTime, Day(1998, 3, 9, 10));
  std::vector<uint32_t> starts;
  std::vector<std::string> whos;
  // The limit of ten ends the walk even if the links ran in a circle; the comparison of the starts
  // would then fail instead of the test hanging.
  for (uint32_t next = got.spareA; next != 0 && starts.size() < 10;) {
    olm::NoteRecord instance;
    ASSERT_TRUE(Fetch(next, &instance));
    starts.push_back(instance.startTime);
    whos.emplace_back(olm::FieldText(instance.who));
    next = instance.spareA;
  }
  // The base has taken the place of the 9 March occurrence, and 30 March was added at the end, so
  // three are ahead again.
  EXPECT_EQ(starts, (std::vector<uint32_t>{Day(1998, 3, 16, 10), Day(1998, 3, 23, 10), Day(1998, 3, 30, 10)}));
  // The edited occurrence of 16 March keeps its own text through the move; the other two, the new
  // one included, read as the base.
  EXPECT_EQ(whos, (std::vector<std::string>{"Only once", "Team", "Team"}));
  EXPECT_EQ(Retrieve(RangeTemplate(Day(1998, 3, 1), Day(1998, 4, 30))).count, 4);
  const std::vector<ServiceElement> activated = WaitFor(olm::kActivateNote, activations + 1);
  ASSERT_GT(activated.size(), activations);
  EXPECT_EQ(activated.back().Note().startTime, Day(1998, 3, 9, 10)) << "the service lists the base anew";
}

TEST_F(KeeperNotesTest, KillingOneOccurrenceHidesItAndKeepsTheOthers) {
  olm::NoteRecord base = Note(800100000, Day(1998, 3, 2, 10), "Weekly");
  base.periodMask = 7;
  base.instance = 4;
  base.status = olm::kStatusStartPending;
  Schedule(base);
  olm::NoteRecord stored, first, second;
  ASSERT_TRUE(Fetch(800100000, &stored));
  ASSERT_TRUE(Fetch(stored.spareA, &first));
  ASSERT_TRUE(Fetch(first.spareA, &second));
  SendNote(olm::kKillNote, second);

  // A range one second wide holds just the occurrence that starts at that moment, so each
  // occurrence can be looked for alone.
  EXPECT_EQ(Retrieve(RangeTemplate(second.startTime, second.startTime + 1)).count, 0)
      << "the killed occurrence is no longer shown";
  EXPECT_EQ(Retrieve(RangeTemplate(first.startTime, first.startTime + 1)).count, 1);
  olm::NoteRecord killed;
  // The record is kept with a status of its own, because its spareA still leads on to the later
  // occurrences.
  ASSERT_TRUE(Fetch(second.controlNumber, &killed)) << "it stays in the chain";
  EXPECT_EQ(killed.status, olm::kStatusKilledInstance);
}

TEST_F(KeeperNotesTest, PurgeByRangeDeletesTheRangeAndPushesEveryView) {
  Schedule(Note(700010, Day(1998, 3, 2, 10), "March"));
  Schedule(Note(700011, Day(1998, 3, 20, 10), "March too"));
  Schedule(Note(700012, Day(1998, 6, 2, 10), "June"));
  // The view watches June, which the purge does not touch. Registering brings a first push, so the
  // count stands at 1 before the purge.
  SendNote(olm::kRegisterMonitor, RangeTemplate(Day(1998, 6, 1), Day(1998, 7, 1)), {1, 4321, 5, 0, 55});
  ASSERT_EQ(WaitFor(olm::kMonitorNotes).size(), 1u);

  olm::NoteRecord range = RangeTemplate(Day(1998, 1, 1), Day(1998, 4, 1));
  SendNote(olm::kKillNoteRange, range);
  olm::NoteRecord got;
  EXPECT_FALSE(Fetch(700010, &got));
  EXPECT_FALSE(Fetch(700011, &got));
  EXPECT_TRUE(Fetch(700012, &got));
  // The second push reaches the June view although none of its notes changed. The fetches before
  // this line have already been answered, so the purge is over.
  EXPECT_EQ(ReceivedWith(olm::kMonitorNotes).size(), 2u) << "a purge from a dated start pushes every view";
  EXPECT_TRUE(ReceivedWith(olm::kSetContext).empty());
}

TEST_F(KeeperNotesTest, AutomaticPurgeRecordsItselfInTheContextAndPushesNothing) {
  Schedule(Note(700020, Day(1998, 3, 2, 10), "Old"));
  SendNote(olm::kRegisterMonitor, RangeTemplate(Day(1998, 3, 1), Day(1998, 4, 1)), {1, 4321, 5, 0, 55});
  ASSERT_EQ(WaitFor(olm::kMonitorNotes).size(), 1u);
  // A range that begins at the first valid time is what marks a purge as automatic. One that
  // begins at a real date, as in the test above, pushes the views and leaves the context alone.
  olm::NoteRecord range = RangeTemplate(olm::kFirstValidTime, Day(1998, 4, 1));
  SendNote(olm::kKillNoteRange, range);
  const std::vector<ServiceElement> context = WaitFor(olm::kSetContext);
  ASSERT_EQ(context.size(), 1u);
  // The last number read below starts at byte 392 and takes four bytes, so 396 is the least size
  // that will do.
  ASSERT_GE(context[0].payload.size(), 396u);
  // Puts four bytes together with the lowest first: 1, 2, 0, 0 give 1 + 2 * 256 = 513. The top
  // byte is made unsigned before its shift, since as an int a value of 128 or more would be
  // shifted into the sign bit.
  auto u32 = [&](size_t at) {
    const auto& p = context[0].payload;
    return static_cast<uint32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24);
  };
  EXPECT_NE(u32(384), 0u) << "last purge";
  EXPECT_EQ(u32(388), olm::kFirstValidTime);
  EXPECT_EQ(u32(392), Day(1998, 4, 1));
  olm::NoteRecord got;
  EXPECT_FALSE(Fetch(700020, &got));
  EXPECT_EQ(ReceivedWith(olm::kMonitorNotes).size(), 1u) << "no push";
}

TEST_F(KeeperNotesTest, RetrievalAnswersAtMostAThousandAndResumesAfterTheLast) {
  const uint32_t day = Day(1998, 3, 2);
  // One note a minute: the last starts 1199 minutes after midnight, at 19:59, so all 1200 lie on
  // the same day and in the order of their numbers.
  for (uint32_t i = 0; i < 1200; ++i) {
    SendNote(olm::kScheduleNote, Note(900000 + i, day + i * 60, "Many"));
  }
  ASSERT_TRUE(WaitForReturns(1200));
  olm::NoteRecord t = RangeTemplate(Day(1998, 3, 1), Day(1998, 4, 1));
  ServiceElement reply = Retrieve(t);
  EXPECT_EQ(reply.count, 1000);
  EXPECT_EQ(reply.Note().controlNumber, 900000u);
  EXPECT_EQ(reply.requestValue, 1234u);
  EXPECT_EQ(reply.requestParam, 9);

  t.generalFlags |= 0x0002;  // after the thousandth
  // The flag makes the search go on after the note named here. 900999 is the thousandth, so 901000
  // to 901199 are left, which is 200 notes.
  t.controlNumber = 900999;
  reply = Retrieve(t);
  EXPECT_EQ(reply.count, 200);
  EXPECT_EQ(reply.Note().controlNumber, 901000u);

  t.generalFlags = 0;
  // In a retrieval template specialFlags is the most notes wanted; 0 leaves the limit at a
  // thousand.
  t.specialFlags = 10;  // at most ten
  EXPECT_EQ(Retrieve(t).count, 10);
}

TEST_F(KeeperNotesTest, PhoneBookEntriesAreRetrievedWithThePhoneBookTemplate) {
  // The start time is a fixed marker and not a date, and the entry has no end and no duration, so
  // a search by calendar dates is not the way to find it.
  olm::NoteRecord entry = Note(700030, olm::kPhoneBookStartTime, "Smith");
  entry.endTime = 0;
  entry.duration = 0;
  entry.type = olm::kNotePhoneCall;
  Schedule(entry);
  Schedule(Note(700031, Day(1998, 3, 2, 10), "Meeting"));
  // The cast wraps -9999 around to 4294957297, close to the largest 32-bit value, so the range is
  // open upwards. The meeting of 2 March has to be kept out by more than its end time.
  olm::NoteRecord t = RangeTemplate(olm::kPhoneBookStartTime, static_cast<uint32_t>(-9999));
  t.type = olm::kNotePhoneCall;
  t.generalFlags = 0x0080;
  const ServiceElement reply = Retrieve(t);
  EXPECT_EQ(reply.count, 1);
  EXPECT_EQ(reply.Note().controlNumber, 700030u);
}

TEST_F(KeeperNotesTest, RangeChangeRewritesMatchingNotesAndDeletesWhenAsked) {
  Schedule(Note(700040, Day(1998, 3, 2, 10), "A"));
  Schedule(Note(700041, Day(1998, 3, 3, 10), "B"));
  Schedule(Note(700042, Day(1998, 5, 3, 10), "Later"));
  olm::NoteRecord t = RangeTemplate(Day(1998, 3, 1), Day(1998, 4, 1));
  // The change record begins as a copy of the template, so the comment is the one field in which
  // the two differ and the one that is rewritten.
  olm::NoteRecord change = t;
  olm::SetFieldText(change.comment, "Moved to room 4");
  // One request carries both records, and their order matters: first the template that selects the
  // notes, then the change to make.
  SendNotes(olm::kChangeNoteRange, {t, change});
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(700040, &got));
  EXPECT_EQ(olm::FieldText(got.comment), "Moved to room 4");
  ASSERT_TRUE(Fetch(700041, &got));
  EXPECT_EQ(olm::FieldText(got.comment), "Moved to room 4");
  ASSERT_TRUE(Fetch(700042, &got));
  EXPECT_EQ(olm::FieldText(got.comment), "");

  // With this flag the matching notes are deleted and not rewritten, although the record still
  // holds the comment from the first change.
  change.generalFlags = 0x2000;  // delete them
  SendNotes(olm::kChangeNoteRange, {t, change});
  EXPECT_FALSE(Fetch(700040, &got));
  EXPECT_FALSE(Fetch(700041, &got));
  EXPECT_TRUE(Fetch(700042, &got));
}

TEST_F(KeeperNotesTest, ActiveNotesOfTheComingDayAreActivated) {
  Schedule(Note(700050, Day(1998, 3, 2, 10), "Due"));
  olm::NoteRecord closed = Note(700051, Day(1998, 3, 2, 11), "Closed");
  closed.status = olm::kStatusClosed;
  Schedule(closed);
  Schedule(Note(700052, Day(1998, 3, 9, 10), "Next week"));
  olm::NoteRecord t = RangeTemplate(0, Day(1998, 3, 3));
  SendNote(olm::kGetActiveNotes, t);
  // Three schedules and the request itself give four buffers. The last comes back when the walk is
  // over, so the activations can be counted.
  ASSERT_TRUE(WaitForReturns(4));
  const std::vector<ServiceElement> activated = ReceivedWith(olm::kActivateNote);
  // The closed note is passed over and the one of 9 March lies beyond the range. The count covers
  // the whole test, so scheduling these notes activated nothing either.
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0].Note().controlNumber, 700050u);
}

// With a most given (the template's specialFlags), the keeper activates a
// page: that many notes in the order of their times. The next page, asked
// from the time of the last note, begins with the notes of that time again.
TEST_F(KeeperNotesTest, ActivationGoesAPageAtATimeInTheOrderOfTheNotesTimes) {
  Schedule(Note(700070, Day(1998, 3, 2, 10), "Second"));
  Schedule(Note(700071, Day(1998, 3, 2, 9), "First"));
  Schedule(Note(700072, Day(1998, 3, 2, 11), "Third, at one time"));
  Schedule(Note(700073, Day(1998, 3, 2, 11), "Third, at one time"));
  Schedule(Note(700074, Day(1998, 3, 2, 12), "Last"));
  // Asks for one page and returns the notes activated for it, leaving out those of earlier pages
  // by the count taken before the request.
  const auto page = [&](uint32_t from, uint16_t most = 3) {
    const size_t activated = ReceivedWith(olm::kActivateNote).size();
    const size_t returns = ReceivedWith(olm::kReturnBuffer).size();
    olm::NoteRecord t = RangeTemplate(from, Day(1998, 3, 3));
    t.specialFlags = most;
    SendNote(olm::kGetActiveNotes, t);
    EXPECT_TRUE(WaitForReturns(returns + 1));  // the request's own buffer: the walk is over
    std::vector<olm::NoteRecord> notes;
    const std::vector<ServiceElement> all = ReceivedWith(olm::kActivateNote);
    for (size_t i = activated; i < all.size(); ++i) {
      for (const olm::NoteRecord& n : all[i].Notes()) notes.push_back(n);
    }
    return notes;
  };
  // Gives a set because the two notes at 11:00 may come in either order. For the same reason the
  // third note of the first page is checked by its time and not by its number.
  const auto numbers = [](const std::vector<olm::NoteRecord>& notes) {
    std::set<uint32_t> n;
    for (const olm::NoteRecord& note : notes) n.insert(note.controlNumber);
    return n;
  };

  // The request's buffer goes back saying how far the page went: the notes
  // activated and the due time of the last one.
  const auto told = [&] { return ReceivedWith(olm::kReturnBuffer).back().Note(); };

  const std::vector<olm::NoteRecord> first = page(0);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].controlNumber, 700071u);
  EXPECT_EQ(first[1].controlNumber, 700070u);
  EXPECT_EQ(first[2].absolute, Day(1998, 3, 2, 11));
  // The returned buffer uses the same field for the number of notes activated as the request used
  // for the most wanted: 3 here, and 1 for the final page.
  EXPECT_EQ(told().specialFlags, 3);
  EXPECT_EQ(told().absolute, Day(1998, 3, 2, 11));
  // Asked from 11:00, the page holds both notes of that time and the one at 12:00. One of the two
  // has been activated before, but neither can be missed.
  const std::vector<olm::NoteRecord> second = page(first[2].absolute);
  EXPECT_EQ(numbers(second), (std::set<uint32_t>{700072, 700073, 700074}));
  const std::vector<olm::NoteRecord> last = page(Day(1998, 3, 2, 12));
  EXPECT_EQ(numbers(last), std::set<uint32_t>{700074});
  EXPECT_EQ(told().specialFlags, 1);
  EXPECT_EQ(told().absolute, Day(1998, 3, 2, 12));
  // Without a most, every one.
  EXPECT_EQ(numbers(page(0, 0)).size(), 5u);
}

// A page goes to the service a buffer of notes at a time, not a buffer and
// a buffer request for each note: 150 notes due come in three buffers (64,
// 64 and 22 notes), in the order of their times, and a page of 100 in two.
TEST_F(KeeperNotesTest, ActivationSendsAPagesNotesABufferAtATime) {
  std::vector<uint32_t> inOrder;
  // 37 and 150 share no factor, so the steps hit every minute from 0 to 149 once: 0, 37, 74, 111,
  // 148, 35 and so on.
  for (uint32_t i = 0; i < 150; ++i) {
    // Stored out of the order of their times.
    const uint32_t minute = (i * 37) % 150;
    // The number rises with the minute, so the order of the numbers is the order of the times and
    // the expected list can simply be counted up.
    Schedule(Note(710000 + minute, Day(1998, 3, 2, 8) + minute * 60, "Due"));
  }
  for (uint32_t minute = 0; minute < 150; ++minute) inOrder.push_back(710000 + minute);
  const auto page = [&](uint16_t most) {
    const size_t activated = ReceivedWith(olm::kActivateNote).size();
    const size_t returns = ReceivedWith(olm::kReturnBuffer).size();
    olm::NoteRecord t = RangeTemplate(0, Day(1998, 3, 3));
    t.specialFlags = most;
    SendNote(olm::kGetActiveNotes, t);
    EXPECT_TRUE(WaitForReturns(returns + 1));
    const std::vector<ServiceElement> all = ReceivedWith(olm::kActivateNote);
    return std::vector<ServiceElement>(all.begin() + static_cast<std::ptrdiff_t>(activated), all.end());
  };
  // The notes in each buffer, in the order the buffers came; this shows how a page was split up.
  const auto sizes = [](const std::vector<ServiceElement>& buffers) {
    std::vector<size_t> n;
    for (const ServiceElement& b : buffers) n.push_back(b.Notes().size());
    return n;
  };
  const auto numbers = [](const std::vector<ServiceElement>& buffers) {
    std::vector<uint32_t> n;
    for (const ServiceElement& b : buffers) {
      for (const olm::NoteRecord& note : b.Notes()) n.push_back(note.controlNumber);
    }
    return n;
  };

  const std::vector<ServiceElement> whole = page(0);
  // 150 notes fill two buffers of 64, and the 22 that remain go in a third. A most of 0 sets no
  // limit.
  EXPECT_EQ(sizes(whole), (std::vector<size_t>{64, 64, 22}));
  EXPECT_EQ(numbers(whole), inOrder);
  const std::vector<ServiceElement> hundred = page(100);
  EXPECT_EQ(sizes(hundred), (std::vector<size_t>{64, 36}));
  EXPECT_EQ(numbers(hundred), std::vector<uint32_t>(inOrder.begin(), inOrder.begin() + 100));
  const olm::NoteRecord told = ReceivedWith(olm::kReturnBuffer).back().Note();
  EXPECT_EQ(told.specialFlags, 100);
  // The hundredth note is the one of minute 99, so the buffer names 8:00 plus 99 minutes, which is
  // 9:39.
  EXPECT_EQ(told.absolute, Day(1998, 3, 2, 8) + 99 * 60);
}

// The fields a range change may set, each only where the template names a
// value and the change record differs from both the template and the note.
TEST_F(KeeperNotesTest, RangeChangesSetGroupOwnerStatusAndCommentAsTheTemplateAsks) {
  struct Fixture {
    uint32_t number;
    int day;
    uint32_t group;
    uint32_t owner;
    uint32_t list;
  };
  // The notes differ in group, owner and list, so a case shows both what a template field selects
  // and what it lets the change set.
  const Fixture fixture[] = {
      {700060, 2, 5, 11, 77},
      {700061, 3, 5, 12, 78},
      {700062, 4, 6, 11, 77},
  };
  struct Expected {
    uint32_t group, owner;
    int16_t status;
    const char* comment;
  };
  struct Case {
    const char* name;
    // Shapes the template t and the change k, which arrive as equal records; a field left alone in
    // both is therefore not changed.
    std::function<void(olm::NoteRecord* t, olm::NoteRecord* k)> shape;
    Expected expected[3];
  };
  const int16_t s = olm::kStatusScheduled;
  const Case cases[] = {
      {"nothing named", [](olm::NoteRecord*, olm::NoteRecord* k) { k->groupId = 9; k->ownerId = 9; },
       {{5, 11, s, ""}, {5, 12, s, ""}, {6, 11, s, ""}}},
      {"the group's notes move to another group", [](olm::NoteRecord* t, olm::NoteRecord* k) {
         // The group in the template also selects: the third note, of group 6, stays as it was.
         t->groupId = 5;
         k->groupId = 8;
       }, {{8, 11, s, ""}, {8, 12, s, ""}, {6, 11, s, ""}}},
      {"a new owner", [](olm::NoteRecord* t, olm::NoteRecord* k) {
         // The owner in the template does not select. It only says that owners are to be set, so
         // the note of owner 12 gets owner 13 as well.
         t->ownerId = 11;
         k->ownerId = 13;
       }, {{5, 13, s, ""}, {5, 13, s, ""}, {6, 13, s, ""}}},
      {"owner 1000 stands for no owner", [](olm::NoteRecord* t, olm::NoteRecord* k) {
         t->ownerId = 11;
         k->ownerId = 1000;
       }, {{5, 0, s, ""}, {5, 0, s, ""}, {6, 0, s, ""}}},
      {"a status", [](olm::NoteRecord* t, olm::NoteRecord* k) {
         // Status 0 in the template lets the change's status through for the notes in the range,
         // where 16, the setting made for the other cases, holds it back.
         t->status = 0;
         k->status = olm::kStatusClosed;
       }, {{5, 11, 9, ""}, {5, 12, 9, ""}, {6, 11, 9, ""}}},
      {"status 16 changes no status", [](olm::NoteRecord* t, olm::NoteRecord* k) {
         t->status = 16;
         k->status = olm::kStatusClosed;
       }, {{5, 11, s, ""}, {5, 12, s, ""}, {6, 11, s, ""}}},
      {"only the notes of one distribution list", [](olm::NoteRecord* t, olm::NoteRecord* k) {
         // The list number selects as the group does: the note on list 78 gets no comment.
         t->distributionListId = 77;
         k->generalFlags = 0x0400;
         olm::SetFieldText(k->comment, "Listed");
       }, {{5, 11, s, "Listed"}, {5, 12, s, ""}, {6, 11, s, "Listed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scheduling the same three numbers again puts back what the case before changed. Their text
    // and times stay the same, so the keeper takes them as the stored notes sent again and does
    // not refuse them.
    for (const Fixture& f : fixture) {
      olm::NoteRecord n = Note(f.number, Day(1998, 3, f.day, 10), "Range");
      n.groupId = f.group;
      n.ownerId = f.owner;
      n.distributionListId = f.list;
      n.status = s;
      Schedule(n);
    }
    olm::NoteRecord t = RangeTemplate(Day(1998, 3, 1), Day(1998, 3, 8));
    t.status = 16;
    // Copied before the case shapes either record. In the first case k gets group 9 while t still
    // names none, and so nothing is changed.
    olm::NoteRecord k = t;
    c.shape(&t, &k);
    const size_t returned = ReceivedWith(olm::kReturnBuffer).size();
    SendNotes(olm::kChangeNoteRange, {t, k});
    // Waits for the buffer of the change itself, counted on top of those returned for the
    // schedules of this and the earlier cases.
    ASSERT_TRUE(WaitForReturns(returned + 1));
    for (int i = 0; i < 3; ++i) {
      olm::NoteRecord got;
      ASSERT_TRUE(Fetch(fixture[i].number, &got));
      EXPECT_EQ(got.groupId, c.expected[i].group) << i;
      EXPECT_EQ(got.ownerId, c.expected[i].owner) << i;
      EXPECT_EQ(got.status, c.expected[i].status) << i;
      EXPECT_EQ(olm::FieldText(got.comment), c.expected[i].comment) << i;
    }
  }
}

// A change that moves a note in the time index (its group is part of the
// key) does not make the walk pass over the notes that shared its times.
TEST_F(KeeperNotesTest, ARangeChangeOfTheGroupReachesEveryNoteOfTheSameTimes) {
  // All four notes have the same start and end, so in the index they differ by other parts of the
  // key, and the change from group 5 to 8 moves each one while the walk is among them.
  const uint32_t start = Day(1998, 3, 2, 10);
  for (uint32_t n = 700090; n < 700094; ++n) {
    olm::NoteRecord note = Note(n, start, "Same time");
    note.groupId = 5;
    Schedule(note);
  }
  olm::NoteRecord t = RangeTemplate(Day(1998, 3, 1), Day(1998, 3, 8));
  t.status = 16;
  t.groupId = 5;
  olm::NoteRecord k = t;
  k.groupId = 8;
  SendNotes(olm::kChangeNoteRange, {t, k});
  for (uint32_t n = 700090; n < 700094; ++n) {
    olm::NoteRecord got;
    ASSERT_TRUE(Fetch(n, &got));
    EXPECT_EQ(got.groupId, 8u) << n;
  }
}

TEST_F(KeeperNotesTest, APurgeDeletesEveryNoteOfTheRangeWithItsMemo) {
  const uint32_t start = Day(1998, 3, 2, 10);
  for (uint32_t n = 0; n < 6; ++n) {
    Send(olm::kAddItem, MakeTextItem(500200 + n, olm::kItemMemoText, 0, "Memo"));
    // n / 2 puts two notes at each of 10:00, 11:00 and 12:00, so the purge also has to get through
    // notes that share a time.
    olm::NoteRecord note = Note(700100 + n, start + (n / 2) * 3600, "Purged");
    note.memoNumber = 500200 + n;
    Schedule(note);
  }
  Schedule(Note(700110, Day(1998, 4, 2, 10), "Kept"));
  SendNote(olm::kKillNoteRange, RangeTemplate(Day(1998, 3, 1), Day(1998, 3, 8)));
  EXPECT_EQ(Retrieve(RangeTemplate(Day(1998, 3, 1), Day(1998, 3, 8))).count, 0);
  EXPECT_EQ(Retrieve(RangeTemplate(Day(1998, 4, 1), Day(1998, 4, 8))).count, 1);
  for (uint32_t n = 0; n < 6; ++n) {
    // The replies add up over the loop, so without this count the reply for the previous memo
    // could be taken for this one.
    const size_t before = ReceivedWith(olm::kItemReply).size();
    Send(olm::kReadItem, MakeTextItem(500200 + n, 0, 0, ""));
    const std::vector<ServiceElement> replies = WaitFor(olm::kItemReply, before + 1);
    ASSERT_GT(replies.size(), before);
    EXPECT_EQ(replies.back().count, 0) << "the memo went with its note " << n;
  }
}

TEST_F(KeeperNotesTest, RetrievalWithASecondPeriodAnswersBothAndResumesInEither) {
  for (uint32_t i = 0; i < 3; ++i) Schedule(Note(700070 + i, Day(1998, 3, 2 + i, 10), "Week"));
  // Floating notes have times within the first day of the time scale, here one and two hours after
  // its start, so the period from 0 to 86400 finds them and the March period does not.
  Schedule(MakeNote(700080, 3600, 7200, olm::kNoteToDo, olm::kStatusStartPending));
  Schedule(MakeNote(700081, 7200, 9000, olm::kNoteToDo, olm::kStatusClosed));
  olm::NoteRecord t = RangeTemplate(Day(1998, 3, 1), Day(1998, 3, 8));
  t.spareA = 0;
  t.spareB = 86400;
  // This setting leaves out the closed note 700081, so the two periods hold three notes and one
  // note.
  t.instance = 9;  // the uncompleted floating notes

  struct Case {
    const char* name;
    uint16_t flags;
    uint32_t after;
    uint16_t most;
    int count;
    uint32_t first;
  };
  // After 700071 come 700072 of the first period and 700080 of the second, which makes 2. After
  // 700080 nothing is left, since the note behind it is closed.
  const Case cases[] = {
      {"both periods, the later first", 0, 0, 0, 4, 700070},
      {"at most two", 0, 0, 2, 2, 700070},
      {"after a note of the period searched first", 0x0002, 700071, 0, 2, 700072},
      {"after its last note the second period follows whole", 0x0002, 700072, 0, 1, 700080},
      {"after a note of the second period", 0x0002, 700080, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    olm::NoteRecord asked = t;
    asked.generalFlags = c.flags;
    asked.controlNumber = c.after;
    asked.specialFlags = c.most;
    const ServiceElement reply = Retrieve(asked);
    EXPECT_EQ(reply.count, c.count);
    // An empty reply has no first note to compare.
    if (c.count > 0) {
      EXPECT_EQ(reply.Note().controlNumber, c.first);
    }
  }
}

TEST_F(KeeperNotesTest, ClosingAnOccurrenceFilesAClosedCopyWithAMemoOfItsOwn) {
  std::vector<uint8_t> memo = MakeTextItem(500300, olm::kItemMemoText, 0, "Minutes");
  Send(olm::kAddItem, memo);
  olm::NoteRecord base = Note(800300000, Day(1998, 3, 2, 10), "Weekly review");
  base.periodMask = 7;
  base.instance = 2;
  base.status = olm::kStatusStartPending;
  base.memoNumber = 500300;
  // Asks for a closed copy to be kept when an occurrence is closed, as the base itself moves on to
  // its next date.
  base.specialFlags = olm::kSpecialFileClosedCopy;
  Schedule(base);

  olm::NoteRecord closing = base;
  closing.status = olm::kStatusClosed;
  SendNote(olm::kCloseNote, closing);
  // The keeper does not store the copy itself: it sends it to the service as a close request with
  // number 0.
  const std::vector<ServiceElement> closes = WaitFor(olm::kCloseNote);
  ASSERT_EQ(closes.size(), 1u);
  const olm::NoteRecord copy = closes[0].Note();
  EXPECT_EQ(copy.controlNumber, 0u) << "the service numbers the copy";
  EXPECT_EQ(copy.status, olm::kStatusClosed);
  EXPECT_EQ(copy.periodMask, 0) << "a plain note";
  EXPECT_EQ(copy.instance, 0);
  EXPECT_EQ(copy.spareA, 0u);
  EXPECT_EQ(olm::FieldText(copy.what), "Weekly review");
  EXPECT_EQ(copy.startTime, base.startTime);
  // Checked first, because a copy with no memo at all would also pass the check that its memo is
  // not the base's.
  ASSERT_NE(copy.memoNumber, 0u);
  EXPECT_NE(copy.memoNumber, 500300u) << "a memo of its own";

  // Reads a memo back through the keeper. No reply, or one without exactly one item, gives
  // "(none)", so a missing memo shows up as a failed comparison of texts.
  const auto memoText = [&](uint32_t number) {
    const size_t before = ReceivedWith(olm::kItemReply).size();
    Send(olm::kReadItem, MakeTextItem(number, 0, 0, ""));
    const std::vector<ServiceElement> replies = WaitFor(olm::kItemReply, before + 1);
    if (replies.size() <= before || replies.back().count != 1) return std::string("(none)");
    const auto& p = replies.back().payload;
    return std::string(olm::FieldText(reinterpret_cast<const char*>(p.data() + olm::kItemValueOffset),
                                      p.size() - olm::kItemValueOffset));
  };
  EXPECT_EQ(memoText(copy.memoNumber), "Minutes");
  // The two memos are separate items with the same text, so a later change or deletion of one
  // leaves the other as it is.
  EXPECT_EQ(memoText(500300), "Minutes") << "the base keeps its memo";
}

TEST_F(KeeperNotesTest, ResettingAKilledOccurrenceGivesItTheStatusAndStoresNothingElse) {
  olm::NoteRecord base = Note(800400000, Day(1998, 3, 2, 10), "Weekly");
  base.periodMask = 7;
  base.instance = 3;
  base.status = olm::kStatusStartPending;
  Schedule(base);
  olm::NoteRecord stored, first, second;
  ASSERT_TRUE(Fetch(800400000, &stored));
  ASSERT_TRUE(Fetch(stored.spareA, &first));
  ASSERT_TRUE(Fetch(first.spareA, &second));
  SendNote(olm::kKillNote, second);
  olm::NoteRecord killed;
  ASSERT_TRUE(Fetch(second.controlNumber, &killed));
  ASSERT_EQ(killed.status, olm::kStatusKilledInstance);

  // Made from the record fetched before the kill, so it has the links and data of the live
  // occurrence.
  olm::NoteRecord revived = second;
  revived.status = olm::kStatusStartPending;
  // Moved by an hour on purpose: if the keeper stored more than the status, the start time fetched
  // below would show it.
  revived.startTime = second.startTime + 3600;
  revived.endTime = second.endTime + 3600;
  const size_t deactivations = ReceivedWith(olm::kDeactivateNote).size();
  SendNote(olm::kResetNote, revived);
  olm::NoteRecord got;
  ASSERT_TRUE(Fetch(second.controlNumber, &got));
  EXPECT_EQ(got.status, olm::kStatusStartPending);
  EXPECT_EQ(got.startTime, second.startTime) << "only the status was taken";
  EXPECT_EQ(got.spareB, 800400000u);
  // Bringing an occurrence back also makes the keeper send the service a deactivation, counted
  // from just before the reset so that those of the kill are left out.
  EXPECT_GT(ReceivedWith(olm::kDeactivateNote).size(), deactivations);
  // Searched at the old start, since the hour added above was not stored.
  EXPECT_EQ(Retrieve(RangeTemplate(second.startTime, second.startTime + 1)).count, 1) << "shown again";
}

}  // namespace
}  // namespace notedb::testing
