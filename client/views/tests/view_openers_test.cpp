// The view openers against the real service and keeper: the test process
// is the client (its reader thread hands the keeper's pieces to the summary
// list, which tells the pane of a window of the test's own). Each view kind
// is opened the way the client window opens it, schedules are stepped over
// a month end and a daylight change, the to-do and floating notes filters
// choose what the keeper sends, a find wraps round the pane's list, and the
// View, filter and Find dialogs are driven through the modal hook and
// rendered to PNG. The pure steps of the openers are checked in tables.
#include "client/views/view_openers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "client/core/date_time_text.h"
#include "client/core/view_filters.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/views/find_text.h"
#include "client/views/list_filters.h"
#include "client/views/note_list.h"
#include "client/views/summary_list.h"
#include "client/views/summary_pane.h"
#include "client/views/summary_request.h"
#include "client/views/summary_types.h"
#include "client/views/tests/views_back_end_fixture.h"
#include "client/views/view_dialog.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/frames/message_box.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

using testing::PollUntil;

constexpr uint32_t kDay = 86400;

uint32_t Now() { return static_cast<uint32_t>(sys::Now()); }

int HourOf(uint32_t t) {
  BrokenDownTime bt{};
  BreakDownTime(t, &bt);
  return bt.hour;
}

// --- the pure steps ---------------------------------------------------------

TEST(ViewOpenerSteps, TheScheduleCommandsBecomeTheirPeriodAndKind) {
  const uint32_t now = TruncateToUnit(kUnitDay, Now()) + 5 * 3600 + 17 * 60;
  const uint32_t day = TruncateToUnit(kUnitDay, now);
  SummaryRequest current;
  InitNoteRecord(&current);
  current.startTime = day + 3 * kDay;
  current.endTime = day + 4 * kDay - 1;
  SummaryRequest unset;
  InitNoteRecord(&unset);
  struct Row {
    const char* what;
    int unit;
    uint32_t start, end;
    const SummaryRequest* current;
    uint32_t wantStart, wantEnd;
    int wantUnit;
    SummaryKind wantKind;
  } rows[] = {
      {"today", kUnitDay, now, now, &current, day, day, kUnitDay, kSummarySchedule},
      {"a day from the current view", kUnitDay, 0, 0, &current, day + 3 * kDay, day + 3 * kDay, kUnitDay,
       kSummarySchedule},
      {"nothing shown yet: now", kUnitDay, 0, 0, &unset, day, day, kUnitDay, kSummarySchedule},
      {"the week of a time", kUnitWeek, now, 0, &current, TruncateToUnit(kUnitWeek, now),
       TruncateToUnit(kUnitWeek, now), kUnitWeek, kSummarySchedule},
      {"the month of a time", kUnitMonth, now, 0, &current, TruncateToUnit(kUnitMonth, now),
       TruncateToUnit(kUnitMonth, now), kUnitMonth, kSummarySchedule},
      {"a period with its end", 0, now, now + 7200, &current, now, now + 7200, 0, kSummaryFreePeriod},
      {"a period ending before it starts: one day", 0, now, now - 7200, &current, now, now + kDay, 0,
       kSummaryFreePeriod},
      {"a period without an end: one day", 0, now, 0, &current, now, now + kDay, 0, kSummaryFreePeriod},
      {"the floating notes", kUnitNone, 0, kDay, &current, 0, kDay, kUnitNone, kSummaryFloating},
      {"a time below the valid ones is unitless", kUnitDay, 5, 3000000, &current, 5, 3000000, kUnitNone,
       kSummaryFloating},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const SchedulePeriod p = ComputeSchedulePeriod(r.unit, r.start, r.end, *r.current, now);
    EXPECT_EQ(p.start, r.wantStart);
    EXPECT_EQ(p.end, r.wantEnd);
    EXPECT_EQ(p.granularity, r.wantUnit);
    EXPECT_EQ(p.kind, r.wantKind);
  }
}

