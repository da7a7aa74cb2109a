// The keeper program's views: registration answered at once in pieces of
// at most 50 notes, pushed again when a matching note changes, the second
// period of a template, the monitor list, holds, diagnostic templates and
// removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "foundation/field_text.h"
#include "foundation/request_ids.h"
#include "notedb/monitor_list.h"
#include "notedb/tests/keeper_rig.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

// Each test runs a service and a keeper, sends requests with SendNote or SendCode, and judges the
// keeper by the elements the service receives: pushes, returned buffers, monitor lists and log
// entries. Replies arrive asynchronously, so a test first waits until a wanted number has come in
// and then asserts the count. The numbers are totals since the start of the test, so each step has
// to allow for what earlier steps produced. A view is told apart by process, view id and stamp,
// all three of which come back in every piece checked here.
constexpr uint16_t kViewer = 4321;
constexpr uint16_t kViewerRole = 5;

class KeeperViewsTest : public KeeperRig {
 protected:
  void SetUp() override {
    KeeperRig::SetUp();
    StartService();
    StartKeeper();
  }

  // A template for seven days from `from` (604800 seconds) with its filters at zero, which leaves
  // type, priority, granularity and status open. Tests narrow it by setting fields afterwards.
  // Week(0) serves where the period is not what the request turns on, as in removals.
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
    // Counted before the first send, because WaitForReturns takes a total: with 120 buffers
    // already back, a call for 3 notes waits for 123.
    const size_t before = ReceivedWith(olm::kReturnBuffer).size();
    for (int i = 0; i < n; ++i) {
      // Each note lasts ten minutes and starts fifteen after the one before it, so start times and
      // control numbers rise together. Tests rely on that when they name the first note of a
      // piece.
      SendNote(olm::kScheduleNote, MakeNote(first + i, start + i * 900, start + i * 900 + 600));
    }
    // A failed assertion in this helper ends the helper only; the calling test runs on.
    ASSERT_TRUE(WaitForReturns(before + n));
  }

  // The pieces of pushes (30 and 31) in arrival order.
  std::vector<ServiceElement> Pieces() const {
    std::vector<ServiceElement> pieces;
    for (const ServiceElement& e : Received()) {
      if (e.id == olm::kMonitorNotes || e.id == olm::kMonitorNotesMore) pieces.push_back(e);
    }
    return pieces;
  }

  // Returns the last snapshot taken, whether or not `n` was reached, and it may hold more than
  // `n`. Callers therefore assert the size before they index into the result.
  std::vector<ServiceElement> WaitForPieces(size_t n) {
    std::vector<ServiceElement> pieces;
    PollUntil([&] { return (pieces = Pieces()).size() >= n; });
    return pieces;
  }

  // Returns without waiting for the answer. The view id comes back in each piece as requestParam
  // and the stamp as requestValue, so a fresh stamp tells a new answer from pushes of an earlier
  // registration.
  void Register(const olm::NoteRecord& templ, uint16_t viewId, uint32_t stamp, uint16_t pid = kViewer) {
    SendNote(olm::kRegisterMonitor, templ, {1, pid, kViewerRole, viewId, stamp});
  }
};

