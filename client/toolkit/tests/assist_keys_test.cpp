// The assist keys on a dialog holding date, number and check-box fields
// (template 2990): what each key does in each kind of field, the key state
// texts, which errors block the keys, and the suggested times.
#include "client/toolkit/assist_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/date_time_text.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/tests/toolkit_test_support.h"
#include "client/toolkit/tune_hook.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

// Builds a time in 1998: the year counts from 1900 and the month from 0, so May is passed as 5 and
// stored as 4.
uint32_t At(int month, int day, int h = 0, int m = 0, int s = 0) {
  BrokenDownTime bt{};
  bt.year = 98;
  bt.month = month - 1;
  bt.day = day;
  bt.hour = h;
  bt.minute = m;
  bt.second = s;
  return MakeTime(&bt);
}

std::string Shown(int unit, uint32_t t) {
  char out[kTimeTextSize] = {};
  FormatTimeText(unit, t, ProcessContext().dateFormat, out);
  return out;
}

int g_warnings = 0;
// Takes the place of the tune queue and counts calls, so a test can tell that a key was refused in
// a field.
int CountTune(const char*, uint32_t) {
  ++g_warnings;
  return 0;
}

// Each test gets a fresh dialog, client state and warning count under a fixed clock. Press sends
// one key through HandleAssistButton, and the tests read the outcome from the field's text, the
// status and g_warnings.
class AssistKeysTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    DefaultContextRecord();
    // The expected times are written for this instant; the 20 seconds show whether a result was
    // truncated to the minute.
    sys::SetFixedNow(At(5, 4, 9, 53, 20));  // Monday 4 May 1998, 9:53:20
    dialog_ = WinLoadDlg(HWND_DESKTOP, 0, &WinDefDlgProc, 0, 2990, nullptr);
    ASSERT_NE(dialog_, 0u);
    WinShowWindow(dialog_, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, dialog_);
    ResetClientState(&state_, 5);
    InitNoteRecord(&state_.note);
    state_.note.type = 1;
    state_.note.granularity = kUnitMinute;
    g_warnings = 0;
    SetTuneQueueFunction(&CountTune);
  }
  void TearDown() override {
    // The tune function and the time source outlive the fixture, so both are put back for the
    // tests that follow.
    SetTuneQueueFunction(nullptr);
    WinDestroyWindow(dialog_);
    sys::SetNowSource(nullptr);
    DefaultContextRecord();
    ToolkitTest::TearDown();
  }
  HWND Field(ULONG id) { return WinWindowFromID(dialog_, id); }
  std::string Text(ULONG id) { return FieldWindowText(Field(id)); }
  void Set(ULONG id, const std::string& text) { WinSetWindowText(Field(id), text.c_str()); }
  // Presses a key in field `id`; the status.
  DateParseStatus Press(ULONG id, ULONG command) {
    // HandleAssistButton is given the dialog but no field, so the focus must be set first to
    // choose the one it acts on.
    WinSetFocus(HWND_DESKTOP, Field(id));
    DateParseStatus status{};
    HandleAssistButton(dialog_, command, &state_, &status);
    return status;
  }

  HWND dialog_ = 0;
  ClientState state_;
};

// From now, 9:53:20, field 301 gets 10:03 in minutes (9:53 plus 10), 10:00 in hours and 5 May in
// days. Fields 302 and 303 follow the note's start, 9:00 on 6 May, by 10 minutes after and 5
// before, while 502 lies 5 minutes from now.
TEST_F(AssistKeysTest, DefaultDatesOfTheNoteFields) {
  NoteRecord& n = state_.note;
  n.startTime = At(5, 6, 9, 0);
  struct Case {
    ULONG id;
    int granularity;
    std::string expected;
  } cases[] = {
      {301, kUnitMinute, Shown(kUnitMinute, At(5, 4, 10, 3))},
      {301, kUnitHour, Shown(kUnitHour, At(5, 4, 10, 0))},
      {301, kUnitDay, Shown(kUnitDay, At(5, 5))},
      {302, kUnitMinute, Shown(kUnitMinute, At(5, 6, 9, 10))},
      {303, kUnitMinute, Shown(kUnitMinute, At(5, 6, 8, 55))},
      {502, kUnitMinute, Shown(kUnitMinute, At(5, 4, 9, 58))},
      {306, kUnitMinute, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " unit " + std::to_string(c.granularity));
    n.granularity = static_cast<int16_t>(c.granularity);
    // The filler shows that Default overwrites existing text; for 306, whose default is empty, it
    // makes the emptying visible as a change.
    Set(c.id, "something");
    const DateParseStatus status = Press(c.id, IDM_KEY_DEFAULT);
    EXPECT_EQ(Text(c.id), c.expected);
    EXPECT_EQ(status.changed, 1);
  }
}