TEST(ViewOpenerSteps, StepsCrossMonthEndsAndDaylightChangesOnWholeUnits) {
  // A month view stepped forward from March 1 shows April 1, and back.
  BrokenDownTime bt{};
  bt.year = 131;  // 2031; months count from 0
  bt.month = 2;
  bt.day = 1;
  const uint32_t march = MakeTime(&bt);
  bt.month = 3;
  const uint32_t april = MakeTime(&bt);
  bt.month = 0;
  bt.day = 31;
  const uint32_t january31 = MakeTime(&bt);
  bt.month = 1;
  bt.day = 1;
  const uint32_t february1 = MakeTime(&bt);
  EXPECT_EQ(StepSchedulePeriodStart(kUnitMonth, march, 1, 0), april);
  EXPECT_EQ(StepSchedulePeriodStart(kUnitMonth, april, -1, 0), march);
  EXPECT_EQ(StepSchedulePeriodStart(kUnitDay, january31, 1, 0), february1);
  EXPECT_EQ(StepSchedulePeriodStart(kUnitDay, february1, -1, 0), january31);
  EXPECT_EQ(StepSchedulePeriodStart(kUnitMonth, march, 12, 0), StepTimeForward(kUnitYear, march, march));
  // 0 goes back to the period of now.
  const uint32_t now = Now();
  EXPECT_EQ(StepSchedulePeriodStart(kUnitWeek, march, 0, now), TruncateToUnit(kUnitWeek, now));

  // Across a daylight change every day and week still starts at midnight.
  const uint32_t change = NextDaylightChange(march);
  if (!IsValidTime(change)) GTEST_SKIP() << "the fixed zone has no daylight saving time";
  for (int unit : {kUnitDay, kUnitWeek}) {
    const uint32_t before = TruncateToUnit(unit, change - 2 * kDay);
    uint32_t t = before;
    for (int i = 0; i < 3; ++i) {
      t = StepSchedulePeriodStart(unit, t, 1, 0);
      EXPECT_EQ(HourOf(t), 0) << "unit " << unit << " step " << i;
    }
    EXPECT_GT(t, change);
    EXPECT_EQ(StepSchedulePeriodStart(unit, t, -3, 0), before);
  }
}

TEST(ViewOpenerSteps, FloatingNotesGoWithTheViewsThePreferencesName) {
  const uint32_t now = Now();
  const uint32_t thisWeek = TruncateToUnit(kUnitWeek, now);
  const uint32_t nextWeek = StepTimeForward(kUnitWeek, thisWeek, thisWeek);
  struct Row {
    uint16_t options;
    SummaryKind kind;
    uint32_t start;
    bool included;
  } rows[] = {
      {0, kSummarySchedule, thisWeek, false},
      {kFloatingInCurrent, kSummarySchedule, thisWeek, true},
      {kFloatingInCurrent, kSummarySchedule, nextWeek, false},
      {kFloatingInCurrent, kSummaryFreePeriod, thisWeek, false},
      {kFloatingInEvery, kSummarySchedule, nextWeek, true},
      {kFloatingInEvery, kSummaryFreePeriod, nextWeek, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IncludesFloatingNotes(r.options, r.kind, kUnitWeek, r.start, now), r.included)
        << r.options << " kind " << int{r.kind} << " start " << r.start;
  }
  SummaryRequest spec;
  InitNoteRecord(&spec);
  SetFloatingNotesRequest(&spec, true);
  EXPECT_EQ(spec.spareA, 0u);
  EXPECT_EQ(spec.spareB, 86400u);
  EXPECT_EQ(spec.instance, 9u);
  SetFloatingNotesRequest(&spec, false);
  EXPECT_EQ(spec.spareB, 0u);
  EXPECT_EQ(spec.instance, 0u);
}

TEST(ViewOpenerSteps, OnlyTheKindThePeriodAndTheFiltersMakeAChange) {
  SummaryRequest current;
  InitNoteRecord(&current);
  current.granularity = kUnitDay;
  current.startTime = 1900000000;
  current.endTime = 1900086399;
  auto with = [&](const std::function<void(SummaryRequest*)>& change) {
    SummaryRequest spec = current;
    change(&spec);
    return spec;
  };
  EXPECT_FALSE(SummarySpecDiffers(current, kSummarySchedule, current, kSummarySchedule));
  EXPECT_FALSE(SummarySpecDiffers(with([](SummaryRequest* s) { s->type = 3; }), kSummarySchedule, current,
                                  kSummarySchedule));
  EXPECT_FALSE(SummarySpecDiffers(with([](SummaryRequest* s) { SetFieldText(s->what, "x"); }), kSummarySchedule,
                                  current, kSummarySchedule));
  EXPECT_FALSE(SummarySpecDiffers(with([](SummaryRequest* s) { s->endTime = 0; }), kSummarySchedule, current,
                                  kSummarySchedule));
  EXPECT_TRUE(SummarySpecDiffers(with([](SummaryRequest* s) { s->endTime = 0; }), kSummaryFreePeriod, current,
                                 kSummaryFreePeriod));
  EXPECT_TRUE(SummarySpecDiffers(current, kSummaryFreePeriod, current, kSummarySchedule));
  EXPECT_TRUE(SummarySpecDiffers(with([](SummaryRequest* s) { s->startTime += kDay; }), kSummarySchedule, current,
                                 kSummarySchedule));
  EXPECT_TRUE(SummarySpecDiffers(with([](SummaryRequest* s) { s->granularity = kUnitWeek; }), kSummarySchedule,
                                 current, kSummarySchedule));
  EXPECT_TRUE(SummarySpecDiffers(with([](SummaryRequest* s) { s->status = 9; }), kSummarySchedule, current,
                                 kSummarySchedule));
  EXPECT_TRUE(SummarySpecDiffers(with([](SummaryRequest* s) { s->specialFlags = 0x0100; }), kSummarySchedule,
                                 current, kSummarySchedule));
}