TEST_F(KeeperViewsTest, AViewOf120NotesIsAnsweredInPiecesOf50And50And20) {
  // The last of the 120 notes starts 119 * 900 seconds, or 29 hours 45 minutes, later: Tuesday at
  // 13:45, still inside the registered week.
  const uint32_t monday = Day(1998, 3, 2, 8);
  ScheduleMany(600000, monday, 120);
  ScheduleMany(610000, Day(1998, 4, 20, 8), 3);  // another week
  Register(Week(Day(1998, 3, 1)), 3, 777);

  const std::vector<ServiceElement> pieces = WaitForPieces(3);
  ASSERT_EQ(pieces.size(), 3u);
  // Only the first piece has id 30. `spare` numbers the pieces while more are to follow and is 0
  // on the last one, so a reader knows the view is complete.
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
    // 40 bytes precede the notes and each note takes 480: a full piece is 24040 bytes long, the
    // last one here 9640.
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
  // Keeps the start ScheduleMany gave note 600007, seven quarters of an hour after the first, so
  // that its place and the pieces' sizes stay the same and only the text differs.
  olm::NoteRecord inside = MakeNote(600007, monday + 7 * 900, monday + 7 * 900 + 600);
  olm::SetFieldText(inside.what, "Changed");
  SendNote(olm::kResetNote, inside);
  const std::vector<ServiceElement> again = WaitForPieces(6);
  ASSERT_EQ(again.size(), 6u);
  EXPECT_EQ(again[3].id, 30);
  EXPECT_EQ(again[3].count, 50);
  EXPECT_EQ(again[5].count, 20);
  EXPECT_EQ(again[5].spare, 0);
  // 123 scheduled notes and two resets. The final count is taken only once both resets' buffers
  // are back, so that the change outside the view has had its turn as well.
  ASSERT_TRUE(WaitForReturns(123 + 2));
  EXPECT_EQ(Pieces().size(), 6u) << "pushed once, for the change inside";
}

TEST_F(KeeperViewsTest, AViewWithoutNotesGetsOneEmptyPiece) {
  Register(Week(Day(1998, 3, 1)), 0, 5);
  const std::vector<ServiceElement> pieces = WaitForPieces(1);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].id, 30);
  EXPECT_EQ(pieces[0].count, 0);
  // The one piece is first and last at once: id 30 for the first, spare 0 for the last. An empty
  // view is still answered, so a viewer need not guess whether its request got through.
  EXPECT_EQ(pieces[0].spare, 0);
}

TEST_F(KeeperViewsTest, FloatingNotesOfTheSecondPeriodFollowTheWeeksNotes) {
  ScheduleMany(600000, Day(1998, 3, 2, 8), 60);
  // Start and end are small numbers, 3600 and 7200, not a date in 1998. They fall in the
  // template's second period, 0 to 86400, and outside its week.
  olm::NoteRecord floating = MakeNote(650000, 3600, 7200, olm::kNoteToDo, olm::kStatusStartPending);
  Schedule(floating);
  // Has the same times as the note above, so only the status filter of the second period can keep
  // it out.
  olm::NoteRecord done = MakeNote(650001, 3600, 7200, olm::kNoteToDo, olm::kStatusClosed);
  Schedule(done);
  olm::NoteRecord t = Week(Day(1998, 3, 1));
  // spareA and spareB bound the second period, and `instance` is the status limit that applies to
  // it; the week's own filters are left open.
  t.spareA = 0;
  t.spareB = 86400;
  t.instance = 9;  // uncompleted floating notes only
  Register(t, 0, 1);
  const std::vector<ServiceElement> pieces = WaitForPieces(2);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].count, 50);
  // 60 + 1 = 61 notes, cut as 50 and 11. The two periods share one run of pieces; the second does
  // not begin a new one.
  EXPECT_EQ(pieces[1].count, 11) << "the week's 60 and the one uncompleted floating note";
  EXPECT_EQ(pieces[0].Note().controlNumber, 600000u) << "the later period first";
}

TEST_F(KeeperViewsTest, HiddenNotesAreNeverPushed) {
  const uint32_t day = Day(1998, 3, 2, 9);
  Schedule(MakeNote(600001, day, day + 600));
  // This note and the next two lie in the week just as the first does and have its type, so a
  // count of 1 can only come from their statuses.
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
  // The list sizes run 1, 1, 2, 1. The second registration of view 3 replaces the first, view 4
  // adds an entry, and view 0 clears both before it goes in. While the views fit, the list has an
  // entry for each view, even when two belong to one process.
  EXPECT_EQ(DecodeMonitorList(lists[1].payload.data(), lists[1].payload.size()).size(), 1u);
  EXPECT_EQ(DecodeMonitorList(lists[2].payload.data(), lists[2].payload.size()).size(), 2u);
  Register(Week(Day(1998, 3, 1)), 0, 4);
  lists = WaitFor(olm::kSetMonitorList, 4);
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(DecodeMonitorList(lists[3].payload.data(), lists[3].payload.size()).size(), 1u);
}

