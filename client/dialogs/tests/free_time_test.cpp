// The Free time command against the real service and keeper: a day with
// two meetings is the summary shown (the keeper's pushes reach the summary
// list through a reader thread, as through the client's background
// thread); Lookup Free Time asks for the hours and the least length, and
// Choose Free Time lists the free periods, adds a note from one and loses
// it when the summary changes.
#include "client/dialogs/free_time_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/core/date_time_text.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/list_chooser.h"
#include "client/dialogs/note_entry.h"
#include "client/dialogs/note_options.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "client/views/client_views.h"
#include "client/views/summary_list.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/service_connection.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/pm.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/clock.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

// Runs the whole Free time command by calling LookUpFreeTime and letting a modal hook act as the
// user: each dialog that opens is looked up by its id in script_, and the function found there
// fills fields and presses buttons. Meetings go to the service as real requests and come back
// through a reader thread into the summary list, from which the free periods are worked out. Tests
// that need periods call ShowBusyDay first, then set their scripts, then start the command.
// Results are mostly copied out of the scripts and checked after the command has returned.
constexpr uint32_t kHour = 3600;

// Two threads are at work: the test's own thread runs the dialogs and scripts, while reader_ feeds
// the summary list. Of the fixture's members the reader loop uses only stop_, which is why that
// one is atomic.
class FreeTimeTest : public testing::ToolkitBackEndTest {
 protected:
  void SetUp() override {
    ToolkitBackEndTest::SetUp();
    LoadStringById(hab_, 1000);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    // The last successful search is remembered between commands, so without this a test would
    // start from the amount an earlier test had used.
    ForgetFreeTimeRequest();
    RegisterTimeRuleClass();  // the ruler of Lookup Free Time, as the client window registers it
    savedContext_ = ClientContext();
    ContextRecord context = savedContext_;
    context.workdayStart = 8 * kHour;
    context.workdayEnd = 17 * kHour;
    SetClientContext(context);
    // Answers Yes at once and keeps the text, so a message box cannot block a script.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return static_cast<ULONG>(MBID_YES);
    });
    // Called for each modal dialog, also for one opened from within another's script, as when
    // Enter in the chooser leads to the note dialogs; opened_ records them in order.
    gui::SetModalHook([this](HWND window) {
      const ULONG id = WinQueryWindowUShort(window, QWS_ID);
      opened_.push_back(id);
      auto it = script_.find(id);
      if (it != script_.end()) {
        // Run from a copy, so a script may replace its own entry in script_ without destroying the
        // function being executed.
        auto script = it->second;
        script(window);
      }
      // A dialog its script left open, or one with no script, is cancelled here; otherwise its
      // modal loop would never end.
      if (WinIsWindow(hab_, window)) WinPostMsg(window, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    // A weekday three weeks ahead, clear of anything the clock does.
    day_ = TruncateToUnit(kUnitDay, static_cast<uint32_t>(sys::Now()) + 21 * 86400);
    SetRequestWait(1);  // the reader looks at its stop flag every second
    reader_ = std::thread([this] {
      while (!stop_) {
        ReceivedElement element;
        // Nothing was read, for instance because the wait ran out; going round again is what lets
        // the loop notice stop_.
        if (ReadRequestQueue(&element) != 0) continue;
        if (element.id == kMonitorNotes || element.id == kMonitorNotesMore) {
          // The last argument tells a continued list (1) from the start of a new one (0).
          ReceiveSummaryList(element.buffer, element.length, element.id == kMonitorNotesMore ? 1 : 0);
        }
        // Done for every element that carries a buffer, also for those the test ignores, since the
        // reader owns what it has taken from the queue.
        if (element.buffer) ReturnServiceBuffer(element.buffer, element.length);
      }
    });
  }
  void TearDown() override {
    // The flag must be set before the join, which can then take about a second, the length of one
    // wait. The reader has to be gone before the base fixture takes down the back end it reads
    // from.
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    gui::SetModalHook({});
    gui::SetMessageBoxHook(nullptr);
    SetNoteDialogOpen(false);
    SetClientContext(savedContext_);
    ToolkitBackEndTest::TearDown();
  }

  // A failed ASSERT here leaves only this helper, not the test that called it.
  void Meeting(uint32_t start, uint32_t length, uint32_t number) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = number;
    note.type = kNoteMeeting;
    note.startTime = start;
    note.endTime = start + length;
    note.duration = length;
    note.granularity = kUnitMinute;
    note.postType = 6;
    SetFieldText(note.what, "Meeting");
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  }
  // The day with meetings 9:00-10:00 and 12:00-13:30 as the summary shown.
  void ShowBusyDay() {
    NoteRecord spec;
    InitNoteRecord(&spec);
    spec.granularity = kUnitDay;
    spec.startTime = day_;
    spec.endTime = day_;
    // The summary is asked for while the day has no meetings from this test, so both reach the
    // list as pushes.
    ASSERT_EQ(RequestSummary(spec, 2), 0);
    Meeting(day_ + 9 * kHour, kHour, 9001);
    Meeting(day_ + 12 * kHour, 90 * 60, 9002);
    // Sending a note does not mean the list has it yet; a search begun before both arrived would
    // find too much free time.
    ASSERT_TRUE(testing::PollUntil([] { return GetSummaryEntryCount() == 2; }));
  }

  // Sent, not posted, so the command has been handled when the call returns and a script can check
  // its effect on the next line.
  static void Press(HWND dialog, USHORT command) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(command), nullptr);
    gui::PumpUntilIdle();
  }
  static void Click(HWND dialog, ULONG id) {
    WinSendMsg(WinWindowFromID(dialog, id), BM_CLICK, nullptr, nullptr);
    gui::PumpUntilIdle();
  }
  static bool Checked(HWND dialog, ULONG id) {
    return SHORT1FROMMR(WinSendMsg(WinWindowFromID(dialog, id), BM_QUERYCHECK, nullptr, nullptr)) != 0;
  }
  static std::string Text(HWND dialog, ULONG id) {
    char text[200] = {};
    WinQueryWindowText(WinWindowFromID(dialog, id), sizeof text, text);
    return text;
  }
  static void SetText(HWND dialog, ULONG id, const std::string& text) {
    WinSetWindowText(WinWindowFromID(dialog, id), text.c_str());
  }
  static std::vector<PRECORDCORE> Records(HWND dialog) {
    const HWND list = WinWindowFromID(dialog, 10430);
    std::vector<PRECORDCORE> rows;
    PRECORDCORE r = nullptr;
    // The first query asks for the first record, with a null starting point; each later one asks
    // for the record after the last. A null or one of the list's marker values ends the walk, and
    // must not be stored as a row.
    for (USHORT how = CMA_FIRST;; how = CMA_NEXT) {
      r = static_cast<PRECORDCORE>(
          PVOIDFROMMR(WinSendMsg(list, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(how, CMA_ITEMORDER))));
      if (!r || r == CnrMarker(CMA_FIRST) || r == CnrMarker(CMA_END)) break;
      rows.push_back(r);
    }
    return rows;
  }
  // The chooser's rows: their ids (the periods' starts) and texts.
  static std::vector<std::pair<uint32_t, std::string>> Periods(HWND dialog) {
    std::vector<std::pair<uint32_t, std::string>> rows;
    for (PRECORDCORE r : Records(dialog)) rows.emplace_back(GetTextRecordId(r), GetTextRecordText(r));
    return rows;
  }
  // Builds the expected text with the client's own formatter and date format, so the checks hold
  // whatever format the context has.
  static std::string Shown(uint32_t t) {
    char out[kTimeTextSize] = {};
    FormatTimeText(kUnitMinute, t, static_cast<uint16_t>(ClientContext().dateFormat | 0x0800), out);
    return out;
  }
  static void RenderPng(HWND window, const std::string& name) {
    const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
    if (!dir || !*dir) return;
    gui::PumpUntilIdle();
    gui::WithWindowCanvas(window, [&](gui::Canvas* c) {
      if (c) gui::qt::SaveCanvasPng(c, QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    });
  }

  ClientState state_;
  ContextRecord savedContext_;
  uint32_t day_ = 0;
  std::map<ULONG, std::function<void(HWND)>> script_;
  std::vector<std::string> boxes_;
  std::vector<ULONG> opened_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

TEST_F(FreeTimeTest, ADayWithMeetingsHasThreeFreePeriodsOfAnHourInOfficeHours) {
  ShowBusyDay();
  // The checks inside run while the dialog is open; its control handles mean nothing once the
  // command has returned.
  script_[kLookupFreeTimeDialogId] = [](HWND d) {
    // First use: the office hours and one hour.
    EXPECT_EQ(Text(d, 10401), Shown(kFirstValidTime + 8 * kHour));
    EXPECT_EQ(Text(d, 10402), Shown(kFirstValidTime + 17 * kHour));
    EXPECT_TRUE(Checked(d, 10415));
    EXPECT_EQ(Text(d, 10420), "");
    // The minutes field belongs to the other choice, 10419, and stays disabled and empty while the
    // one-hour button is checked.
    EXPECT_FALSE(WinIsControlEnabled(d, 10420));
    RenderPng(d, "free_time_lookup");
    Press(d, DID_OK);
  };
  std::vector<std::pair<uint32_t, std::string>> periods;
  uint32_t selected = 0;
  SWP frame{}, list{};
  bool listAboveFrame = false;
  script_[kChooseFreeTimeDialogId] = [&](HWND d) {
    gui::PumpUntilIdle();
    periods = Periods(d);
    selected = QueryCursoredListId(WinWindowFromID(d, 10430));
    // The list sits in its frame static, one border inside it, on top.
    WinQueryWindowPos(WinWindowFromID(d, 10436), &frame);
    WinQueryWindowPos(WinWindowFromID(d, 10430), &list);
    // QW_NEXT walks down the stacking order, so meeting the frame static after starting from the
    // list proves that the list lies above it.
    for (HWND w = WinQueryWindow(WinWindowFromID(d, 10430), QW_NEXT); w; w = WinQueryWindow(w, QW_NEXT)) {
      if (w == WinWindowFromID(d, 10436)) listAboveFrame = true;
    }
    RenderPng(d, "free_time_choose");
  };
  EXPECT_EQ(LookUpFreeTime(HWND_DESKTOP, &state_), 0);
  // Office hours 8:00-17:00 less the meetings 9:00-10:00 and 12:00-13:30 leave 8:00-9:00,
  // 10:00-12:00 and 13:30-17:00. The first is exactly the least length of 60 minutes and still
  // counts.
  ASSERT_EQ(periods.size(), 3u);
  EXPECT_EQ(periods[0].first, day_ + 8 * kHour);
  EXPECT_EQ(periods[1].first, day_ + 10 * kHour);
  EXPECT_EQ(periods[2].first, day_ + 13 * kHour + 1800);
  // A search from position 0 that gives 0 means the row begins with this text; what follows it in
  // the row is not checked.
  EXPECT_EQ(periods[1].second.rfind(Shown(day_ + 10 * kHour) + " to " + Shown(day_ + 12 * kHour), 0), 0u);
  EXPECT_EQ(selected, day_ + 8 * kHour);
  const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER), by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  EXPECT_EQ(list.x, frame.x + bx);
  EXPECT_EQ(list.y, frame.y + by);
  // One border on each side, so the width and the height each lose two.
  EXPECT_EQ(list.cx, frame.cx - 2 * bx);
  EXPECT_EQ(list.cy, frame.cy - 2 * by);
  EXPECT_TRUE(listAboveFrame);
  EXPECT_TRUE(boxes_.empty());
  // The caller's notes are its own again.
  EXPECT_EQ(state_.editNote, &state_.note);
  EXPECT_EQ(state_.chooserList, nullptr);
}