// --- against the real service and keeper ----------------------------------------

// Clicks a radio button, which takes the check from its group.
void Choose(HWND dialog, ULONG id) { WinSendMsg(WinWindowFromID(dialog, id), BM_CLICK, MPFROMSHORT(FALSE), nullptr); }

MRESULT ParentProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct FindResult {
  int found = -1;
  std::string text;
};
FindResult g_findResult;

MRESULT ParentProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_FINDRESULT) {
    g_findResult.found = LONGFROMMP(mp1) ? 1 : 0;
    g_findResult.text = mp2 ? static_cast<const char*>(mp2) : "";
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ViewOpenersTest : public testing::SummaryPaneRig {
 protected:
  const char* ClientWindowClass() const override { return "Test.OpenersParent"; }
  PFNWP ClientWindowProc() const override { return &ParentProc; }
  void SetUpClient() override {
    // "Types of Notes" lives with the dialogs, above the views: the views
    // reach it through the calls the dialogs register.
    RegisterNoteEntryDialogs();
    // The Choose Note dialog does not follow the view changes here.
    ContextRecord context = ClientContext();
    context.flags2 |= 0x0008;
    SetClientContext(context);
    SetWindowOptions(0);
    SetToDoListFilter(0);
    SetFloatingNotesFilter(0);
    SetFindTextFlags(0);
    SetViewedNoteType(0);
    ResetSummaryRequest();
  }

  // A half-hour note at `start`; a floating one when `start` is 0.
  NoteRecord Note(int type, uint32_t start, const std::string& what) {
    return ScheduledNote(type, start, start ? 1800 : 0, "", what);
  }
  // Waits until the keeper has stored everything sent so far.
  void Settle() {
    NoteRecord last;
    ASSERT_TRUE(PollUntil([&] { return Fetch(nextId_, &last); }));
  }
  // Runs an opener and waits for the list of the view it made current.
  void Open(const std::function<void()>& opener) {
    const uint32_t stamp = GetSummaryStamp();
    const uint64_t publishes = GetSummaryListStats().publishes;
    opener();
    ASSERT_TRUE(PollUntil([&] {
      gui::PumpUntilIdle(50);
      return GetSummaryStamp() != stamp && GetSummaryListStats().publishes > publishes && !IsSummaryUpdatePending();
    })) << "no list for the new view";
  }
  // The text of the container's row `n` (from 0).
  std::string RowText(uint32_t n) {
    PRECORDCORE row = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(paneList_, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    for (uint32_t i = 0; row && i < n; ++i) {
      row = static_cast<PRECORDCORE>(
          PVOIDFROMMR(WinSendMsg(paneList_, CM_QUERYRECORD, MPFROMP(row), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
    }
    return row ? GetListRecordText(row) : "";
  }
  std::set<uint32_t> Listed() {
    std::set<uint32_t> ids;
    for (int n = 1; n <= GetSummaryEntryCount(); ++n) ids.insert(GetSummaryEntryNoteId(n));
    return ids;
  }
  SummaryRequest Current(SummaryKind* kind) {
    SummaryRequest request;
    GetSummaryRequest(&request, kind);
    return request;
  }
};

TEST_F(ViewOpenersTest, SchedulesOpenAndStepAcrossAMonthEndAndADaylightChange) {
  // The last day of a month two months ahead and the first day after it.
  const uint32_t next = TruncateToUnit(kUnitMonth, Now() + 62 * kDay);
  const uint32_t lastDay = TruncateToUnit(kUnitDay, next - 1);
  const uint32_t onLast = Store(Note(2, lastDay + 10 * 3600, "last of the month"));
  const uint32_t onFirst = Store(Note(2, next + 10 * 3600, "first of the month"));
  Settle();

  state_.viewUnit = kUnitDay;
  Open([&] { EXPECT_EQ(OpenSchedule(client_, &state_, kOpenNoDialog, lastDay + 5000, 0), 0); });
  SummaryKind kind = 0;
  EXPECT_EQ(Current(&kind).startTime, lastDay);
  EXPECT_EQ(kind, kSummarySchedule);
  EXPECT_EQ(Listed(), std::set<uint32_t>{onLast});
  Open([&] { EXPECT_EQ(StepSchedulePeriod(client_, 1, &state_), 0); });
  EXPECT_EQ(Current(&kind).startTime, next);
  EXPECT_EQ(Listed(), std::set<uint32_t>{onFirst});
  Open([&] { StepSchedulePeriod(client_, -1, &state_); });
  EXPECT_EQ(Current(&kind).startTime, lastDay);
  EXPECT_EQ(Listed(), std::set<uint32_t>{onLast});

  // The month of the last day, then the next month, and back to now.
  state_.viewUnit = kUnitMonth;
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, lastDay, 0); });
  EXPECT_EQ(Current(&kind).granularity, kUnitMonth);
  EXPECT_EQ(Listed().count(onLast), 1u);
  EXPECT_EQ(Listed().count(onFirst), 0u);
  Open([&] { StepSchedulePeriod(client_, 1, &state_); });
  EXPECT_EQ(Current(&kind).startTime, next);
  EXPECT_EQ(Listed().count(onFirst), 1u);
  EXPECT_EQ(Listed().count(onLast), 0u);
  Open([&] { StepSchedulePeriod(client_, 0, &state_); });
  EXPECT_EQ(Current(&kind).startTime, TruncateToUnit(kUnitMonth, Now()));

  // The same schedule again is no new request.
  const uint32_t stamp = GetSummaryStamp();
  state_.viewUnit = kUnitMonth;
  EXPECT_EQ(OpenSchedule(client_, &state_, kOpenNoDialog, Now(), 0), 0);
  EXPECT_EQ(GetSummaryStamp(), stamp);

  // A week and a day over the next daylight change.
  const uint32_t change = NextDaylightChange(Now());
  if (!IsValidTime(change)) GTEST_SKIP() << "the fixed zone has no daylight saving time";
  const uint32_t changeDay = TruncateToUnit(kUnitDay, change);
  const uint32_t dayBefore = TruncateToUnit(kUnitDay, changeDay - 3600);
  const uint32_t dayAfter = StepTimeForward(kUnitDay, changeDay, changeDay);
  const uint32_t before = Store(Note(3, dayBefore + 12 * 3600, "before the change"));
  const uint32_t on = Store(Note(3, changeDay + 12 * 3600, "on the change"));
  const uint32_t after = Store(Note(3, dayAfter + 12 * 3600, "after the change"));
  Settle();
  state_.viewUnit = kUnitDay;
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, dayBefore + 60, 0); });
  EXPECT_EQ(Listed(), std::set<uint32_t>{before});
  Open([&] { StepSchedulePeriod(client_, 1, &state_); });
  EXPECT_EQ(Current(&kind).startTime, changeDay);
  EXPECT_EQ(Listed(), std::set<uint32_t>{on});
  Open([&] { StepSchedulePeriod(client_, 1, &state_); });
  EXPECT_EQ(Current(&kind).startTime, dayAfter);
  EXPECT_EQ(HourOf(dayAfter), 0);
  EXPECT_EQ(Listed(), std::set<uint32_t>{after});
  Open([&] { StepSchedulePeriod(client_, -2, &state_); });
  EXPECT_EQ(Current(&kind).startTime, dayBefore);

  state_.viewUnit = kUnitWeek;
  const uint32_t week = TruncateToUnit(kUnitWeek, changeDay);
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, changeDay, 0); });
  EXPECT_EQ(Current(&kind).startTime, week);
  EXPECT_EQ(Listed().count(on), 1u);
  Open([&] { StepSchedulePeriod(client_, 1, &state_); });
  const uint32_t nextWeek = Current(&kind).startTime;
  EXPECT_EQ(nextWeek, StepTimeForward(kUnitWeek, week, week));
  EXPECT_EQ(HourOf(nextWeek), 0);
  Open([&] { StepSchedulePeriod(client_, -1, &state_); });
  EXPECT_EQ(Current(&kind).startTime, week);
}

