// A page of activations whose notes the service could not take: the walk
// of due notes moves only over the notes it sent, so that the page asked
// again from where it says it stopped lists every note it left out.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/request_ids.h"
#include "notedb/keeper_notices.h"
#include "notedb/note_range_handlers.h"
#include "notedb/note_store.h"
#include "notedb/tests/keeper_test_support.h"

namespace notedb::testing {
namespace {

// The buffers of activated notes the stand-in service takes, counted from
// 1; the one numbered g_refused (0: none) is refused.
int g_calls = 0;
int g_refused = 0;
std::vector<olm::NoteRecord> g_taken;

int TakeNotes(olm::RequestId id, const olm::NoteRecord* notes, size_t count) {
  if (id != olm::kActivateNote) return 0;
  if (++g_calls == g_refused) return -1;
  g_taken.insert(g_taken.end(), notes, notes + count);
  return 0;
}

class ActiveNotePagesTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    Open();
    g_calls = 0;
    g_refused = 0;
    g_taken.clear();
    KeeperNotices notices = DefaultKeeperNotices();
    notices.sendNotes = TakeNotes;
    SetKeeperNotices(notices);
  }

  // `count` notes due a minute apart from 08:00 on `day` March 1998.
  void StoreDueNotes(int day, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      olm::NoteRecord n = MakeNote(720000 + 1000 * day + i, DueTime(day, i), DueTime(day, i) + 600);
      n.status = olm::kStatusStartPending;
      n.absolute = n.startTime;
      ASSERT_EQ(AddNote(n), 0);
    }
  }
  static uint32_t DueTime(int day, uint32_t i) { return Day(1998, 3, day, 8) + i * 60; }

  // A page of at most `most` notes due from `from` to the end of `day`;
  // what the keeper said of it.
  olm::NoteRecord Page(int day, uint32_t from, uint16_t most) {
    olm::NoteRecord t;
    olm::InitNoteRecord(&t);
    t.type = 0;
    t.priority = 0;
    t.granularity = 0;
    t.status = 0;
    t.controlNumber = 0;
    t.startTime = from;
    t.endTime = Day(1998, 3, day + 1);
    t.duration = 0;
    t.specialFlags = most;
    EXPECT_EQ(HandleGetActiveNotes(&t), 0);
    return t;
  }
};

TEST_F(ActiveNotePagesTest, APageWithABufferTheServiceRefusedStopsAfterTheLastNoteSentAndIsAskedAgain) {
  // Buffers of 64 notes: which one is refused, and how many notes of the
  // page were sent before it.
  struct Case {
    const char* what;
    uint32_t notes;
    int refused;
    uint32_t sent;
  };
  const Case cases[] = {
      {"a buffer in the middle of the page", 200, 2, 64},
      {"the page's last buffer, which is not full", 100, 2, 64},
      {"the page's first buffer", 100, 1, 0},
  };
  // Each case on a day of its own.
  int day = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++day;
    StoreDueNotes(day, c.notes);
    const uint32_t start = Day(1998, 3, day);
    g_calls = 0;
    g_refused = c.refused;
    g_taken.clear();
    const olm::NoteRecord told = Page(day, start, 256);
    // Only what went before the refused buffer went, and the answer says
    // the page was cut short there: not the walk's last page.
    EXPECT_EQ(g_taken.size(), c.sent);
    EXPECT_EQ(told.specialFlags, c.sent);
    EXPECT_NE(told.generalFlags & olm::kActivationPageCutShort, 0);
    EXPECT_EQ(told.absolute, c.sent == 0 ? start : DueTime(day, c.sent - 1));
    // Asked again from there, the page lists every note left out, and is
    // whole.
    g_refused = 0;
    const olm::NoteRecord again = Page(day, told.absolute, 256);
    EXPECT_EQ(again.generalFlags & olm::kActivationPageCutShort, 0);
    std::set<uint32_t> listed;
    for (const olm::NoteRecord& n : g_taken) listed.insert(n.controlNumber);
    EXPECT_EQ(listed.size(), c.notes);
    EXPECT_EQ(again.absolute, DueTime(day, c.notes - 1));
  }
}

}  // namespace
}  // namespace notedb::testing
