// The checks of date, time and number fields, on a dialog holding the
// fields (template 2990), in the modes that store (1) and that only check
// (3). The error box of mode 0 is tested with the client window
// (client/app/tests/dialog_frame_test.cpp).
#include "client/toolkit/field_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/date_time_text.h"
#include "client/toolkit/tests/toolkit_test_support.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

// 1998 in the fixed zone.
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

std::string Shown(int unit, uint32_t t, uint16_t extra = 0) {
  char out[kTimeTextSize] = {};
  FormatTimeText(unit, t, ProcessContext().dateFormat | extra, out);
  return out;
}

class FieldChecksTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    DefaultContextRecord();
    sys::SetFixedNow(At(5, 4, 9, 53, 20));  // Monday 4 May 1998, 9:53:20
    dialog_ = WinLoadDlg(HWND_DESKTOP, 0, &WinDefDlgProc, 0, 2990, nullptr);
    ASSERT_NE(dialog_, 0u);
    InitNoteRecord(&note_);
    note_.type = 1;
    note_.granularity = kUnitMinute;
  }
  void TearDown() override {
    WinDestroyWindow(dialog_);
    sys::SetNowSource(nullptr);
    ToolkitTest::TearDown();
  }
  HWND Field(ULONG id) { return WinWindowFromID(dialog_, id); }
  std::string Text(ULONG id) { return FieldWindowText(Field(id)); }
  void Set(ULONG id, const std::string& text) { WinSetWindowText(Field(id), text.c_str()); }
  // Checks field `id` with its text in `mode`; the error code.
  int Check(ULONG id, const std::string& text, FieldCheckMode mode = kCheckQuietly) {
    Set(id, text);
    return CheckDialogField(dialog_, Field(id), text, id, mode, &note_);
  }

  HWND dialog_ = 0;
  NoteRecord note_;
};