TEST_F(ViewOpenersTest, EveryListKindOpensWithItsFilter) {
  const uint32_t day = TruncateToUnit(kUnitDay, Now() + 20 * kDay);
  const uint32_t meeting = Store(Note(3, day + 9 * 3600, "meeting"));
  const uint32_t open = Store(Note(7, day + 11 * 3600, "open to do"));
  NoteRecord doneNote = Note(7, day + 13 * 3600, "done to do");
  const uint32_t done = Store(doneNote);
  const uint32_t floating = Store(Note(7, 0, "floating to do"));
  Settle();
  // Mark one to-do done as the client does.
  int found = 0;
  ASSERT_EQ(RequestNote(kFetchNote, &found, &doneNote), 0);
  ASSERT_TRUE(found);
  doneNote.status = 6;
  ASSERT_EQ(SendNotes(kCloseNote, 1, &doneNote), 0);
  Settle();

  // To-do list, all notes.
  Open([&] { EXPECT_EQ(OpenToDoListView(client_, &state_, kOpenNoDialog), 0); });
  SummaryKind kind = 0;
  Current(&kind);
  EXPECT_EQ(kind, kSummaryToDo);
  std::set<uint32_t> listed = Listed();
  EXPECT_EQ(listed.count(open) + listed.count(done), 2u);
  EXPECT_EQ(listed.count(meeting), 0u);

  // "Only completed notes" through dialog 2302; the box turned off asks
  // nothing next time.
  gui::SetModalHook([this](HWND dialog) {
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), kToDoListDialogId);
    EXPECT_TRUE(WinQueryButtonCheckstate(dialog, 10520));
    EXPECT_TRUE(WinQueryButtonCheckstate(dialog, 10529));
    EXPECT_FALSE(RenderPng(dialog, "view_todo_2302").empty());
    Choose(dialog, 10521);
    WinCheckButton(dialog, 10529, 0);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  Open([&] { OpenToDoListView(client_, &state_, 0); });
  gui::SetModalHook({});
  EXPECT_EQ(GetToDoListFilter(), kOnlyCompleted);
  EXPECT_TRUE(GetWindowOptions() & kToDoAsksNothing);
  EXPECT_EQ(Listed(), std::set<uint32_t>{done});
  // Preferences only, while another view shows: settings change, the view stays.
  state_.viewUnit = kUnitDay;
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, day, 0); });
  EXPECT_EQ(Listed(), (std::set<uint32_t>{meeting, open, done}));
  gui::SetModalHook([](HWND dialog) {
    Choose(dialog, 10522);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  const uint32_t stamp = GetSummaryStamp();
  OpenToDoListView(client_, &state_, kOpenPreferencesOnly);
  gui::SetModalHook({});
  EXPECT_EQ(GetToDoListFilter(), kOnlyUncompleted);
  EXPECT_EQ(GetSummaryStamp(), stamp);
  Open([&] { OpenToDoListView(client_, &state_, kOpenNoDialog); });
  listed = Listed();
  EXPECT_EQ(listed.count(open), 1u);
  EXPECT_EQ(listed.count(done), 0u);

  // Floating notes: always sent anew, kind 10, with their filter; dialog
  // 2304 asks for it unless told not to.
  gui::SetModalHook([this](HWND dialog) {
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), kFloatingNotesDialogId);
    EXPECT_TRUE(WinQueryButtonCheckstate(dialog, 11520));
    EXPECT_FALSE(RenderPng(dialog, "view_floating_2304").empty());
    Choose(dialog, 11522);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  Open([&] { EXPECT_EQ(OpenFloatingNotes(client_, &state_, 0), 0); });
  gui::SetModalHook({});
  EXPECT_EQ(GetFloatingNotesFilter(), kOnlyUncompleted);
  EXPECT_EQ(Listed(), std::set<uint32_t>{floating});
  Open([&] { EXPECT_EQ(OpenFloatingNotes(client_, &state_, kOpenNoDialog), 0); });
  Current(&kind);
  EXPECT_EQ(kind, kSummaryFloating);
  EXPECT_EQ(Listed(), std::set<uint32_t>{floating});
  Open([&] { OpenFloatingNotes(client_, &state_, kOpenNoDialog); });

  // Overdue: kind 6, status 7.
  Open([&] { EXPECT_EQ(OpenOverdueList(client_, &state_, 7, 6), 0); });
  const SummaryRequest overdue = Current(&kind);
  EXPECT_EQ(kind, kSummaryOverdue);
  EXPECT_EQ(overdue.status, 7);

  // Today, from the command's times.
  state_.viewUnit = kUnitDay;
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, Now(), Now()); });
  EXPECT_EQ(Current(&kind).startTime, TruncateToUnit(kUnitDay, Now()));
  EXPECT_EQ(kind, kSummarySchedule);
}

