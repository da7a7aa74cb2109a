// The summary list's lines as tables: overlap marks against a brute-force
// count, held and marked flags, name sort keys and the sort.
#include "client/views/summary_entries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

// 1700000000 leaves 80000 seconds past midnight, so this is 1699920000, and offsets such as 9 *
// 3600 added to it read as hours of the day.
constexpr uint32_t kDay = 1700000000 - 1700000000 % 86400;  // a day in 2023, UTC midnight

SummaryEntry Entry(uint32_t start, uint32_t end, uint16_t flags = 0) {
  SummaryEntry e;
  e.start = start;
  e.end = end;
  e.flags = flags;
  return e;
}

// The entries run 9:00-10:00, 9:30-10:30, 10:00-11:00 and 12:00-13:00. The first meets the second
// and the second meets the third, but the third starts exactly when the first ends, and touching
// is no overlap; hence two pairs, yet three marked entries.
TEST(SummaryOverlaps, ThreeChainedAppointmentsGiveTwoPairsAndMarkAllThree) {
  const uint32_t h = 3600;
  std::vector<SummaryEntry> e = {Entry(kDay + 9 * h, kDay + 10 * h), Entry(kDay + 9 * h + 1800, kDay + 10 * h + 1800),
                                 Entry(kDay + 10 * h, kDay + 11 * h), Entry(kDay + 12 * h, kDay + 13 * h)};
  EXPECT_EQ(MarkSummaryOverlaps(e.data(), 4), 2);
  EXPECT_TRUE(e[0].flags & kEntryOverlaps);
  EXPECT_TRUE(e[1].flags & kEntryOverlaps);
  EXPECT_TRUE(e[2].flags & kEntryOverlaps);
  EXPECT_FALSE(e[3].flags & kEntryOverlaps);
}

// The second entry lies wholly inside the first, so only the first one's kEntryMarked keeps the
// pair from counting, and the unmarked partner must stay clear as well.
TEST(SummaryOverlaps, ADoneEntryNeverOverlaps) {
  std::vector<SummaryEntry> e = {Entry(kDay, kDay + 3600, kEntryMarked), Entry(kDay + 60, kDay + 600)};
  EXPECT_EQ(MarkSummaryOverlaps(e.data(), 2), 0);
  EXPECT_FALSE(e[1].flags & kEntryOverlaps);
}

TEST(SummaryOverlaps, TheSweepEqualsThePairTestOnRandomListsInAnyOrder) {
  // The fixed seed gives the same lists on every run, so the round number printed by a failure is
  // enough to find its list again.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + static_cast<int>(rng() % 60);
    std::vector<SummaryEntry> e;
    for (int i = 0; i < n; ++i) {
      uint32_t start = kDay + rng() % 20000;
      uint32_t end = rng() % 4 == 0 ? start : start + rng() % 5000;  // some without an end
      // Only the start is replaced. The end stays near kDay, so such an entry can still be the
      // earlier one of a pair but not the later one.
      if (rng() % 10 == 0) start = 5;                                  // not a valid time
      e.push_back(Entry(start, end, rng() % 7 == 0 ? kEntryMarked : 0));
    }
    // Copied before MarkSummaryOverlaps writes flags into e, so both methods start from the same
    // input.
    std::vector<SummaryEntry> brute = e;
    const int expected = CountSummaryOverlapsBruteForce(brute.data(), n);
    // The flags of the pair test, entry by entry.
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        // The two sides of a pair have different conditions: the entry listed first needs an end
        // after its start, the one listed later only a valid start. An entry without an end can
        // therefore be overlapped by an earlier one but overlaps nothing listed after it.
        const bool qi = brute[i].end > brute[i].start && brute[i].end >= kFirstValidTime &&
                        !(brute[i].flags & kEntryMarked);
        const bool qj = !(brute[j].flags & kEntryMarked) && brute[j].start >= kFirstValidTime;
        if (qi && qj && brute[j].start < brute[i].end) {
          brute[i].flags |= kEntryOverlaps;
          brute[j].flags |= kEntryOverlaps;
        }
      }
    }
    ASSERT_EQ(MarkSummaryOverlaps(e.data(), n), expected) << round;
    // Compares the whole flag word, so the sweep must also leave kEntryMarked as it found it.
    for (int i = 0; i < n; ++i) ASSERT_EQ(e[i].flags, brute[i].flags) << round << " " << i;
  }
}

NoteRecord Who(const char* who) {
  NoteRecord note;
  InitNoteRecord(&note);
  SetFieldText(note.who, who);
  return note;
}

