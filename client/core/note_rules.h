// The rules every change of a note obeys before the note is stored: which
// types need a start and have no end, how start, end, alarm, deferral and
// granularity stay consistent (NormalizeNote), how a note changes its type,
// and how a note dropped or pasted onto another note, a list or a day moves
// into that target's period (MoveNoteOntoTarget, built on the two snapping
// rules).
//
// These rules cannot fail and need no window and no service; "now" is the
// process clock (sys::Now).
#ifndef CLIENT_CORE_NOTE_RULES_H_
#define CLIENT_CORE_NOTE_RULES_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace olm {

// True for type 5 (run program) only.
bool NoteTypeNeedsStart(int type);
bool NoteTypeHasNoEnd(int type);

// The note's alarm time as a deferral is measured against it: the start
// less the (signed) lead time, where a positive lead before a valid start
// counts on the clock, as the service posts it (foundation/alarm_lead.h).
// Not bounded: a start without a time less a lead may lie below 0.
int64_t NoteAlarmTime(const NoteRecord& note);

// Makes the note consistent, in this order: a type without an end loses
// its end; a type that needs a start and has none takes its end (the end
// it had before it was cleared), else now; an end without a start becomes
// the start (truncated to the granularity, specialFlags
// kSpecialStartFromEnd set; cleared otherwise); an end before the start
// becomes the start; a deferral not after now or not after the alarm time
// is dropped; an alarm at or after the start is dropped with its lead
// time; the granularity is 10 without a valid start, and is derived from
// the start when it is 2 or less or 10 or more. Result 0.
int NormalizeNote(NoteRecord* note);

// Gives the note type `type`: nothing for 0, a negative type, 9 or the
// note's own type; a type set keeps a type it holds, else gives its first
// type (a set without a known type keeps the note's type). Then
// NormalizeNote. Result 0.
int ChangeNoteType(NoteRecord* note, int type);

// For a time before the period [start, end]: the time moved forward by
// whole years, else months, else weeks, else days, the first that lands
// before `end`; `t` unchanged when none does; `start` for an invalid t.
uint32_t SnapTimeForward(uint32_t t, uint32_t start, uint32_t end);

// For a time at or after the period's end: moved back by whole years,
// months, weeks or days, the first that lands at or after `start`; `t`
// unchanged when none does; `start` for an invalid t.
uint32_t SnapTimeBack(uint32_t t, uint32_t start, uint32_t end);

// Moves the note into the target's period (its start to its end, or its
// granularity's unit when it has no end) keeping the duration; makes it a
// phone book entry when the target is one, else gives it the target's
// type; a to-do item dropped onto a completed or uncompleted to-do list
// (target generalFlags 0x8000, status -9 or 9) is closed or reopened.
// Result 0 (or MakePhoneBookEntry's).
int MoveNoteOntoTarget(NoteRecord* note, const NoteRecord& target);

}  // namespace olm

#endif  // CLIENT_CORE_NOTE_RULES_H_