TEST_F(ViewOpenersTest, TheViewedNoteTypeFiltersTheViewShown) {
  const uint32_t day = TruncateToUnit(kUnitDay, Now() + 25 * kDay);
  const uint32_t appointment = Store(Note(2, day + 9 * 3600, "appointment"));
  const uint32_t meeting = Store(Note(3, day + 10 * 3600, "meeting"));
  Settle();
  state_.viewUnit = kUnitDay;
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, day, 0); });
  EXPECT_EQ(Listed(), (std::set<uint32_t>{appointment, meeting}));
  // "Types of Notes" starts with every type; appointments alone are kept.
  gui::SetModalHook([](HWND dialog) {
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), 2124);
    for (ULONG box : {240u, 241u, 242u, 243u, 244u, 245u}) {
      EXPECT_TRUE(WinQueryButtonCheckstate(dialog, box)) << box;
      if (box != 241) WinCheckButton(dialog, box, 0);
    }
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  Open([&] { EXPECT_EQ(ChooseViewedNoteType(client_, &state_, 1), 0); });
  SummaryKind kind = 0;
  EXPECT_EQ(Current(&kind).type, 2);
  EXPECT_EQ(GetViewedNoteType(), 2);
  EXPECT_EQ(Listed(), std::set<uint32_t>{appointment});
  // The next day keeps the type; Cancel keeps everything.
  Open([&] { StepSchedulePeriod(client_, 1, &state_); });
  EXPECT_EQ(Current(&kind).type, 2);
  gui::SetModalHook([](HWND dialog) { WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr); });
  const uint32_t stamp = GetSummaryStamp();
  ChooseViewedNoteType(client_, &state_, 1);
  EXPECT_EQ(GetSummaryStamp(), stamp);
  EXPECT_EQ(GetViewedNoteType(), 2);
  SetViewedNoteType(0);
}