TEST_F(FieldChecksTest, ANewStartMovesTheEndByTheOldLengthInTheDisplayUnit) {
  // A note of month granularity from 1 February to 1 April 1998 (59 days).
  struct Case {
    const char* start;
    uint32_t expectedStart, expectedEnd;
    int expectedUnit;
  } cases[] = {
      // Read as a month: 59 days and the 4 for the month unit pass the end
      // of June, and truncating to the month gives 1 July.
      {"May 1998", At(5, 1), At(7, 1), kUnitMonth},
      // Read as a day: 59 days after 1 May.
      {"May 1 1998", At(5, 1), At(6, 29), kUnitDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    note_.granularity = kUnitMonth;
    note_.startTime = At(2, 1);
    note_.endTime = At(4, 1);
    Set(302, Shown(kUnitMonth, note_.endTime));
    ASSERT_EQ(Check(301, c.start), 0);
    EXPECT_EQ(note_.startTime, c.expectedStart);
    EXPECT_EQ(note_.endTime, c.expectedEnd);
    EXPECT_EQ(note_.granularity, c.expectedUnit);
    EXPECT_EQ(Text(302), Shown(c.expectedUnit, c.expectedEnd));
  }
}

TEST_F(FieldChecksTest, ARangeInTheStartFieldSetsStartAndEnd) {
  ASSERT_EQ(Check(301, "May 6 1998 9:00 to 10:30"), 0);
  EXPECT_EQ(note_.startTime, At(5, 6, 9, 0));
  EXPECT_EQ(note_.endTime, At(5, 6, 10, 30));
  EXPECT_EQ(Text(301), Shown(kUnitMinute, At(5, 6, 9, 0)));
  EXPECT_EQ(Text(302), Shown(kUnitMinute, At(5, 6, 10, 30)));
}

TEST_F(FieldChecksTest, AnEmptyEndFieldTakesTheStartWhenTheEndWouldLieBefore) {
  note_.startTime = At(5, 6, 9, 10);
  note_.endTime = At(5, 6, 10, 10);
  Set(302, "");
  ASSERT_EQ(Check(301, Shown(kUnitMinute, At(5, 7, 14, 10))), 0);
  EXPECT_EQ(note_.endTime, At(5, 7, 14, 10));
  EXPECT_EQ(Text(302), Shown(kUnitMinute, At(5, 7, 14, 10)));
}

TEST_F(FieldChecksTest, TheEndKeepsItsDistanceWhenTheNoteSaysSo) {
  note_.startTime = At(5, 6, 9, 10);
  note_.endTime = At(5, 6, 10, 10);
  Set(302, Shown(kUnitMinute, note_.endTime));
  // Without the bit an end still after the new start stays.
  ASSERT_EQ(Check(301, Shown(kUnitMinute, At(5, 6, 9, 40))), 0);
  EXPECT_EQ(note_.endTime, At(5, 6, 10, 10));
  note_.specialFlags = 0x0400;
  ASSERT_EQ(Check(301, Shown(kUnitMinute, At(5, 6, 11, 40))), 0);
  EXPECT_EQ(note_.endTime, At(5, 6, 12, 10));
  EXPECT_EQ(Text(302), Shown(kUnitMinute, At(5, 6, 12, 10)));
}

// The start moves the note's end along, but an end typed that does not
// read as a date stays in its field for its own check to report; an end
// that reads is rewritten as before. A start read in a coarser unit (a
// day) rewrites its partners in that unit, with the same exception.
TEST_F(FieldChecksTest, AnEndThatDoesNotReadIsLeftForItsOwnCheck) {
  const std::string minuteStart = Shown(kUnitMinute, At(5, 7, 14, 10));
  const struct {
    std::string start;
    const char* end;
    bool rewritten;
  } cases[] = {{minuteStart, "flurbday", false},
               {minuteStart, "May 6 1998 10:10", true},
               {"May 7 1998", "flurbday", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start + " / " + c.end);
    note_.granularity = kUnitMinute;
    note_.startTime = At(5, 6, 9, 10);
    note_.endTime = At(5, 6, 10, 10);
    Set(302, c.end);
    ASSERT_EQ(Check(301, c.start), 0);
    if (c.rewritten) {
      EXPECT_EQ(Text(302), Shown(note_.granularity, note_.endTime));
    } else {
      EXPECT_EQ(Text(302), c.end);
    }
    EXPECT_EQ(Check(302, Text(302)) != 0, !c.rewritten);
  }
}

TEST_F(FieldChecksTest, TheAlarmKeepsItsLeadTimeWhenTheStartMoves) {
  note_.startTime = At(5, 6, 9, 0);
  note_.alarmTime = At(5, 6, 8, 45);
  note_.backoff = 900;
  note_.specialFlags = 0x0800;
  ASSERT_EQ(Check(301, Shown(kUnitMinute, At(5, 6, 11, 0))), 0);
  EXPECT_EQ(note_.alarmTime, At(5, 6, 10, 45));
  EXPECT_EQ(Text(303), Shown(kUnitMinute, At(5, 6, 10, 45)));
}

TEST_F(FieldChecksTest, ErrorsOfOrderAndTheirCodes) {
  note_.startTime = At(5, 6, 9, 0);
  struct Case {
    ULONG id;
    int16_t status;
    std::string text;
    int error;
  } cases[] = {
      {302, 0, Shown(kUnitMinute, At(5, 6, 8, 0)), -201},   // end before start
      {302, 0, Shown(kUnitMinute, At(5, 6, 10, 0)), 0},
      {303, 0, Shown(kUnitMinute, At(5, 6, 9, 30)), -202},  // alarm after start
      {303, 0, Shown(kUnitMinute, At(5, 6, 8, 30)), 0},
      {304, 0, Shown(kUnitSecond, At(5, 6, 9, 0, 10)), -203},  // repeat 10 s after the start
      {304, 0, Shown(kUnitMinute, At(5, 7, 9, 0)), 0},
      {502, 3, Shown(kUnitMinute, At(5, 4, 9, 0)), -205},   // snooze into the past
      {502, 3, Shown(kUnitMinute, At(5, 6, 10, 0)), -202},  // snooze past a start still ahead
      {305, 3, Shown(kUnitMinute, At(5, 6, 10, 0)), 0},     // the reminder options may defer past it
      {305, 9, Shown(kUnitMinute, At(5, 5, 10, 0)), -201},  // a closed note defers after its start
      {502, 3, Shown(kUnitMinute, At(5, 5, 10, 0)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    note_.status = c.status;
    EXPECT_EQ(Check(c.id, c.text), c.error);
    EXPECT_EQ(Check(c.id, c.text, kCheckOnly), c.error);
  }
}

TEST_F(FieldChecksTest, AnEmptySnoozeMeansNowAndAnEmptyDeferNothing) {
  note_.status = 3;
  note_.startTime = At(5, 6, 9, 0);
  ASSERT_EQ(Check(502, ""), 0);
  EXPECT_EQ(note_.deferTime, At(5, 4, 9, 53, 20));
  ASSERT_EQ(Check(305, ""), 0);
  EXPECT_EQ(note_.deferTime, 0u);
}

TEST_F(FieldChecksTest, AParseErrorLeavesTheNoteAsItWas) {
  note_.startTime = At(5, 6, 9, 0);
  const NoteRecord before = note_;
  EXPECT_LT(Check(301, "flurbday at noonish"), -100);
  EXPECT_EQ(note_.startTime, before.startTime);
  EXPECT_EQ(Text(301), "flurbday at noonish");
}

TEST_F(FieldChecksTest, CheckOnlyStoresAndRewritesNothing) {
  note_.startTime = At(5, 6, 9, 0);
  EXPECT_EQ(Check(301, "tomorrow noon", kCheckOnly), 0);
  EXPECT_EQ(note_.startTime, At(5, 6, 9, 0));
  EXPECT_EQ(Text(301), "tomorrow noon");
}

TEST_F(FieldChecksTest, TheAlarmStoresItsLeadTime) {
  note_.startTime = At(5, 6, 9, 0);
  ASSERT_EQ(Check(303, Shown(kUnitMinute, At(5, 6, 8, 40))), 0);
  EXPECT_EQ(note_.alarmTime, At(5, 6, 8, 40));
  EXPECT_EQ(note_.backoff, 1200u);
  ASSERT_EQ(Check(303, ""), 0);
  EXPECT_EQ(note_.alarmTime, 0u);
  EXPECT_EQ(note_.backoff, 0u);
}

TEST_F(FieldChecksTest, OfficeHoursFromAndUntil) {
  const uint32_t day = kFirstValidTime;
  // A range sets both; only a from-time after the until-time clears it.
  ASSERT_EQ(Check(491, "9:00 to 17:00"), 0);
  EXPECT_EQ(note_.startTime, day + 9 * 3600);
  EXPECT_EQ(note_.endTime, day + 17 * 3600);
  EXPECT_EQ(Text(492), Shown(kUnitMinute, day + 17 * 3600, 0x0800));
  ASSERT_EQ(Check(491, "18:00"), 0);
  EXPECT_EQ(note_.startTime, day + 18 * 3600);
  EXPECT_EQ(note_.endTime, day + 86399);
  EXPECT_EQ(Text(492), "");
  // An until-time not after the from-time is an error, but stays stored.
  EXPECT_EQ(Check(491, "9:00"), 0);
  EXPECT_EQ(Check(492, "8:00 am"), -201);
  EXPECT_EQ(note_.endTime, day + 8 * 3600);
  EXPECT_EQ(Check(492, ""), 0);
  EXPECT_EQ(note_.endTime, day + 86399);
  // The spare fields take them when the note says so.
  note_.specialFlags = 0x0003;
  ASSERT_EQ(Check(491, "7:30 to 16:00"), 0);
  EXPECT_EQ(note_.spareA, day + 7 * 3600 + 1800);
  EXPECT_EQ(note_.spareB, day + 16 * 3600);
}

TEST_F(FieldChecksTest, NumberFieldsReadTheLeadingNumberAndCheckTheRange) {
  struct Case {
    ULONG id;
    const char* text;
    int32_t value;
    int error;
  } cases[] = {
      {316, "", -1, 0},
      {316, "150", 150, -221},
      {316, "007", 7, 0},
      {316, " 42 minutes", 42, 0},
      {316, "0", 0, -221},
      {316, "-5", -5, -221},
      {316, "99999999999999999999", INT32_MAX, -221},  // saturates, never wraps into range
      {316, "-99999999999999999999", INT32_MIN, -221},
      {316, "4294967301", INT32_MAX, -221},            // 2^32 + 5 would wrap to 5
      {316, "abc", 0, -221},
      {319, "", 0, 0},
      {479, "", 0, -221},
      {540, "1440", 1440, 0},
      {540, "1441", 1441, -221},
      {556, "", 1, 0},
      {10420, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
    int32_t value = 12345;
    int error = 0;
    CheckNumberField(dialog_, Field(316), c.text, c.id, kCheckQuietly, &value, &error);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(error, c.error);
  }
  int32_t untouched = 12345;
  int error = 1;
  CheckNumberField(dialog_, Field(316), "5", 999, kCheckQuietly, &untouched, &error);
  EXPECT_EQ(untouched, 12345);
  EXPECT_EQ(error, 0);
}

TEST_F(FieldChecksTest, GranularityNeverTurnsMinutesIntoHoursOverAnOddTime) {
  struct Case {
    int granularity, unit;
    uint32_t start, end;
    bool allowed;
  } cases[] = {
      {kUnitMinute, kUnitMinute, 0, 0, false},
      {kUnitMinute, kUnitDay, At(5, 6, 9, 30), 0, true},
      {kUnitMinute, kUnitHour, At(5, 6, 9, 0), At(5, 6, 10, 0), true},
      {kUnitMinute, kUnitHour, At(5, 6, 9, 30), 0, false},
      {kUnitMinute, kUnitHour, At(5, 6, 9, 0), At(5, 6, 10, 15), false},
      {kUnitMinute, kUnitHour, 0, 0, true},
      {kUnitDay, kUnitHour, At(5, 6, 9, 30), 0, true},
  };
  for (const Case& c : cases) {
    NoteRecord n{};
    n.granularity = static_cast<int16_t>(c.granularity);
    n.startTime = c.start;
    n.endTime = c.end;
    EXPECT_EQ(GranularityAllowed(n, c.unit), c.allowed) << c.granularity << " to " << c.unit;
  }
}

TEST_F(FieldChecksTest, ARulerSpanWithoutAnyDateFieldFocusedGoesToTheStart) {
  Set(301, Shown(kUnitDay, At(5, 6)));
  ApplyTimeRuleRange(dialog_, 229, &note_, 9 * 3600, 10 * 3600 + 1800);
  EXPECT_EQ(Text(301), Shown(kUnitHour, At(5, 6, 9, 0)) + " to " + Shown(kUnitMinute, At(5, 6, 10, 30), 0x0800));
  // A pick without a length sets the start only.
  Set(301, Shown(kUnitDay, At(5, 6)));
  ApplyTimeRuleRange(dialog_, 301, &note_, 14 * 3600 + 900, 14 * 3600 + 900);
  EXPECT_EQ(Text(301), Shown(kUnitMinute, At(5, 6, 14, 15)));
  // A field that cannot be read stays as it is.
  Set(301, "flurbday");
  ApplyTimeRuleRange(dialog_, 301, &note_, 9 * 3600, 10 * 3600);
  EXPECT_EQ(Text(301), "flurbday");
}

}  // namespace
}  // namespace olm