TEST_F(KeeperViewsTest, RemovingTheLastViewClosesTheDatabase) {
  Register(Week(Day(1998, 3, 1)), 0, 1);
  // View 0 replaces only the views of its own process, so this registration leaves the first
  // viewer's in place.
  Register(Week(Day(1998, 3, 1)), 0, 1, 4400);
  ASSERT_EQ(WaitForPieces(2).size(), 2u);
  // The removal carries role 9 although the view was registered with role 5, and its period
  // differs too; the process is what has to match. View id 0 stands for all of its views.
  SendNote(olm::kDeRegisterMonitor, Week(0), {1, kViewer, 9, 0, 0});
  std::vector<ServiceElement> lists = WaitFor(olm::kSetMonitorList, 3);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(DecodeMonitorList(lists[2].payload.data(), lists[2].payload.size()).size(), 1u);
  // Looked for only after the third list has arrived, which shows that the first removal was
  // carried out while one view was still left.
  EXPECT_EQ(KeeperLog().find("Suspending database due to no monitors..."), std::string::npos);
  SendNote(olm::kDeRegisterMonitor, Week(0), {1, 4400, 9, 0, 0});
  EXPECT_TRUE(WaitForLog("Suspending database due to no monitors..."));
}

TEST_F(KeeperViewsTest, HeldPushesWaitForTheEndOfTheHold) {
  Register(Week(Day(1998, 3, 1)), 0, 1);
  ASSERT_EQ(WaitForPieces(1).size(), 1u);
  SendCode(olm::kHoldStarted);
  // Both changes fall under the hold, and the first push after it already has both notes: the view
  // is read when it is pushed, not when it is marked.
  Schedule(MakeNote(600001, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10)));
  Schedule(MakeNote(600002, Day(1998, 3, 3, 9), Day(1998, 3, 3, 10)));
  EXPECT_EQ(Pieces().size(), 1u) << "nothing pushed while held";
  SendCode(olm::kHoldEnded);
  const std::vector<ServiceElement> pieces = WaitForPieces(2);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].count, 2);
}