TEST_F(FreeTimeTest, NothingFoundAsksAgainAndOnlyASearchThatFoundIsRemembered) {
  ShowBusyDay();
  // Three hours: only 13:30-17:00. Remembered for the next command.
  script_[kLookupFreeTimeDialogId] = [](HWND d) {
    Click(d, 10419);
    SetText(d, 10420, "180");
    Press(d, DID_OK);
  };
  size_t found = 0;
  script_[kChooseFreeTimeDialogId] = [&](HWND d) { found = Periods(d).size(); };
  LookUpFreeTime(HWND_DESKTOP, &state_);
  // The gaps are 60, 120 and 210 minutes, so only the last holds 180, and none holds the 300 tried
  // next.
  EXPECT_EQ(found, 1u);

  // Five hours: nothing; the dialog comes back as the user left it.
  int asked = 0;
  std::string amountShownAgain;
  script_[kLookupFreeTimeDialogId] = [&](HWND d) {
    // The first opening shows the remembered choice of the search before; the second is the return
    // after nothing was found.
    if (++asked == 1) {
      EXPECT_TRUE(Checked(d, 10419));
      EXPECT_TRUE(WinIsControlEnabled(d, 10420));
      SetText(d, 10420, "300");
      Press(d, DID_OK);
    } else {
      amountShownAgain = Text(d, 10420);
      Press(d, DID_CANCEL);
    }
  };
  // Cleared so that the count below covers this search alone; the earlier one did open the
  // chooser.
  opened_.clear();
  LookUpFreeTime(HWND_DESKTOP, &state_);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(amountShownAgain, "300");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Sorry, no free time found.");
  EXPECT_EQ(std::count(opened_.begin(), opened_.end(), kChooseFreeTimeDialogId), 0);

  // The next command starts from the three hours that found a period.
  std::string remembered;
  script_[kLookupFreeTimeDialogId] = [&](HWND d) {
    remembered = Text(d, 10420);
    Press(d, DID_CANCEL);
  };
  LookUpFreeTime(HWND_DESKTOP, &state_);
  // Neither the failed 300 nor the cancelled dialog replaced the remembered amount.
  EXPECT_EQ(remembered, "180");
}

