// The keeper program's views: registration answered at once in pieces of
// at most 50 notes, pushed again when a matching note changes, the second
// period of a template, the monitor list, holds, diagnostic templates and
// removal.
#include <gtest/gtest.h>

#include "foundation/field_text.h"
#include "foundation/little_endian.h"
#include "foundation/request_ids.h"
#include "notedb/monitor_list.h"
#include "notedb/tests/keeper_rig.h"
#include "notedb/tests/keeper_test_support.h"

namespace notedb::testing {
namespace {

constexpr uint16_t kViewer = 4321;
constexpr uint16_t kViewerRole = 5;

class KeeperViewsTest : public KeeperRig {
 protected:
  void SetUp() override {
    KeeperRig::SetUp();
    StartService();
    StartKeeper();
  }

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

  // Schedules `n` notes a quarter of an hour apart from `start`, numbered
  // from `first`, without waiting for each.
  void ScheduleMany(uint32_t first, uint32_t start, int n) {
    const size_t before = ReceivedWith(olm::kReturnBuffer).size();
    for (int i = 0; i < n; ++i) {
      SendNote(olm::kScheduleNote, MakeNote(first + i, start + i * 900, start + i * 900 + 600));
    }
    ASSERT_TRUE(WaitForReturns(before + n, 60));
  }

  // The pieces of pushes (30 and 31) in arrival order.
  std::vector<ServiceElement> Pieces() const {
    std::vector<ServiceElement> pieces;
    for (const ServiceElement& e : Received()) {
      if (e.id == olm::kMonitorNotes || e.id == olm::kMonitorNotesMore) pieces.push_back(e);
    }
    return pieces;
  }

  std::vector<ServiceElement> WaitForPieces(size_t n) {
    std::vector<ServiceElement> pieces;
    PollFor([&] { return (pieces = Pieces()).size() >= n; });
    return pieces;
  }

  void Register(const olm::NoteRecord& templ, uint16_t viewId, uint32_t stamp, uint16_t pid = kViewer) {
    SendNote(olm::kRegisterMonitor, templ, {1, pid, kViewerRole, viewId, stamp});
  }
};

TEST_F(KeeperViewsTest, AViewOf120NotesIsAnsweredInPiecesOf50And50And20) {
  const uint32_t monday = Day(1998, 3, 2, 8);
  ScheduleMany(600000, monday, 120);
  ScheduleMany(610000, Day(1998, 4, 20, 8), 3);  // another week
  Register(Week(Day(1998, 3, 1)), 3, 777);

  const std::vector<ServiceElement> pieces = WaitForPieces(3);
  ASSERT_EQ(pieces.size(), 3u);
  const int ids[] = {30, 31, 31}, counts[] = {50, 50, 20}, words[] = {1, 2, 0};
  const uint32_t firsts[] = {600000, 600050, 600100};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pieces[i].id, ids[i]);
    EXPECT_EQ(pieces[i].count, counts[i]);
    EXPECT_EQ(pieces[i].spare, words[i]);
    EXPECT_EQ(pieces[i].returneePid, kViewer);
    EXPECT_EQ(pieces[i].returneeRole, kViewerRole);
    EXPECT_EQ(pieces[i].requestValue, 777u);
    EXPECT_EQ(pieces[i].requestParam, 3);
    EXPECT_EQ(pieces[i].length, 40u + 480u * counts[i]);
    EXPECT_EQ(pieces[i].Note().controlNumber, firsts[i]) << "in the order of their start times";
  }

  // The service hears of the view.
  const std::vector<ServiceElement> lists = WaitFor(olm::kSetMonitorList);
  ASSERT_EQ(lists.size(), 1u);
  const std::vector<MonitorListEntry> listed = DecodeMonitorList(lists[0].payload.data(), lists[0].payload.size());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].pid, kViewer);
  EXPECT_EQ(listed[0].role, kViewerRole);

  // A change outside the view pushes nothing; a change inside pushes the
  // whole view again.
  olm::NoteRecord other = MakeNote(610000, Day(1998, 4, 20, 9), Day(1998, 4, 20, 10));
  olm::SetFieldText(other.what, "Elsewhere");
  SendNote(olm::kResetNote, other);
  olm::NoteRecord inside = MakeNote(600007, monday + 7 * 900, monday + 7 * 900 + 600);
  olm::SetFieldText(inside.what, "Changed");
  SendNote(olm::kResetNote, inside);
  const std::vector<ServiceElement> again = WaitForPieces(6);
  ASSERT_EQ(again.size(), 6u);
  EXPECT_EQ(again[3].id, 30);
  EXPECT_EQ(again[3].count, 50);
  EXPECT_EQ(again[5].count, 20);
  EXPECT_EQ(again[5].spare, 0);
  ASSERT_TRUE(WaitForReturns(123 + 2));
  EXPECT_EQ(Pieces().size(), 6u) << "pushed once, for the change inside";
}

TEST_F(KeeperViewsTest, AViewWithoutNotesGetsOneEmptyPiece) {
  Register(Week(Day(1998, 3, 1)), 0, 5);
  const std::vector<ServiceElement> pieces = WaitForPieces(1);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].id, 30);
  EXPECT_EQ(pieces[0].count, 0);
  EXPECT_EQ(pieces[0].spare, 0);
}