// Told that pieces wait at the service for a process that lags behind,
// the keeper sends that process no more of its pushes, goes on with the
// pushes to every other process, and answers every request meanwhile (it
// never waits for buffers the service keeps back); told to go on, it sends
// the rest from where it stopped. A resume that names no process (a keeper
// started again is told so first) ends every hold.
TEST_F(KeeperViewsTest, PushesHeldForASlowReaderWaitWhileOtherViewersAreServedAndGoOnWhenResumed) {
  constexpr uint16_t kOther = kViewer + 1;
  // 499 * 900 seconds is 124 hours 45 minutes, so the last note starts on Saturday at 12:45 and
  // all 500 stay within the week that ends on Sunday.
  ScheduleMany(600000, Day(1998, 3, 2, 8), 500);  // 10 pieces: two batches
  ScheduleMany(620000, Day(1998, 4, 20, 8), 3);   // another week
  Register(Week(Day(1998, 3, 1)), 3, 777);
  ASSERT_EQ(WaitForPieces(10).size(), 10u);
  SendCode(olm::kHoldPushes, kViewer);
  // The same view with a new stamp: 777 marks the ten pieces sent before the hold, 778 the ones
  // that must wait for the resume.
  Register(Week(Day(1998, 3, 1)), 3, 778);
  // Another process's view goes at once.
  Register(Week(Day(1998, 4, 19)), 4, 900, kOther);
  // Ten pieces from before the hold and one for the other process. The held view was registered
  // first, so the eleventh piece also shows that it does not block the one behind it.
  std::vector<ServiceElement> pieces = WaitForPieces(11);
  ASSERT_EQ(pieces.size(), 11u);
  EXPECT_EQ(pieces[10].returneePid, kOther);
  EXPECT_EQ(pieces[10].requestValue, 900u);
  EXPECT_EQ(pieces[10].count, 3);
  olm::NoteRecord got;
  // Notes near the beginning, the middle and the end of the 500. These fetches are sent after the
  // held registration, so their answers also show that the keeper has moved past it before the
  // pieces are counted again.
  for (uint32_t n : {600010u, 600300u, 600499u}) {
    ASSERT_TRUE(Fetch(n, &got)) << n;
    EXPECT_EQ(got.controlNumber, n);
  }
  EXPECT_EQ(Pieces().size(), 11u) << "nothing pushed to the held process";
  SendCode(olm::kResumePushes, kViewer);
  // 11 pieces so far and the 10 of the held view make 21.
  pieces = WaitForPieces(21);
  ASSERT_EQ(pieces.size(), 21u);
  // Its whole view, in order (each piece's first note is recorded).
  int notes = 0;
  for (size_t i = 11; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].returneePid, kViewer);
    EXPECT_EQ(pieces[i].requestValue, 778u);
    // Piece 11 begins with 600000 and piece 20 with 600450, so no piece is lost, repeated or out
    // of order.
    EXPECT_EQ(pieces[i].Note().controlNumber, 600000u + 50 * (i - 11)) << i;
    notes += pieces[i].count;
  }
  EXPECT_EQ(notes, 500);
  EXPECT_EQ(pieces.back().spare, 0);
  // Held again, both processes; a resume naming none lets both go.
  SendCode(olm::kHoldPushes, kViewer);
  SendCode(olm::kHoldPushes, kOther);
  Register(Week(Day(1998, 3, 1)), 3, 779);
  Register(Week(Day(1998, 4, 19)), 4, 901, kOther);
  // A round trip after both registrations, so that the count below is not taken before the keeper
  // has got to them.
  ASSERT_TRUE(Fetch(600001, &got));
  EXPECT_EQ(Pieces().size(), 21u) << "nothing pushed to the held processes";
  SendCode(olm::kResumePushes, 0);
  // 21 + 10 + 1 = 32.
  pieces = WaitForPieces(32);
  ASSERT_EQ(pieces.size(), 32u);
  // Counted by stamp because the order in which the two processes are served after the resume is
  // not laid down.
  EXPECT_EQ(std::count_if(pieces.begin() + 21, pieces.end(), [](const ServiceElement& e) { return e.requestValue == 779u; }), 10);
  EXPECT_EQ(std::count_if(pieces.begin() + 21, pieces.end(), [](const ServiceElement& e) { return e.requestValue == 901u; }), 1);
}

TEST_F(KeeperViewsTest, ADiagnosticTemplateListsTheRegisteredViews) {
  olm::NoteRecord todo = Week(Day(1998, 3, 1));
  todo.type = olm::kNoteToDo;
  todo.status = 9;  // the uncompleted ones (status 0 would make it the inbox)
  Register(todo, 1, 1);
  Register(Week(Day(1998, 3, 1)), 2, 1);
  // The texts in `where` and `what` turn the template into a diagnostic one: its answer has a note
  // for each registered view instead of stored notes.
  olm::NoteRecord monitor = Week(0);
  olm::SetFieldText(monitor.where, "MONITOR");
  olm::SetFieldText(monitor.what, "VIEWS");
  Register(monitor, 3, 1);
  // The first two views match no stored note and get one empty piece each, so the diagnostic
  // answer is the third piece.
  const std::vector<ServiceElement> pieces = WaitForPieces(3);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[2].count, 3) << "every view, the diagnostic one included";
  const olm::NoteRecord first = pieces[2].Note();
  // Compares the first 17 characters, the title and its two blanks, and leaves the rest of the
  // field open. The first note describes the first registered view, the to-do one.
  EXPECT_EQ(olm::FieldText(first.who).substr(0, 17), "View To Do List  ");
  EXPECT_EQ(olm::FieldText(first.what), "  <1 outbound>");
  EXPECT_EQ(first.privacy, 1);
}

