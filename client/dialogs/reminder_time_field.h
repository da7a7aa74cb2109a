// What the Defer and Snooze dialogs share: reading their until-field into
// a note's deferTime, a preset button's step of that time, and their time
// ruler. Internal to client/dialogs.
#ifndef CLIENT_DIALOGS_REMINDER_TIME_FIELD_H_
#define CLIENT_DIALOGS_REMINDER_TIME_FIELD_H_

#include "client/dialogs/reminder_rules.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kTimeRuleId = 55;
// The format word of the until-fields: the context's with seconds shown.
uint16_t UntilFieldFormat();
// Reads up to 81 characters of field `id` into the note's deferTime (the
// field's check reports a wrong text by `mode`); true on an error.
bool ReadUntilField(HWND dialog, ULONG id, NoteRecord* note, int mode);
// Shows the time in field `id` with the unit given.
void ShowUntilField(HWND dialog, ULONG id, int unit, uint32_t time);
// A preset button: the field read into deferTime (a wrong text counts as
// none), then made later by the preset; the note's deferTime is set.
void StepUntilField(HWND dialog, ULONG id, NoteRecord* note, const TimePreset& preset);
// The ruler marking defer times, hidden when the context says so, else
// behind the other controls and set up for the workday in 5-minute steps.
void SetUpDeferRuler(HWND dialog, const NoteRecord* note);

}  // namespace olm

#endif  // CLIENT_DIALOGS_REMINDER_TIME_FIELD_H_
