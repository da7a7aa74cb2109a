#include "service/internal_notes.h"

#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/record_dumps.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "service/keeper_requests.h"

namespace olm {

namespace {

NoteRecord MakeInternalNote(uint32_t startTime, uint16_t noteId, const char* label, uint32_t start) {
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = startTime - noteId;
  note.type = kNoteInternal;
  note.noteId = noteId;
  SetFieldText(note.what, label);
  note.startTime = start;
  return note;
}

// Closing a copy with status 6 moves a repeating internal note to its next
// period and ends one that does not repeat.
void CloseInternalNote(ServiceState& state, const NoteRecord& note) {
  NoteRecord copy = note;
  copy.status = kStatusStartPosted;
  state.actions.CloseNote(&copy);
}

void ReArm(ServiceState& state, const NoteRecord& note, uint32_t start) {
  NoteRecord copy = note;
  copy.startTime = start;
  state.actions.ResetNote(&copy);
}

// Automatic purge: asks the keeper to erase every note older than the
// purge age, once per purge interval. An age of 0 would erase everything
// before today, so it purges nothing.
int AutoPurge(ServiceState& state, NoteRecord* note, uint32_t now) {
  LogMessage("Checking for auto purge.");
  const ContextRecord context = state.context.Get();
  const bool due = static_cast<uint64_t>(now) > static_cast<uint64_t>(context.lastPurge) + context.purgeInterval;
  // Settings no dialog would write (an age of a second would erase
  // everything before today) never run a purge.
  const bool wanted = (context.flags & kContextKeepForever) == 0 && PurgeSettingsInRange(context) &&
                      context.purgeAge < now;
  if ((context.flags & kContextKeepForever) == 0 && !PurgeSettingsInRange(context)) {
    LogWithValue("Purge settings out of range, no purge: %d", static_cast<int32_t>(context.purgeAge));
  }
  if (due && wanted) {
    const uint32_t cutoff = TruncateToUnit(kUnitDay, now - context.purgeAge);
    int rc = SendKillNoteRange(state, cutoff);
    if (rc != 0) {
      note->postingTime = 0;
      return rc;
    }
  }
  CloseInternalNote(state, *note);
  return 0;
}

}  // namespace

uint32_t NextMidnight(uint32_t now) { return StepTimeForward(kUnitDay, TruncateToUnit(kUnitDay, now), now); }

std::vector<NoteRecord> MakeInternalNotes(uint32_t startTime) {
  const uint32_t midnight = NextMidnight(startTime);
  std::vector<NoteRecord> notes;
  NoteRecord purge = MakeInternalNote(startTime, kInternalAutoPurge, ">>> AUTO PURGE <<<",
                                      startTime + kAutoPurgeFirstDelay);
  purge.period = kAutoPurgePeriod;
  notes.push_back(purge);
  notes.push_back(MakeInternalNote(startTime, kInternalMidnightPrep, ">>> MIDNIGHT PREP <<<",
                                   midnight - kMidnightPrepLead));
  notes.push_back(MakeInternalNote(startTime, kInternalMidnightRollover, ">>> MIDNIGHT ROLLOVER <<<",
                                   midnight + kMidnightRolloverLag));
  notes.push_back(MakeInternalNote(startTime, kInternalInitialActivation, ">>> INITIAL ACTIVATION <<<",
                                   startTime + kInitialActivationDelay));
  return notes;
}

int HandleInternalNote(ServiceState& state, NoteRecord* note) {
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  // The entry may be unlinked by what follows: work on a copy from here.
  const NoteRecord current = *note;
  switch (current.noteId) {
    case kInternalAutoPurge:
      return AutoPurge(state, note, now);
    case kInternalInitialActivation: {
      int rc = GetActiveNotes(state);
      if (rc != 0) LogWithValue("Can't activate current day's notes: %d", rc);
      CloseInternalNote(state, current);
      return 0;
    }
    case kInternalMidnightPrep: {
      int rc = GetActiveNotes(state);
      if (rc != 0) LogWithValue("Can't activate next day's notes: %d", rc);
      // The start of the day two hours on, stepped at least one day: run at
      // 23:57 it arms 23:57 of the following day.
      const uint32_t dayAhead = StepTimeForward(kUnitDay, TruncateToUnit(kUnitDay, now + 7200), now);
      ReArm(state, current, dayAhead - kMidnightPrepLead);
      return 0;
    }
    case kInternalMidnightRollover: {
      int rc = SendCodeToKeeper(state, kForceContext);
      if (rc != 0) LogWithValue("Can't send force context: %d", rc);
      ReArm(state, current, NextMidnight(now) + kMidnightRolloverLag);
      return 0;
    }
    default:
      LogWithValue("Unknown internal note: %d", current.noteId);
      DumpNoteRecord(current);
      state.notes.RemoveActiveNote(current.controlNumber);
      return 0;
  }
}

}  // namespace olm