TEST_F(KeeperViewsTest, FloatingNotesOfTheSecondPeriodFollowTheWeeksNotes) {
  ScheduleMany(600000, Day(1998, 3, 2, 8), 60);
  olm::NoteRecord floating = MakeNote(650000, 3600, 7200, olm::kNoteToDo, olm::kStatusStartPending);
  Schedule(floating);
  olm::NoteRecord done = MakeNote(650001, 3600, 7200, olm::kNoteToDo, olm::kStatusClosed);
  Schedule(done);
  olm::NoteRecord t = Week(Day(1998, 3, 1));
  t.spareA = 0;
  t.spareB = 86400;
  t.instance = 9;  // uncompleted floating notes only
  Register(t, 0, 1);
  const std::vector<ServiceElement> pieces = WaitForPieces(2);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].count, 50);
  EXPECT_EQ(pieces[1].count, 11) << "the week's 60 and the one uncompleted floating note";
  EXPECT_EQ(pieces[0].Note().controlNumber, 600000u) << "the later period first";
}

TEST_F(KeeperViewsTest, HiddenNotesAreNeverPushed) {
  const uint32_t day = Day(1998, 3, 2, 9);
  Schedule(MakeNote(600001, day, day + 600));
  Schedule(MakeNote(600002, day + 900, day + 1500, olm::kNoteAppointment, olm::kStatusKilled));
  Schedule(MakeNote(600003, day + 1800, day + 2400, olm::kNoteAppointment, olm::kStatusKilledInstance));
  Schedule(MakeNote(600004, day + 2700, day + 3300, olm::kNoteAppointment, olm::kStatusDead));
  Register(Week(Day(1998, 3, 1)), 0, 1);
  const std::vector<ServiceElement> pieces = WaitForPieces(1);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].count, 1);
}

TEST_F(KeeperViewsTest, RegisteringAViewAgainReplacesItAndViewZeroReplacesAll) {
  Register(Week(Day(1998, 3, 1)), 3, 1);
  Register(Week(Day(1998, 3, 8)), 3, 2);
  Register(Week(Day(1998, 3, 15)), 4, 3);
  std::vector<ServiceElement> lists = WaitFor(olm::kSetMonitorList, 3);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(DecodeMonitorList(lists[1].payload.data(), lists[1].payload.size()).size(), 1u);
  EXPECT_EQ(DecodeMonitorList(lists[2].payload.data(), lists[2].payload.size()).size(), 2u);
  Register(Week(Day(1998, 3, 1)), 0, 4);
  lists = WaitFor(olm::kSetMonitorList, 4);
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(DecodeMonitorList(lists[3].payload.data(), lists[3].payload.size()).size(), 1u);
}

TEST_F(KeeperViewsTest, RemovingTheLastViewClosesTheDatabase) {
  Register(Week(Day(1998, 3, 1)), 0, 1);
  Register(Week(Day(1998, 3, 1)), 0, 1, 4400);
  ASSERT_EQ(WaitForPieces(2).size(), 2u);
  SendNote(olm::kDeRegisterMonitor, Week(0), {1, kViewer, 9, 0, 0});
  std::vector<ServiceElement> lists = WaitFor(olm::kSetMonitorList, 3);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(DecodeMonitorList(lists[2].payload.data(), lists[2].payload.size()).size(), 1u);
  EXPECT_EQ(KeeperLog().find("Suspending database due to no monitors..."), std::string::npos);
  SendNote(olm::kDeRegisterMonitor, Week(0), {1, 4400, 9, 0, 0});
  EXPECT_TRUE(WaitForLog("Suspending database due to no monitors..."));
}

TEST_F(KeeperViewsTest, HeldPushesWaitForTheEndOfTheHold) {
  Register(Week(Day(1998, 3, 1)), 0, 1);
  ASSERT_EQ(WaitForPieces(1).size(), 1u);
  SendCode(olm::kHoldStarted);
  Schedule(MakeNote(600001, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10)));
  Schedule(MakeNote(600002, Day(1998, 3, 3, 9), Day(1998, 3, 3, 10)));
  EXPECT_EQ(Pieces().size(), 1u) << "nothing pushed while held";
  SendCode(olm::kHoldEnded);
  const std::vector<ServiceElement> pieces = WaitForPieces(2);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].count, 2);
}

TEST_F(KeeperViewsTest, ADiagnosticTemplateListsTheRegisteredViews) {
  olm::NoteRecord todo = Week(Day(1998, 3, 1));
  todo.type = olm::kNoteToDo;
  todo.status = 9;  // the uncompleted ones (status 0 would make it the inbox)
  Register(todo, 1, 1);
  Register(Week(Day(1998, 3, 1)), 2, 1);
  olm::NoteRecord monitor = Week(0);
  olm::SetFieldText(monitor.where, "MONITOR");
  olm::SetFieldText(monitor.what, "VIEWS");
  Register(monitor, 3, 1);
  const std::vector<ServiceElement> pieces = WaitForPieces(3);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[2].count, 3) << "every view, the diagnostic one included";
  const olm::NoteRecord first = pieces[2].Note();
  EXPECT_EQ(olm::FieldText(first.who).substr(0, 17), "View To Do List  ");
  EXPECT_EQ(olm::FieldText(first.what), "  <1 outbound>");
  EXPECT_EQ(first.privacy, 1);
}

}  // namespace
}  // namespace notedb::testing