// The template options the client's views use, each registered as a view
// of its own over one fixture week: the count of the answer and its first
// note (the earliest start) tell what was selected.
TEST_F(KeeperViewsTest, TemplateOptionsSelectTheNotesOfAView) {
  struct Fixture {
    uint32_t number;
    int day;
    int16_t type;
    int16_t status;
    const char* who;
    const char* what;
    uint32_t group;
    int16_t priority;
    uint32_t memo;
    int16_t granularity;
  };
  // One note a day, in order of number, so the lowest number that a template selects is also the
  // first note of its answer. The last one would match many of the cases but is hidden and must
  // not be counted.
  const Fixture fixture[] = {
      {620001, 2, olm::kNoteAppointment, olm::kStatusStartPending, "Dr Miller", "Dentist", 0, 0, 0, 4},
      {620002, 3, olm::kNoteToDo, olm::kStatusClosed, "", "Garden work", 44, 2, 0, 4},
      {620003, 4, olm::kNotePhoneCall, olm::kStatusUnscheduled, "", "Call parents", 0, 2, 500900, 4},
      {620004, 5, olm::kNoteMeeting, olm::kStatusAlarmPending, "Board", "Parent meeting", 0, 0, 0, 3},
      {620005, 6, olm::kNoteToDo, olm::kStatusDeferred, "", "Tax return", 0, 1, 0, 4},
      {620006, 7, olm::kNoteAppointment, olm::kStatusKilled, "", "Dentist again", 0, 0, 0, 4},  // hidden
  };
  for (const Fixture& f : fixture) {
    olm::NoteRecord n = MakeNote(f.number, Day(1998, 3, f.day, 9), Day(1998, 3, f.day, 10), f.type, f.status);
    olm::SetFieldText(n.who, f.who);
    olm::SetFieldText(n.what, f.what);
    n.groupId = f.group;
    n.priority = f.priority;
    n.memoNumber = f.memo;
    n.granularity = f.granularity;
    Schedule(n);
  }
  // Lies outside the fixture week but has the type of 620003, so a week's view that ignored its
  // period would count one phone call too many.
  olm::NoteRecord entry = MakeNote(620010, olm::kPhoneBookStartTime, 0, olm::kNotePhoneCall);
  olm::SetFieldText(entry.who, "Smith");
  Schedule(entry);

  struct Case {
    const char* name;
    // Changes a fresh Week template before it is registered; whatever it leaves alone stays open.
    std::function<void(olm::NoteRecord*)> shape;
    int count;
    // Compared only when `count` is above 0, since an empty answer has no first note.
    uint32_t first;
  };
  // The text cases lean on "Garden work": it contains "den" but does not begin with it, so that
  // case finds only "Dentist", and "work" finds nothing.
  const Case cases[] = {
      {"the whole week", [](olm::NoteRecord*) {}, 5, 620001},
      {"the period alone decides", [](olm::NoteRecord* t) {
         // No fixture note has this type or this `who`, so the filters would select nothing if
         // they counted. The answer of all 5 shows that the flag turns them off.
         t->generalFlags = 0x0010;
         t->type = olm::kNoteRunProgram;
         olm::SetFieldText(t->who, "Nobody");
       }, 5, 620001},
      {"a text begins the note's, in any case", [](olm::NoteRecord* t) { olm::SetFieldText(t->what, "den"); }, 1,
       620001},
      {"a text inside is no beginning", [](olm::NoteRecord* t) { olm::SetFieldText(t->what, "work"); }, 0, 0},
      {"contained, in any case", [](olm::NoteRecord* t) {
         // Finds "Dentist", "Call parents" and "Parent meeting", where "ent" stands inside the
         // text in either case.
         t->generalFlags = 0x0040;
         olm::SetFieldText(t->what, "ENT");
       }, 3, 620001},
      {"the who text", [](olm::NoteRecord* t) { olm::SetFieldText(t->who, "board"); }, 1, 620004},
      {"one type", [](olm::NoteRecord* t) { t->type = olm::kNoteToDo; }, 2, 620002},
      {"a type set", [](olm::NoteRecord* t) { t->type = 0x100 | 0x40 | 0x08; }, 3, 620002},
      {"a group", [](olm::NoteRecord* t) { t->groupId = 44; }, 1, 620002},
      {"a memo number", [](olm::NoteRecord* t) { t->memoNumber = 500900; }, 1, 620003},
      {"a priority", [](olm::NoteRecord* t) { t->priority = 2; }, 2, 620002},
      {"exact granularity and status", [](olm::NoteRecord* t) {
         t->generalFlags = 0x1000;
         t->granularity = 3;
         t->status = olm::kStatusAlarmPending;
       }, 1, 620004},
      {"exact, with granularity 2 and status 1 meaning any", [](olm::NoteRecord* t) {
         t->generalFlags = 0x1000;
         // The fixture notes have granularity 3 or 4, so comparing 2 literally would select none
         // of them.
         t->granularity = 2;
         t->status = 1;
       }, 5, 620001},
      {"status below 9, unscheduled counting as 8", [](olm::NoteRecord* t) {
         t->generalFlags = 0x8000;
         // Leaves out only the closed note. The unscheduled one stays in because it is taken as 8,
         // which is below 9.
         t->status = 9;
       }, 4, 620001},
      {"status at least 8", [](olm::NoteRecord* t) {
         t->generalFlags = 0x8000;
         // A negative status turns the limit round: 8 or more instead of less. That selects the
         // closed note and the unscheduled one, 620002 and 620003.
         t->status = -8;
       }, 2, 620002},
      {"type and priority through the type index", [](olm::NoteRecord* t) {
         t->generalFlags = 0x2000;
         t->type = olm::kNoteToDo;
         // The fixture has two to-do notes in view, with priorities 2 and 1; the priority leaves
         // "Tax return".
         t->priority = 1;
       }, 1, 620005},
      {"a type through the type index", [](olm::NoteRecord* t) {
         t->generalFlags = 0x2000;
         t->type = olm::kNotePhoneCall;
       }, 1, 620003},
      {"the phone book", [](olm::NoteRecord* t) {
         t->startTime = olm::kPhoneBookStartTime;
         // Wraps to 4294957297 as an unsigned time. The whole period is replaced, which keeps the
         // week's own phone call out of the answer.
         t->endTime = static_cast<uint32_t>(-9999);
         t->type = olm::kNotePhoneCall;
         t->generalFlags = 0x0080;
       }, 1, 620010},
  };
  // Starts at 1 because view 0 would replace all the process's views. Each case gets its own id
  // and stamp, and earlier views stay registered; as no note changes, they push nothing more.
  uint16_t viewId = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    olm::NoteRecord t = Week(Day(1998, 3, 1));
    c.shape(&t);
    const size_t before = Pieces().size();
    Register(t, viewId, 9000 + viewId);
    // One piece per case is enough, since no case selects more than 50 notes.
    const std::vector<ServiceElement> pieces = WaitForPieces(before + 1);
    ASSERT_EQ(pieces.size(), before + 1);
    const ServiceElement& answer = pieces.back();
    EXPECT_EQ(answer.id, olm::kMonitorNotes);
    EXPECT_EQ(answer.requestParam, viewId);
    EXPECT_EQ(answer.requestValue, 9000u + viewId);
    EXPECT_EQ(answer.spare, 0);
    EXPECT_EQ(answer.count, c.count);
    if (c.count > 0) {
      EXPECT_EQ(answer.Note().controlNumber, c.first);
    }
    ++viewId;
  }
}

