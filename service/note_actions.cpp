#include "service/note_actions.h"

#include <algorithm>

#include "foundation/alarm_lead.h"
#include "foundation/repeat_engine.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

uint32_t NowSeconds() { return static_cast<uint32_t>(sys::Now()); }

// A start counts as valid here from the first valid time upwards.
bool StartIsValid(uint32_t start) { return start >= kFirstValidTime; }

void MarkUnscheduled(NoteRecord* note) {
  note->absolute = note->startTime;
  note->status = kStatusUnscheduled;
  note->granularity = kUnitBeyondYear;
}

}  // namespace

int ComputeNextAction(NoteRecord* note, RequestId id) {
  const uint32_t now = NowSeconds();

  // 1. Nothing to wait for.
  if (!StartIsValid(note->startTime) && note->backoff == 0) {
    MarkUnscheduled(note);
    return 0;
  }

  // 2. The alarm went off: the start is what comes next, if it still can.
  if (note->status == kStatusAlarmPosted) {
    if (note->absolute > note->startTime) {
      MarkUnscheduled(note);
    } else {
      note->absolute = note->startTime;
      note->status = kStatusStartPending;
    }
    return 0;
  }

  // 3. A posted repeating note moves on to its next instance after now.
  if ((note->status == kStatusStartPosted || note->status == kStatusDeferredPosted) && NoteRepeats(*note)) {
    const uint32_t next = NextInstanceTD(note->startTime, *note, now + 1);
    if (!IsValidTime(next) && id == kCloseNote) {
      note->alarmTime = 0;
      note->absolute = 0;
      note->status = kStatusClosed;
      return 0;
    }
    note->startTime = next;
    note->specialFlags &= static_cast<uint16_t>(~kSpecialRepeatFromInstance);
    note->endTime = note->startTime + note->duration;
    const int finer = GetTimeGranularityUpTo(note->granularity, note->startTime);
    note->granularity = static_cast<int16_t>(std::min<int>(note->granularity, finer));
  }

  const uint32_t start = note->startTime;
  const int32_t backoff = static_cast<int32_t>(note->backoff);

  // 4. A reminder ahead of (or, without a start, instead of) the start.
  // The backoff is the lead the person set, counted on the clock
  // (foundation/alarm_lead.h): the alarm lies where the clock reads the
  // lead less than at the start. So the alarm typed in the note entry
  // dialog posts at that moment, whichever side of a change of daylight
  // time it and the start lie on, and each instance of a repeating note
  // keeps the alarm's distance on the clock (18:00 the evening before stays
  // 18:00 after the change). A negative lead with a start lies after the
  // start, where the dialog shows it.
  if (backoff != 0) {
    if (backoff > 0 || StartIsValid(start)) {
      note->alarmTime = AlarmForLead(start, backoff);
    } else {
      // A note without a start keeps its absolute alarm time as -backoff.
      note->alarmTime = static_cast<uint32_t>(-static_cast<int64_t>(backoff));
      if (!IsValidTime(note->alarmTime)) {
        note->alarmTime = 0;
        MarkUnscheduled(note);
        return 0;
      }
    }
    note->absolute = note->alarmTime;
    note->status = kStatusAlarmPending;
    return 0;
  }

  // 5. No reminder: the start itself is the next action.
  note->alarmTime = 0;
  note->absolute = start;
  note->status = kStatusStartPending;
  return 0;
}

int NoteActions::ListWhenDue(NoteRecord* note) {
  note->postingTime = 0;
  if (note->absolute < kFirstValidTime) return 0;
  const uint32_t limit = list_.TimeLimit();
  const uint32_t now = NowSeconds();
  // Beyond the horizon the keeper's next activation brings the note back;
  // internal notes have no keeper copy and are always listed.
  if (note->absolute > limit && note->type != kNoteInternal && limit >= now) return 0;
  return list_.InsertActiveNote(*note) == 0 ? 0 : -1;
}

int NoteActions::ScheduleNote(NoteRecord* note) {
  note->status = kStatusScheduled;
  note->absolute = 0;
  ComputeNextAction(note, kScheduleNote);
  return ListWhenDue(note);
}

int NoteActions::ResetNote(NoteRecord* note) {
  list_.RemoveActiveNote(note->controlNumber);
  note->absolute = 0;
  note->status = kStatusScheduled;
  ComputeNextAction(note, kResetNote);
  return ListWhenDue(note);
}

int NoteActions::CloseNote(NoteRecord* note) {
  list_.RemoveActiveNote(note->controlNumber);
  // Only a posted alarm (its start is still to come) and a posted series
  // (its next instance) live on; anything else is closed for good.
  if (note->status != kStatusAlarmPosted && (!NoteRepeats(*note) || IsNoteInstance(*note))) {
    note->status = kStatusClosed;
    return 0;
  }
  const int16_t was = note->status;
  ComputeNextAction(note, kCloseNote);
  note->postingTime = 0;
  note->specialFlags &= static_cast<uint16_t>(~kSpecialClearedOnClose);
  // A repeating ordinary note moves to its next instance but comes back
  // through the keeper's ActivateNote when that is due.
  if (note->type == kNoteInternal || was == kStatusAlarmPosted) return ListWhenDue(note);
  return 0;
}

int NoteActions::DeferNote(NoteRecord* note) {
  list_.RemoveActiveNote(note->controlNumber);
  if (!IsValidTime(note->deferTime)) {
    note->deferTime = StepTimeForward(note->granularity, note->startTime, NowSeconds());
  }
  if (note->deferTime < note->startTime) {
    note->status = kStatusAlarmPending;
    note->alarmTime = note->deferTime;
  } else {
    note->status = kStatusDeferred;
  }
  note->absolute = note->deferTime;
  return ListWhenDue(note);
}

int NoteActions::KillNote(NoteRecord* note) {
  list_.RemoveActiveNote(note->controlNumber);
  note->status = kStatusKilled;
  return 0;
}

int NoteActions::CancelPostNote(NoteRecord* note) {
  list_.RemoveActiveNote(note->controlNumber);
  note->postingTime = 0;
  switch (note->status) {
    case kStatusScheduled:
      note->absolute = 0;
      ComputeNextAction(note, kCancelPostNote);
      break;
    case kStatusAlarmPending:
    case kStatusAlarmPosted:
      note->status = kStatusAlarmPending;
      break;
    case kStatusStartPending:
    case kStatusStartPosted:
      note->status = kStatusStartPending;
      break;
    case kStatusDeferred:
    case kStatusDeferredPosted:
      note->status = kStatusDeferred;
      break;
    default:
      break;
  }
  return ListWhenDue(note);
}

int NoteActions::ActivateNote(NoteRecord* note) {
  if (list_.FindActiveNote(note->controlNumber)) return 0;
  return ListWhenDue(note);
}

int NoteActions::DeactivateNote(NoteRecord* note) {
  list_.RemoveActiveNote(note->controlNumber);
  return 0;
}

}  // namespace olm