// A key is the part to sort by, a \x07, then the name as entered. Titles and suffixes drop out of
// the first part, and a name with a comma is taken whole. A leading asterisk, or options without a
// name order, give the bare text with no separator.
TEST(SummarySortKeys, NamesFileByTheirOrder) {
  struct Case {
    const char* who;
    uint16_t options;
    // The expected keys are joined from two pieces because a hex escape takes every hex digit
    // after it: written in one literal, "\x07Ann" would read the A as part of the escape.
    std::string key;
  } cases[] = {
      {"Ann Smith Jr.", kSortLastName, std::string("Smith\x07") + "Ann Smith Jr."},
      {"Smith, Ann", kSortLastName, std::string("Smith, Ann\x07") + "Smith, Ann"},
      {"Dr. John Carter", kSortFirstName, std::string("John Carter\x07") + "Dr. John Carter"},
      {"John Carter PhD", kSortLastName, std::string("Carter\x07") + "John Carter PhD"},
      {"Cher", kSortLastName, std::string("Cher\x07") + "Cher"},
      {"Mr Ms", kSortFirstName, std::string("Ms\x07") + "Mr Ms"},  // the last word is never a title
      {"*Acme Corp", kSortLastName, "*Acme Corp"},
      {"Ann \"*\" Smith", kSortLastName, std::string("Smith\x07") + "Ann \"*\" Smith"},
      {"Ann Smith", 0x0001, "Ann Smith"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPersonName(Who(c.who), c.options), c.key) << c.who;
  NoteRecord note = Who("x");
  SetFieldText(note.where, "555-1234");
  SetFieldText(note.comment, "Main St");
  EXPECT_EQ(FormatPersonName(note, kSortWhere), "555-1234");
  // With both options set, the comment wins over the where field.
  EXPECT_EQ(FormatPersonName(note, kSortComment | kSortWhere), "Main St");
}

TEST(SummarySort, OrdersCaseBlindAndDescendingOnRequest) {
  SummaryListBuild list;
  for (const char* name : {"carter", "Adams", "baker"}) {
    SummaryEntry e;
    strcpy(e.text, name);
    list.entries.push_back(e);
    // keys runs parallel to entries: the key at an index belongs to the entry at that index, so
    // both must grow together.
    list.keys.push_back(name);
  }
  // Copied before the first sort, which empties keys and would leave nothing to sort the second
  // list by.
  SummaryListBuild down = list;
  SortSummaryEntries(&list, kSortLastName);
  EXPECT_STREQ(list.entries[0].text, "Adams");
  EXPECT_STREQ(list.entries[1].text, "baker");
  EXPECT_STREQ(list.entries[2].text, "carter");
  EXPECT_TRUE(list.keys.empty());
  SortSummaryEntries(&down, kSortLastName | kSortDescending);
  EXPECT_STREQ(down.entries[0].text, "carter");
}

TEST(SummaryEntries, HeldAndMarkedFlagsAndTheHeldMark) {
  ASSERT_EQ(SetFixedTimeZone(), 0);
  const uint32_t day = TruncateToUnit(kUnitDay, 1750000000);
  NoteRecord notes[3];
  for (NoteRecord& n : notes) {
    InitNoteRecord(&n);
    n.type = 2;
    n.granularity = 4;
    n.postType = 1;
  }
  // 16:00 lies between now (8:00) and the end of the hold (17:00), so this pending note is the one
  // expected to be held.
  notes[0].startTime = notes[0].absolute = day + 16 * 3600;
  notes[0].status = kStatusStartPending;
  notes[1].startTime = notes[1].absolute = day + 18 * 3600;  // after the hold
  notes[1].status = kStatusStartPending;
  notes[2].startTime = notes[2].absolute = day + 9 * 3600;
  notes[2].status = kStatusClosed;
  notes[2].specialFlags = 0x0010;
  SummaryLineSettings settings;
  settings.now = day + 8 * 3600;
  settings.holdUntil = day + 17 * 3600;
  SummaryListBuild list;
  BuildSummaryEntries(notes, 3, &list, 0, 2, kUnitDay, day, day + 86399, settings);
  ASSERT_EQ(list.entries.size(), 3u);
  // Tested for equality, not by mask: no other flag may be set beside the expected one.
  EXPECT_EQ(list.entries[0].flags, kEntryHeld);
  EXPECT_EQ(list.entries[0].text[0], 'Z');
  EXPECT_EQ(list.entries[1].flags, 0);
  EXPECT_EQ(list.entries[2].flags, kEntryMarked);
  // After the hold has passed nothing is held.
  settings.now = day + 17 * 3600 + 1;
  // A fresh list, built from the first note alone: the same note that was held at 8:00 must lose
  // both flag and mark one second after 17:00.
  SummaryListBuild later;
  BuildSummaryEntries(notes, 1, &later, 0, 2, kUnitDay, day, day + 86399, settings);
  EXPECT_EQ(later.entries[0].flags, 0);
  EXPECT_NE(later.entries[0].text[0], 'Z');
}

TEST(SummaryEntries, NeverMoreThan9999AndTheFinestUnitCarriesOver) {
  std::vector<NoteRecord> notes(60);
  for (NoteRecord& n : notes) {
    InitNoteRecord(&n);
    n.startTime = kDay;
    n.granularity = 6;
  }
  // One 5 among the 6s is enough to make finestUnit 5, so the lower number counts as the finer
  // unit.
  notes[3].granularity = 5;
  SummaryListBuild list;
  SummaryLineSettings settings;
  BuildSummaryEntries(notes.data(), 60, &list, 0, 3, 0, 0, kLastValidTime, settings);
  EXPECT_EQ(list.finestUnit, 5);
  // Padded with blank entries up to 9990, so that the next build, which appends from there, has
  // room for just 9 of its 60 notes.
  list.entries.resize(9990);
  BuildSummaryEntries(notes.data(), 60, &list, 9990, 3, 0, 0, kLastValidTime, settings);
  EXPECT_EQ(list.entries.size(), 9999u);
  EXPECT_EQ(list.finestUnit, 5);
}

}  // namespace
}  // namespace olm
