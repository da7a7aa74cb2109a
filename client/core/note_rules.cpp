#include "client/core/note_rules.h"

#include <cstdint>

#include "client/core/phone_book_entry.h"
#include "foundation/alarm_lead.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

constexpr uint16_t kToDoThresholdView = 0x8000;  // generalFlags of a completed/uncompleted to-do view
constexpr int16_t kCompletedItemsView = -9;
constexpr int16_t kUncompletedItemsView = 9;

uint32_t NowTime() { return static_cast<uint32_t>(sys::Now()); }

// Snapping tries the coarsest unit first, so that a note keeps its day of
// the year, of the month or of the week where the period allows.
constexpr int kSnapUnits[] = {kUnitYear, kUnitMonth, kUnitWeek, kUnitDay};

}  // namespace

int64_t NoteAlarmTime(const NoteRecord& note) {
  const int32_t lead = static_cast<int32_t>(note.backoff);
  if (lead > 0 && IsValidTime(note.startTime)) return AlarmForLead(note.startTime, lead);
  return static_cast<int64_t>(note.startTime) - lead;
}

bool NoteTypeNeedsStart(int type) { return type == kNoteRunProgram; }
bool NoteTypeHasNoEnd(int type) { return type == kNoteRunProgram; }

int NormalizeNote(NoteRecord* note) {
  const uint32_t now = NowTime();
  // A run-program note given only an end runs at that time: the end is
  // remembered before the rule that clears it, so it can become the start.
  const uint32_t givenEnd = note->endTime;
  if (NoteTypeHasNoEnd(note->type)) note->endTime = 0;
  if (NoteTypeNeedsStart(note->type) && !IsValidTime(note->startTime)) {
    if (IsValidTime(givenEnd)) {
      note->startTime = givenEnd;
    } else {
      note->startTime = note->endTime = now;
    }
    note->duration = 0;
  }
  if (note->endTime > note->startTime && note->startTime < kFirstValidTime) {
    note->endTime = TruncateToUnit(note->granularity, note->endTime);
    note->startTime = note->endTime;
    note->duration = 0;
    note->specialFlags |= kSpecialStartFromEnd;
  } else {
    note->specialFlags &= static_cast<uint16_t>(~kSpecialStartFromEnd);
  }
  if (note->endTime < note->startTime) {
    note->endTime = note->startTime;
    note->duration = 0;
  }
  if (note->deferTime <= now) note->deferTime = 0;
  if (static_cast<int64_t>(note->deferTime) <= NoteAlarmTime(*note)) note->deferTime = 0;
  if (note->startTime > kFirstValidTime && note->alarmTime >= note->startTime) {
    note->alarmTime = 0;
    note->backoff = 0;
  }
  if (!IsValidTime(note->startTime)) {
    note->granularity = kUnitBeyondYear;
  } else if (note->granularity <= kUnitNone || note->granularity >= kUnitBeyondYear) {
    note->granularity = static_cast<int16_t>(GetTimeGranularityUpTo(note->granularity, note->startTime));
  }
  return 0;
}

int ChangeNoteType(NoteRecord* note, int type) {
  if (type <= 0 || type == kNoteAny || type == note->type) return 0;
  int newType = type;
  if (type & kNoteTypeSetBit) {
    if (NoteTypeMatches(type, note->type)) {
      newType = note->type;
    } else {
      newType = FirstTypeOfSet(type);
      // A set without a known type says nothing about the wanted type; the
      // note keeps its own rather than becoming type 0, which no view shows.
      if (newType == 0) newType = note->type;
    }
  }
  note->type = static_cast<int16_t>(newType);
  return NormalizeNote(note);
}

uint32_t SnapTimeForward(uint32_t t, uint32_t start, uint32_t end) {
  if (!IsValidTime(t)) return start;
  for (int unit : kSnapUnits) {
    const uint32_t r = StepTimeForward(unit, t, start);
    if (r < end) return r;
  }
  return t;
}

uint32_t SnapTimeBack(uint32_t t, uint32_t start, uint32_t end) {
  if (!IsValidTime(t)) return start;
  for (int unit : kSnapUnits) {
    const uint32_t r = StepTimeBack(unit, t, end);
    if (r >= start) return r;
  }
  return t;
}

int MoveNoteOntoTarget(NoteRecord* note, const NoteRecord& target) {
  if (IsValidTime(target.startTime) && target.startTime < kLastValidTime) {
    const uint32_t start = target.startTime;
    uint32_t end = target.endTime;
    // A target without an end covers its unit: up to the second before the
    // next unit begins.
    if (end <= start) end = StepTimeForward(target.granularity, start, start) - 1;
    uint32_t moved = note->startTime;
    if (note->startTime < start) {
      moved = SnapTimeForward(note->startTime, start, end);
    } else if (note->startTime >= end) {
      moved = SnapTimeBack(note->startTime, start, end);
    }
    if (moved != note->startTime) {
      note->startTime = moved;
      note->endTime = moved + note->duration;
      note->granularity = static_cast<int16_t>(GetTimeGranularityUpTo(note->granularity, moved));
      if (static_cast<int64_t>(note->deferTime) <= NoteAlarmTime(*note)) note->deferTime = 0;
    }
  }
  if (IsPhoneBookEntry(target)) return MakePhoneBookEntry(note);
  ChangeNoteType(note, target.type);
  if (note->type == kNoteToDo && target.type == kNoteToDo && (target.generalFlags & kToDoThresholdView)) {
    if (target.status == kCompletedItemsView && note->status < kStatusClosed) {
      note->status = kStatusClosed;
    } else if (target.status == kUncompletedItemsView && note->status >= kStatusClosed) {
      note->status = kStatusScheduled;
    }
  }
  return 0;
}

}  // namespace olm
