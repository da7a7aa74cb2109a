// The repeat engine: the next instance of a repeating note.
//
// A note repeats by one of three rules in its record (note_record.h): a
// period in seconds (`period`, when non-zero), a repeat kind (low byte of
// `periodMask`: 6 daily, 7 weekly, 8 monthly, 9 yearly), or a set of
// weekdays and weeks or days of the month (`periodFlags`, below). Each rule
// may repeat every n periods (high byte of `periodMask`; 0 and 1 mean every
// period) and stops after `periodCutoff` (a value not above
// kFirstValidTime means forever). Instances lie n periods apart from the
// note's base time (GetRepeatBaseTime). Everything is computed in the
// fixed zone through the time arithmetic (time_arithmetic.h), so a daily
// note keeps its wall-clock time across daylight-time changes.
#ifndef FOUNDATION_REPEAT_ENGINE_H_
#define FOUNDATION_REPEAT_ENGINE_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace olm {

// Bits of periodFlags.
enum PeriodFlag : uint16_t {
  kPeriodSunday = 0x0001,
  kPeriodMonday = 0x0002,
  kPeriodTuesday = 0x0004,
  kPeriodWednesday = 0x0008,
  kPeriodThursday = 0x0010,
  kPeriodFriday = 0x0020,
  kPeriodSaturday = 0x0040,
  kPeriodWeekdays = 0x007F,
  // With weekdays: the first to fifth such weekday of the month; without
  // weekdays: the days 1 to 5 of the month.
  kPeriodFirst = 0x0100,
  kPeriodSecond = 0x0200,
  kPeriodThird = 0x0400,
  kPeriodFourth = 0x0800,
  kPeriodFifth = 0x1000,
  kPeriodInNoteMonth = 0x4000,  // yearly: only in the month of the base time
  kPeriodLast = 0x8000,         // the last such weekday, or the last day
  kPeriodWeeksAndDays = 0x9F00,
};

// The next instance of the note after `from` and at or after `target`; 0
// when the repeats have ended (the instance would lie past periodCutoff).
// A `from` outside the valid range is replaced by the note's base time; a
// target before `from`, or at or past the top of the range, by `from`.
uint32_t NextInstanceTD(uint32_t from, const NoteRecord& note, uint32_t target);

// One step by the repeat kind, on until `limit`. Monthly steps keep the day
// of the month (a note on the 31st skips months without one); yearly steps
// from 29 February go four years on.
uint32_t NextInstanceTDFromKind(uint32_t from, const NoteRecord& note, uint32_t limit);

// One step by the weekday and week flags: the first matching day at or
// after `limit` (and after `from`), at the time of day of `from`.
uint32_t NextInstanceTDFromFlags(uint32_t from, const NoteRecord& note, uint32_t limit);

}  // namespace olm

#endif  // FOUNDATION_REPEAT_ENGINE_H_