TEST_F(ViewOpenersTest, TheViewDialogsConfirmThePeriodAndThePreferences) {
  const uint32_t day = TruncateToUnit(kUnitDay, Now() + 30 * kDay);
  const uint32_t inside = Store(Note(2, day + 10 * 3600, "inside"));
  const uint32_t outside = Store(Note(2, day + 3 * kDay + 10 * 3600, "outside"));
  Settle();
  char text[kTimeTextSize] = {};
  FormatTimeText(kUnitDay, day + 2 * kDay, ClientContext().dateFormat, text);
  const std::string dayText = text;

  // 2300 for a week: its title and label by the unit; a typed date opens
  // the week that contains it; the preferences come back in the option word.
  gui::SetModalHook([&](HWND dialog) {
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), kViewDateDialogId);
    char title[80] = {};
    WinQueryWindowText(dialog, sizeof title, title);
    EXPECT_STREQ(title, "View Weekly Schedule");
    WinQueryDlgItemText(dialog, 521, sizeof title, title);
    EXPECT_STREQ(title, "~Week of schedule:");
    EXPECT_TRUE(WinQueryButtonCheckstate(dialog, 11532));
    EXPECT_FALSE(RenderPng(dialog, "view_week_2300").empty());
    WinSetDlgItemText(dialog, 523, dayText.c_str());
    Choose(dialog, 11530);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  state_.viewUnit = kUnitWeek;
  Open([&] { EXPECT_EQ(OpenSchedule(client_, &state_, 0, 0, 0), 0); });
  SummaryKind kind = 0;
  SummaryRequest shown = Current(&kind);
  EXPECT_EQ(shown.startTime, TruncateToUnit(kUnitWeek, day + 2 * kDay));
  EXPECT_EQ(shown.granularity, kUnitWeek);
  EXPECT_EQ(GetWindowOptions() & (kFloatingInEvery | kFloatingInCurrent), kFloatingInEvery);
  EXPECT_EQ(shown.spareB, 86400u);  // floating notes in every period
  EXPECT_EQ(state_.editNote, &state_.note);

  // 2301: a period with a bad start is refused with its error and stays open;
  // a good one becomes a free period (kind 1).
  char endText[kTimeTextSize] = {};
  FormatTimeText(kUnitDay, day + kDay, ClientContext().dateFormat, endText);
  FormatTimeText(kUnitDay, day, ClientContext().dateFormat, text);
  std::vector<std::string> boxes;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& box) {
    boxes.push_back(box.text);
    return static_cast<ULONG>(MBID_CANCEL);
  });
  gui::SetModalHook([&](HWND dialog) {
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), kViewPeriodDialogId);
    EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(dialog, 524)));
    EXPECT_FALSE(RenderPng(dialog, "view_period_2301").empty());
    WinSetDlgItemText(dialog, 523, "flurbday");
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
    EXPECT_EQ(boxes.size(), 1u);  // the start field's error
    EXPECT_TRUE(WinIsWindow(hab_, dialog));
    WinSetDlgItemText(dialog, 523, text);
    WinSetDlgItemText(dialog, 524, endText);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  state_.viewUnit = 0;
  Open([&] { EXPECT_EQ(OpenSchedule(client_, &state_, 0, day, day + kDay), 0); });
  gui::SetMessageBoxHook({});
  shown = Current(&kind);
  EXPECT_EQ(kind, kSummaryFreePeriod);
  EXPECT_EQ(shown.startTime, day);
  EXPECT_GE(shown.endTime, day + kDay - 1);
  EXPECT_EQ(Listed().count(inside), 1u);
  EXPECT_EQ(Listed().count(outside), 0u);

  // 2309, preferences only, while a week is shown: the changed preference
  // applies to that week at once; Cancel changes nothing.
  state_.viewUnit = kUnitWeek;
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, day, 0); });
  gui::SetModalHook([&](HWND dialog) {
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), kPreferencesDialogId);
    EXPECT_TRUE(WinQueryButtonCheckstate(dialog, 11530));
    EXPECT_FALSE(RenderPng(dialog, "view_preferences_2309").empty());
    Choose(dialog, 11532);
    WinCheckButton(dialog, 529, 0);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  Open([&] { OpenSchedule(client_, &state_, kOpenPreferencesOnly, 0, 0); });
  EXPECT_EQ(GetWindowOptions() & (kFloatingInEvery | kViewsAskNoDate), kViewsAskNoDate);
  EXPECT_EQ(Current(&kind).spareB, 0u);
  gui::SetModalHook([](HWND dialog) {
    Choose(dialog, 11531);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  });
  const uint32_t stamp = GetSummaryStamp();
  OpenSchedule(client_, &state_, kOpenPreferencesOnly, 0, 0);
  EXPECT_EQ(GetWindowOptions() & kFloatingInCurrent, 0);
  EXPECT_EQ(GetSummaryStamp(), stamp);
}