TEST_F(AssistKeysTest, StepKeysOnADate) {
  state_.note.granularity = kUnitDay;
  state_.note.startTime = At(5, 1);
  Set(302, Shown(kUnitDay, At(5, 20)));
  Press(302, IDM_KEY_EARLIER);
  EXPECT_EQ(Text(302), Shown(kUnitDay, At(5, 19)));
  Press(302, IDM_KEY_LATER);
  Press(302, IDM_KEY_LATER);
  EXPECT_EQ(Text(302), Shown(kUnitDay, At(5, 21)));
  Press(302, IDM_KEY_BIGGER);
  EXPECT_EQ(Text(302), Shown(kUnitWeek, At(5, 21)));
  // Smaller keeps the time read, which for a week is its Sunday.
  Press(302, IDM_KEY_SMALLER);
  // 21 May 1998 is a Thursday and its week's Sunday is the 17th, so Bigger followed by Smaller
  // doesn't return to the day it started from.
  EXPECT_EQ(Text(302), Shown(kUnitDay, At(5, 17)));
  // An empty field stays empty; a field that cannot be read reports it.
  Set(302, "");
  EXPECT_EQ(Press(302, IDM_KEY_LATER).changed, 0);
  EXPECT_EQ(Text(302), "");
  Set(302, "flurbday");
  const DateParseStatus bad = Press(302, IDM_KEY_LATER);
  EXPECT_LT(bad.code, -100);
  EXPECT_EQ(bad.changed, 0);
  EXPECT_EQ(Text(302), "flurbday");
  // Find and Verify do not apply to dates.
  Press(302, IDM_KEY_FIND);
  Press(302, IDM_KEY_VERIFY);
  // SetUp zeroed the count, so a total of 2 leaves one warning for each of these two keys and none
  // for the steps above, the unreadable text included.
  EXPECT_EQ(g_warnings, 2);
}

TEST_F(AssistKeysTest, OfficeHoursDefaultAndStep) {
  Press(491, IDM_KEY_DEFAULT);
  char eight[kTimeTextSize] = {};
  FormatTimeText(kUnitMinute, kFirstValidTime + 8 * 3600, ProcessContext().dateFormat | 0x0800, eight);
  EXPECT_EQ(Text(491), eight);
  Press(491, IDM_KEY_LATER);
  char nine[kTimeTextSize] = {};
  FormatTimeText(kUnitHour, kFirstValidTime + 9 * 3600, ProcessContext().dateFormat | 0x0800, nine);
  char nineMinute[kTimeTextSize] = {};
  FormatTimeText(kUnitMinute, kFirstValidTime + 8 * 3600 + 60, ProcessContext().dateFormat | 0x0800, nineMinute);
  // Either unit passes: an hour step from 8:00 gives 9:00, a minute step 8:01.
  EXPECT_TRUE(Text(491) == nine || Text(491) == nineMinute) << Text(491);
}

// Field 316 is held to 1 through 100. A value already outside is pulled in, so 150 with Smaller
// gives 100; a number too large for 32 bits also ends at 100, and text without a number ends at 1.
TEST_F(AssistKeysTest, NumbersStayWithinTheirBounds) {
  struct Case {
    ULONG id;
    const char* before;
    ULONG command;
    const char* after;
  } cases[] = {
      {316, "", IDM_KEY_DEFAULT, "5"},  {316, "1", IDM_KEY_SMALLER, "1"}, {316, "1", IDM_KEY_EARLIER, "1"},
      {316, "100", IDM_KEY_BIGGER, "100"}, {316, "99", IDM_KEY_LATER, "100"}, {316, "150", IDM_KEY_SMALLER, "100"},
      {316, "99999999999", IDM_KEY_BIGGER, "100"}, {316, "abc", IDM_KEY_BIGGER, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.command));
    Set(c.id, c.before);
    Press(c.id, c.command);
    EXPECT_EQ(Text(c.id), c.after);
  }
}

TEST_F(AssistKeysTest, CheckBoxDefaultAndOtherControls) {
  WinCheckButton(dialog_, 229, 0);
  EXPECT_EQ(Press(229, IDM_KEY_DEFAULT).changed, 1);
  EXPECT_EQ(WinQueryButtonCheckstate(dialog_, 229), 1);
  Press(229, IDM_KEY_LATER);
  Press(1, IDM_KEY_DEFAULT);  // the OK button has no assist
  // One warning comes from Later on the check box and one from Default on the button; Default on
  // the check box adds none.
  EXPECT_EQ(g_warnings, 2);
}