TEST_F(FreeTimeTest, OtherAmountMustBeGivenAndInRange) {
  const struct {
    // 4 and 1441 lie just outside the allowed range; 1440 minutes are a full day.
    const char* minutes;
    const char* box;  // the message OK gives; the dialog stays open
  } cases[] = {{"", "Sorry, the minimum amount of free time must be selected."},
               {"4", "Value must be between 5 and 1440."},
               {"1441", "Value must be between 5 and 1440."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    boxes_.clear();
    bool stayed = false;
    script_[kLookupFreeTimeDialogId] = [&](HWND d) {
      Click(d, 10419);
      SetText(d, 10420, c.minutes);
      Press(d, DID_OK);
      // Must be read before the Cancel below, which closes the dialog in any case.
      stayed = WinIsWindow(WinQueryAnchorBlock(d), d) && WinIsWindowVisible(d);
      Press(d, DID_CANCEL);
    };
    EXPECT_EQ(LookUpFreeTime(HWND_DESKTOP, &state_), 0);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], c.box);
  }
}

TEST_F(FreeTimeTest, OfficeHoursToTheEndOfTheDayShowTheLastMinute) {
  ContextRecord context = ClientContext();
  // 86399 is 24 * 3600 - 1, the last second of the day, so the field shows its last minute and not
  // the midnight that follows.
  context.workdayEnd = 86399;
  SetClientContext(context);
  std::string to;
  script_[kLookupFreeTimeDialogId] = [&](HWND d) {
    to = Text(d, 10402);
    Press(d, DID_CANCEL);
  };
  LookUpFreeTime(HWND_DESKTOP, &state_);
  EXPECT_EQ(to, Shown(kFirstValidTime + 86399));
}

