// Purging notes by range.
#include <gtest/gtest.h>

#include <set>

#include "notedb/item_store.h"
#include "notedb/note_purge.h"
#include "notedb/note_store.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

// Stores small sets of notes, purges a time range and compares the control numbers that are left
// with those expected. SetUp opens a fresh database for a test, and Remaining collects the
// survivors through AllNotes. The tables tie a row to its note by position alone, so the loop that
// adds and the loop that checks must count from the same number.
class NotePurgeTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    Open();
  }
  std::set<uint32_t> Remaining() {
    std::set<uint32_t> out;
    for (const olm::NoteRecord& n : AllNotes()) out.insert(n.controlNumber);
    return out;
  }
};

struct PurgeCase {
  const char* what;
  uint32_t start, end, absolute, postingTime;
  int16_t status;
  bool purged;
};

TEST_F(NotePurgeTest, OnlyNotesWhollyInsideTheRangeGo) {
  const uint32_t from = Day(1998, 1, 1);
  const uint32_t to = Day(1998, 2, 1);
  const uint32_t in = Day(1998, 1, 10, 9);
  const uint32_t after = Day(1998, 2, 10);
  const uint32_t undated = 1000;
  const PurgeCase cases[] = {
      {"inside", in, in + 3600, in, 0, 2, true},
      {"both ends included", from, to, from, 0, 2, true},
      {"ends after the range", in, after, in, 0, 2, false},
      {"due after the range", in, in + 3600, after, 0, 2, false},
      {"starts before the range", from - 1, in, in, 0, 2, false},
      {"undated, closed, posted in range", undated, 0, 0, in, 9, false},  // see the second test
      {"phone book entry", olm::kPhoneBookStartTime, olm::kPhoneBookStartTime, 0, in, 9, false},
  };
  // Rows get the numbers 101 to 107, and the check after the purge restarts at 100 to meet them
  // again in the same order.
  uint32_t number = 100;
  for (const PurgeCase& c : cases) {
    // The fixed 2 is the note's type; only times and status vary, so a wrong result points at one
    // of those.
    olm::NoteRecord note = MakeNote(++number, c.start, c.end, 2, c.status);
    note.absolute = c.absolute;
    note.postingTime = c.postingTime;
    ASSERT_EQ(AddNote(note), 0) << c.what;
  }
  ASSERT_EQ(PurgeNoteRange(from, to), 0);
  const std::set<uint32_t> remaining = Remaining();
  number = 100;
  for (const PurgeCase& c : cases) {
    EXPECT_EQ(remaining.count(++number) == 0, c.purged) << c.what;
  }
}

// A purge of everything up to a time (the automatic purge) also takes the
// undated notes that were closed or killed in that time.
TEST_F(NotePurgeTest, UndatedNotesGoWhenClosedOrKilledInTheRange) {
  const uint32_t to = Day(1998, 2, 1);
  const uint32_t posted = Day(1998, 1, 10);
  const PurgeCase cases[] = {
      {"closed, posted in range", 0, 0, 0, posted, 9, true},
      {"killed, posted in range", 0, 0, 0, posted, 10, true},
      {"scheduled, posted in range", 0, 0, 0, posted, 2, false},
      {"closed, posted after the range", 0, 0, 0, to + 1, 9, false},
      {"closed, no posting time, number in range", 0, 0, 0, 0, 9, true},
  };
  // The five notes get posted + 1 to posted + 5, all inside the range. The last row has no posting
  // time, so its control number decides and it goes; the row posted at to + 1 stays although its
  // number lies in range, because a posting time comes first.
  uint32_t number = posted;  // control numbers are times too
  for (const PurgeCase& c : cases) {
    olm::NoteRecord note = MakeNote(++number, c.start, c.end, 2, c.status);
    note.absolute = c.absolute;
    note.postingTime = c.postingTime;
    ASSERT_EQ(AddNote(note), 0) << c.what;
  }
  ASSERT_EQ(DBPurgeNoteRange(0, to, PurgeCallback), 0);
  const std::set<uint32_t> remaining = Remaining();
  number = posted;
  for (const PurgeCase& c : cases) EXPECT_EQ(remaining.count(++number) == 0, c.purged) << c.what;
}

TEST_F(NotePurgeTest, PurgedNotesTakeTheirMemosAndACallbackMayKeepNotes) {
  const uint32_t in = Day(1998, 1, 10, 9);
  for (uint32_t n = 1; n <= 6; ++n) {
    olm::NoteRecord note = MakeNote(n, in + n * 60, in + n * 60 + 30);
    note.memoNumber = 7000 + n;
    std::vector<uint8_t> memo = MakeTextItem(7000 + n, 13, 0, "memo");
    ASSERT_EQ(AddItem(memo.data(), memo.size()), 0);
    ASSERT_EQ(AddNote(note), 0);
  }
  // Keep the even ones.
  auto keepEven = [](uint32_t, uint32_t, const olm::NoteRecord& note) {
    olm::NoteRecord other;
    other.controlNumber = 1;
    // The result is ignored because note 1 is itself purged and may be gone by the time later
    // notes are offered.
    GetNoteByControlNumber(&other);  // a callback that reads must not derail the walk
    return note.controlNumber % 2 == 0 ? 0 : 1;
  };
  ASSERT_EQ(DBPurgeNoteRange(Day(1998, 1, 1), Day(1998, 2, 1), keepEven), 0);
  EXPECT_EQ(Remaining(), (std::set<uint32_t>{2, 4, 6}));
  for (uint32_t n = 1; n <= 6; ++n) {
    std::vector<uint8_t> item(480, 0);
    // The read takes the wanted number from offset 4 of the buffer. Memo 7001 must have gone with
    // note 1, while 7002 must still be readable.
    sys::StoreU32(item.data() + 4, 7000 + n);
    uint32_t length = 0;
    EXPECT_EQ(ReadItemByNumber(item.data(), 0, &length) == 0, n % 2 == 0) << n;
  }
}

}  // namespace
}  // namespace notedb::testing
