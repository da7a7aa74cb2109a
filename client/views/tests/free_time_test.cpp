// The free-time search over a summary list.
#include "client/views/free_time.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/core/date_parser.h"
#include "foundation/context_record.h"
#include "foundation/time_arithmetic.h"
#include "foundation/value_list.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

TEST(FreeTime, ADayWithOneAppointmentHasTwoSlotsInWorkingHours) {
  ASSERT_EQ(SetFixedTimeZone(), 0);
  const uint32_t day = TruncateToUnit(kUnitDay, 1773500000);
  NoteRecord request;
  InitNoteRecord(&request);
  request.startTime = day;
  request.endTime = StepTimeForward(kUnitDay, day, day) - 1;
  SummaryEntry entry;
  entry.start = day + 10 * 3600;
  entry.end = day + 11 * 3600;
  std::vector<uint8_t> slots(ValueListSize(10, kValueListNames));
  EXPECT_EQ(FindFreeTime(&entry, 1, request, slots.data(), slots.size(), 10, 9 * 3600, 17 * 3600, 1800, 0, 0), 2);
  ASSERT_EQ(ValueListCount(slots.data(), slots.size()), 2);
  EXPECT_EQ(GetValueListId(0, slots.data(), slots.size()), day + 9 * 3600);
  EXPECT_EQ(GetValueListId(1, slots.data(), slots.size()), day + 11 * 3600);
  const auto first = GetValueListEntryAt(0, slots.data(), slots.size());
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(first->name.find(" to "), std::string::npos);
}

TEST(FreeTime, AWeekWalksItsDaysAndHonoursTheMinimumAndMargin) {
  ASSERT_EQ(SetFixedTimeZone(), 0);
  const uint32_t week = TruncateToUnit(kUnitWeek, 1773500000);
  NoteRecord request;
  InitNoteRecord(&request);
  request.startTime = week;
  request.endTime = week + 3 * 86400 - 1;  // three days
  SummaryEntry entries[2];
  entries[0].start = week + 86400 + 9 * 3600;  // Monday 9:00-16:40
  entries[0].end = week + 86400 + 16 * 3600 + 2400;
  entries[1].start = week + 2 * 86400 + 12 * 3600;  // Tuesday 12:00-13:00
  entries[1].end = week + 2 * 86400 + 13 * 3600;
  std::vector<uint8_t> slots(ValueListSize(20, kValueListNames));
  FindFreeTime(entries, 2, request, slots.data(), slots.size(), 20, 9 * 3600, 17 * 3600, 1800, 600, 0);
  std::vector<uint32_t> starts;
  for (int i = 0; i < ValueListCount(slots.data(), slots.size()); ++i) {
    starts.push_back(GetValueListId(i, slots.data(), slots.size()));
  }
  // Sunday all day; Monday's 20 minutes after the margin are too short;
  // Tuesday before and after the appointment.
  EXPECT_EQ(starts, (std::vector<uint32_t>{week + 9 * 3600, week + 2 * 86400 + 9 * 3600,
                                           week + 2 * 86400 + 13 * 3600 + 600}));
}

// A slot's name is what a note added from it is read from: it fits the
// list's name whole on any day (a two-digit day with two-digit hours made it
// one character too long, and the cut year read as no date), and reads back
// as the slot's own period.
TEST(FreeTime, EverySlotsNameFitsAndReadsBackAsItsPeriod) {
  ASSERT_EQ(SetFixedTimeZone(), 0);
  const uint32_t day = TruncateToUnit(kUnitDay, sys::FixedZoneTime(2026, 4, 26, 12, 0, 0));
  NoteRecord request;
  InitNoteRecord(&request);
  request.startTime = day;
  request.endTime = StepTimeForward(kUnitDay, day, day) - 1;
  SummaryEntry entries[2];
  entries[0].start = day + 9 * 3600;
  entries[0].end = day + 10 * 3600;
  entries[1].start = day + 12 * 3600;
  entries[1].end = day + 13 * 3600 + 1800;
  // As the client shows dates by default: with the weekday.
  const uint16_t format = MakeDefaultContextRecord().dateFormat;
  std::vector<uint8_t> slots(ValueListSize(10, kValueListNames));
  ASSERT_EQ(FindFreeTime(entries, 2, request, slots.data(), slots.size(), 10, 8 * 3600, 17 * 3600, 1800, 0, format),
            3);
  const uint32_t ends[] = {day + 9 * 3600, day + 12 * 3600, day + 17 * 3600};
  for (int i = 0; i < 3; ++i) {
    const auto slot = GetValueListEntryAt(i, slots.data(), slots.size());
    ASSERT_TRUE(slot.has_value());
    char text[80] = {};
    std::strncpy(text, slot->name.c_str(), sizeof text - 1);
    DateParseStatus status{};
    uint32_t start = 0, end = 0;
    uint8_t unit = 0;
    ParseDateTimeRange(&status, slot->id, kUnitMinute, format, text, &start, &end, &unit);
    EXPECT_EQ(status.code, 0) << slot->name;
    EXPECT_EQ(start, slot->id) << slot->name;
    EXPECT_EQ(end, ends[i]) << slot->name;
  }
}

}  // namespace
}  // namespace olm