TEST_F(FreeTimeTest, EnterOnASlotAddsANoteThereAndTheSlotGoesWhenTheSummaryChanges) {
  ShowBusyDay();
  script_[kLookupFreeTimeDialogId] = [](HWND d) { Press(d, DID_OK); };
  script_[kNoteTypeDialogId] = [](HWND d) {
    Click(d, 241);  // an appointment
    Press(d, DID_OK);
  };
  uint32_t start = 0, end = 0;
  script_[kAddNoteDialogId] = [&](HWND d) {
    // Read while the add dialog is open, when editNote is the new note; it should already carry
    // the chosen period's start and end.
    start = state_.editNote->startTime;
    end = state_.editNote->endTime;
    WinSetWindowText(WinWindowFromID(d, 312), "Planning");
    Press(d, DID_OK);
  };
  std::vector<std::pair<uint32_t, std::string>> before, after;
  script_[kChooseFreeTimeDialogId] = [&](HWND d) {
    before = Periods(d);
    const HWND list = WinWindowFromID(d, 10430);
    const std::vector<PRECORDCORE> rows = Records(d);
    // A failure here leaves only the script; the hook then cancels the chooser and the command
    // still returns.
    ASSERT_EQ(rows.size(), 3u);
    // Enter on the second row, as the list reports it.
    NOTIFYRECORDENTER enter{list, TRUE, rows[1]};
    WinSendMsg(d, WM_CONTROL, MPFROM2SHORT(10430, CN_ENTER), MPFROMP(&enter));
    gui::PumpUntilIdle();
    // The stored note reaches the summary; the pane passes the change on.
    ASSERT_TRUE(testing::PollUntil([] { return GetSummaryEntryCount() == 3; }));
    // Sent only once the third entry is in the summary; a refill before that would still list
    // 10:00-12:00 as free.
    WinSendMsg(d, UM_SUMMARYREFILL, nullptr, nullptr);
    after = Periods(d);
    EXPECT_TRUE(WinIsWindowVisible(d));
  };
  LookUpFreeTime(HWND_DESKTOP, &state_);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(start, day_ + 10 * kHour);
  EXPECT_EQ(end, day_ + 12 * kHour);
  // 10:00-12:00 was taken whole: 8:00 and 13:30 are left.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].first, day_ + 8 * kHour);
  EXPECT_EQ(after[1].first, day_ + 13 * kHour + 1800);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
}

}  // namespace
}  // namespace olm