// Every request that stores or deletes a note pushes the views that show
// it, before or after the change, and no other view.
TEST_F(KeeperViewsTest, EveryNoteChangePushesTheViewsThatShowTheNote) {
  olm::NoteRecord all = Week(Day(1998, 3, 1));
  olm::NoteRecord open = all;
  // With flag 0x8000 the status is an upper limit that is itself left out, so closed notes drop
  // from this view.
  open.status = olm::kStatusClosed;  // the uncompleted notes
  open.generalFlags = 0x8000;
  olm::NoteRecord elsewhere = Week(Day(1998, 4, 5));
  // No note of this test falls in this week, so a push of this view can only come from its second
  // period.
  olm::NoteRecord floating = Week(Day(1998, 5, 3));
  floating.spareA = 0;
  floating.spareB = 86400;
  floating.instance = 9;
  Register(all, 1, 1);
  Register(open, 2, 2);
  Register(elsewhere, 3, 3);
  Register(floating, 4, 4);
  ASSERT_EQ(WaitForPieces(4).size(), 4u);
  // Each step below counts the buffers come back before it: the
  // registrations' must all be in.
  ASSERT_TRUE(WaitForReturns(4));

  // The last push of each view so far.
  const auto pushes = [&](int viewId) {
    // Collects all of the view's pieces in arrival order. Its size serves as the number of pushes
    // because every push in this test fits in one piece; back() is the latest.
    std::vector<ServiceElement> some;
    for (const ServiceElement& e : Pieces()) {
      if (e.requestParam == viewId) some.push_back(e);
    }
    return some;
  };
  olm::NoteRecord a = MakeNote(630001, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10));
  olm::NoteRecord b = MakeNote(630002, Day(1998, 3, 3, 9), Day(1998, 3, 3, 10));
  // The three variants are copies of `a` and keep its control number, so the steps change one
  // stored note again and again.
  olm::NoteRecord deferred = a;
  deferred.status = olm::kStatusDeferred;
  deferred.deferTime = Day(1998, 3, 2, 9, 30);
  olm::NoteRecord closed = a;
  closed.status = olm::kStatusClosed;
  olm::NoteRecord reopened = a;
  reopened.status = olm::kStatusStartPending;
  olm::NoteRecord todo = MakeNote(630003, 3600, 7200, olm::kNoteToDo, olm::kStatusStartPending);

  struct Step {
    const char* name;
    olm::RequestId id;
    olm::NoteRecord note;
    int pushedView;       // 0: none
    int count;            // notes in that push
    int alsoPushedView;   // 0: none
    int alsoCount;
  };
  // The steps build on each other and their order matters. View 1 holds 1, 2, 2, 2, 2, 1 notes in
  // turn and view 2 holds 1, 2, 2, 1, 2, 1. In the closing step view 2 is pushed although the note
  // no longer belongs to it, because it did before the change.
  const Step steps[] = {
      {"a new note", olm::kScheduleNote, a, 1, 1, 2, 1},
      {"another", olm::kScheduleNote, b, 1, 2, 2, 2},
      {"deferred", olm::kDeferNote, deferred, 1, 2, 2, 2},
      {"closed: it leaves the uncompleted view", olm::kCloseNote, closed, 1, 2, 2, 1},
      {"reset: it comes back", olm::kResetNote, reopened, 1, 2, 2, 2},
      {"killed", olm::kKillNote, b, 1, 1, 2, 1},
      {"a floating note", olm::kScheduleNote, todo, 4, 1, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Indexed by view id; slot 0 is not used.
    std::vector<size_t> before(5);
    for (int v = 1; v <= 4; ++v) before[v] = pushes(v).size();
    const size_t returned = ReceivedWith(olm::kReturnBuffer).size();
    SendNote(step.id, step.note);
    ASSERT_TRUE(WaitForReturns(returned + 1));
    // The buffer may come back before the pushes it caused have arrived.
    PollUntil([&] {
      // Waits only for the views that should be pushed. The loop below then looks at all four, so
      // a push to a view that should have been left alone fails the exact count.
      for (int v : {step.pushedView, step.alsoPushedView}) {
        if (v != 0 && pushes(v).size() <= before[v]) return false;
      }
      return true;
    });
    for (int v = 1; v <= 4; ++v) {
      const std::vector<ServiceElement> now = pushes(v);
      const bool expected = v == step.pushedView || v == step.alsoPushedView;
      ASSERT_EQ(now.size(), before[v] + (expected ? 1 : 0)) << "view " << v;
      if (!expected) continue;
      EXPECT_EQ(now.back().count, v == step.pushedView ? step.count : step.alsoCount) << "view " << v;
      EXPECT_EQ(now.back().id, olm::kMonitorNotes);
    }
  }
}

}  // namespace
}  // namespace notedb::testing