// A bad end typed in the View dialog of a period is reported at the end
// field and stays there for the user to mend, even when the new start lies
// past the old end (the start's check moves an end it was not given along
// with the start); nothing is requested until both are good.
TEST_F(ViewOpenersTest, ABadEndIsToldAndKeptWhenTheStartMovesPastTheOldEnd) {
  const uint32_t day = TruncateToUnit(kUnitDay, Now() + 30 * kDay);
  auto shown = [](uint32_t t) {
    char text[kTimeTextSize] = {};
    FormatTimeText(kUnitDay, t, ClientContext().dateFormat, text);
    return std::string(text);
  };
  std::vector<std::string> boxes;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& box) {
    boxes.push_back(box.text);
    return static_cast<ULONG>(MBID_OK);
  });
  const uint32_t stamp = GetSummaryStamp();
  std::string endAfterOk;
  bool openAfterOk = false;
  gui::SetModalHook([&](HWND dialog) {
    WinSetDlgItemText(dialog, 523, shown(day + 5 * kDay).c_str());
    WinSetDlgItemText(dialog, 524, "flurbday");
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
    gui::PumpUntilIdle();
    openAfterOk = WinIsWindow(hab_, dialog) && WinIsWindowVisible(dialog);
    char text[80] = {};
    WinQueryDlgItemText(dialog, 524, sizeof text, text);
    endAfterOk = text;
    EXPECT_EQ(GetSummaryStamp(), stamp);  // nothing requested yet
    WinSetDlgItemText(dialog, 524, shown(day + 7 * kDay).c_str());
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  state_.viewUnit = 0;
  Open([&] { EXPECT_EQ(OpenSchedule(client_, &state_, 0, day, day + kDay), 0); });
  gui::SetMessageBoxHook({});
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(endAfterOk, "flurbday");
  EXPECT_EQ(boxes.size(), 1u);  // the end field's error
  SummaryKind kind = 0;
  const SummaryRequest request = Current(&kind);
  EXPECT_EQ(kind, kSummaryFreePeriod);
  EXPECT_EQ(request.startTime, day + 5 * kDay);
  EXPECT_GE(request.endTime, day + 7 * kDay - 1);
  EXPECT_LE(request.endTime, day + 8 * kDay);
}

TEST_F(ViewOpenersTest, FindWrapsRoundTheListAndKeepsItsOptions) {
  const uint32_t day = TruncateToUnit(kUnitDay, Now() + 40 * kDay);
  Store(Note(2, day + 8 * 3600, "Dentist"));
  Store(Note(2, day + 10 * 3600, "Lunch with the dentist's nurse"));
  Store(Note(2, day + 12 * 3600, "Garden"));
  Settle();
  state_.viewUnit = kUnitDay;
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, day, 0); });
  ASSERT_TRUE(PollUntil([&] {
    gui::PumpUntilIdle(50);
    return Rows() == 3;
  }));
  auto find = [&](std::string* text, uint32_t flags) {
    g_findResult = FindResult{};
    EXPECT_EQ(FindNoteText(client_, &state_, text, flags), 0);
    EXPECT_TRUE(PollUntil([&] {
      gui::PumpUntilIdle(50);
      return g_findResult.found >= 0;
    }));
    return QueryCursoredListNote(paneList_);
  };
  // Find Text with "Begins with": only the row whose text begins with it.
  gui::SetModalHook([this](HWND dialog) {
    EXPECT_EQ(WinQueryWindowUShort(dialog, QWS_ID), kFindTextDialogId);
    EXPECT_FALSE(RenderPng(dialog, "find_text_2951").empty());
    WinSetDlgItemText(dialog, 12201, "dentist");
    WinCheckButton(dialog, 12202, 1);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  std::string text;
  const uint32_t first = find(&text, kFindAsk);
  gui::SetModalHook({});
  EXPECT_EQ(text, "dentist");
  EXPECT_EQ(g_findResult.found, 1);
  EXPECT_EQ(g_findResult.text, "dentist");
  EXPECT_EQ(GetFindTextFlags(), kFindBeginsWith);
  EXPECT_EQ(first, GetSummaryEntryNoteId(1));
  // Find next keeps "Begins with": the nurse does not match, so it wraps
  // round to the same row.
  EXPECT_EQ(find(&text, 0), first);
  // Without it the next match is the nurse, then round to the dentist.
  SetFindTextFlags(0);
  const uint32_t second = find(&text, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(find(&text, 0), first);
  // A text nothing has: not found. Cancel and an empty text search nothing.
  std::string none = "zebra";
  find(&none, 0);
  EXPECT_EQ(g_findResult.found, 0);
  gui::SetModalHook([](HWND dialog) { WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr); });
  g_findResult = FindResult{};
  EXPECT_EQ(FindNoteText(client_, &state_, &text, kFindAsk), 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_findResult.found, -1);
  EXPECT_EQ(text, "dentist");
}

TEST_F(ViewOpenersTest, ListsPushedWhileTheWindowIsBusyAreShownByOneRefill) {
  // A change of every note of a series, as the note entry makes it: each
  // note fetched and stored again while the window thread pumps nothing;
  // the keeper pushes the whole view after each store.
  const uint32_t day = TruncateToUnit(kUnitDay, Now() + 50 * kDay);
  std::vector<NoteRecord> notes;
  for (int i = 0; i < 30; ++i) notes.push_back(Note(2, day + static_cast<uint32_t>(i) * 600, "series"));
  for (const NoteRecord& n : notes) Store(n);
  Settle();
  state_.viewUnit = kUnitDay;
  Open([&] { OpenSchedule(client_, &state_, kOpenNoDialog, day, 0); });
  gui::PumpUntilIdle();
  const uint64_t refills = GetSummaryPaneRefillCount();
  const uint64_t publishes = GetSummaryListStats().publishes;
  for (NoteRecord n : notes) {
    int found = 0;
    ASSERT_EQ(RequestNote(kFetchNote, &found, &n), 0);
    SetFieldText(n.what, "changed");
    ASSERT_EQ(SendNotes(kResetNote, 1, &n), 0);
  }
  auto allChanged = [] {
    if (GetSummaryEntryCount() != 30) return false;
    for (int n = 1; n <= 30; ++n) {
      if (GetSummaryEntryText(n).find("changed") == std::string::npos) return false;
    }
    return true;
  };
  ASSERT_TRUE(PollUntil(allChanged));  // the window thread still pumps nothing
  EXPECT_GE(GetSummaryListStats().publishes - publishes, 20u);
  gui::PumpUntilIdle();
  EXPECT_LE(GetSummaryPaneRefillCount() - refills, 2u);
  // What the pane shows is the last list.
  EXPECT_EQ(Rows(), 30u);
  for (uint32_t row = 0; row < 30; ++row) {
    EXPECT_NE(std::string(RowText(row)).find("changed"), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace olm