TEST_F(AssistKeysTest, TheKeyStateTable) {
  NoteRecord phoneCall{};
  phoneCall.type = 4;
  struct Case {
    ULONG id;
    const NoteRecord* note;
    const char* states;
  } cases[] = {
      {301, nullptr, "111111pppp1w0111110000"}, {582, nullptr, "111111pppp1w0111110000"},
      {491, nullptr, "111111pppp1w0111000000"}, {526, nullptr, "111111pppp1w0111000000"},
      {316, nullptr, "111111pppp1w0100110000"}, {10251, nullptr, "111111pppp1w0100110000"},
      {346, nullptr, "111111pppp1w0100001000"}, {470, nullptr, "111111pppp1w0100001000"},
      {314, nullptr, "111111pppp1w1100000000"}, {314, &phoneCall, "111111pppp1w1100000000"},
      {311, nullptr, "111111pppp1w1100000000"}, {10740, nullptr, "111111pppp1w1100000000"},
      {10301, nullptr, "111111pppp1w0000000000"}, {530, nullptr, "111111pppp1w0100000000"},
      {10962, nullptr, "000000pppp1w0000000000"}, {12683, nullptr, "000000pppp1w0100000000"},
      {552, nullptr, "000000pppp1w0100000000"}, {229, nullptr, "1000000ppp1w0100000000"},
      {424, nullptr, "1000000ppp1w0100000000"}, {1, nullptr, "000000pppp1w0000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetDialogKeyStates(dialog_, c.id, c.note), c.states) << c.id;
  }
  // A phone call's number dials (Verify) when a dialer is available.
  ProcessContext().flags |= kContextDialerAvailable;
  // With the flag set and a phone call passed, the 19th character turns from 0 to 1. The same
  // field without a note keeps its old string, so both conditions are needed.
  EXPECT_STREQ(GetDialogKeyStates(dialog_, 314, &phoneCall), "111111pppp1w1100001000");
  EXPECT_STREQ(GetDialogKeyStates(dialog_, 314, nullptr), "111111pppp1w1100000000");
}

// Blocking depends on the error and the key together: -101 stops Earlier but not Default, which
// replaces the text anyway, and Verify is stopped by -102 but not by -205.
TEST_F(AssistKeysTest, OnlyUnreadableTextBlocksTheKeys) {
  struct Case {
    int error;
    ULONG command;
    bool blocked;
  } cases[] = {
      {0, IDM_KEY_EARLIER, false},    {-101, IDM_KEY_EARLIER, true}, {-221, IDM_KEY_BIGGER, true},
      {-103, IDM_KEY_FIND, true},     {-201, IDM_KEY_LATER, false},  {-205, IDM_KEY_VERIFY, false},
      {-101, IDM_KEY_DEFAULT, false}, {-206, IDM_KEY_SMALLER, true}, {-102, IDM_KEY_VERIFY, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssistBlockedByError(c.error, c.command), c.blocked) << c.error << " " << c.command;
  }
}

TEST_F(AssistKeysTest, NextStepTimeOfARepeat) {
  NoteRecord n{};
  n.startTime = At(5, 6, 9, 0);
  n.granularity = kUnitDay;
  n.period = 0;
  EXPECT_EQ(NextStepTime(n), At(5, 7, 9, 0));
  n.period = 3600;
  // A period, in seconds, takes precedence over the day unit used above: 3600 moves 9:00 to 10:00
  // on the same day.
  EXPECT_EQ(NextStepTime(n), At(5, 6, 10, 0));
  // Past the note's end: a note of three days steps by weeks.
  n.period = 0;
  n.duration = 3 * 86400;
  EXPECT_EQ(NextStepTime(n), At(5, 13, 9, 0));
}

TEST_F(AssistKeysTest, SuggestStepTimeOfADeferral) {
  NoteRecord n{};
  n.granularity = kUnitMinute;
  // A reminder whose start has passed: the first whole step at least five
  // minutes after the current minute.
  n.startTime = At(5, 4, 9, 0);
  EXPECT_EQ(SuggestStepTime(n), At(5, 4, 9, 58));
  // A reminder posted ahead of a start that lies within that: half way
  // from now to the start, truncated to the minute.
  n.absolute = At(5, 4, 9, 30);
  n.startTime = At(5, 4, 9, 56);
  // From 9:53:20 to 9:56:00 is 160 seconds; half of that, 80, gives 9:54:40, which truncates to
  // 9:54.
  EXPECT_EQ(SuggestStepTime(n), At(5, 4, 9, 54));
  // Long past: counted from now, not from a time hundreds of units ago.
  n.absolute = 0;
  n.startTime = At(4, 1, 9, 0);
  // Over 47,000 minute steps lie between 1 April and now, yet the result is the same 9:58 as for a
  // start 53 minutes ago.
  EXPECT_EQ(SuggestStepTime(n), At(5, 4, 9, 58));
}

}  // namespace
}  // namespace olm
