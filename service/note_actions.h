// A note's next action, and what the service does with a note when it is
// scheduled, closed, deferred, reset, killed, handed back, activated or
// deactivated.
//
// ComputeNextAction is the state machine that decides a note's status, its
// alarm time and its absolute time (the time of its next action). The
// handlers change the NoteRecord of the request in place, take the note off
// the active list where needed and list it again by the listing rule; the
// request loop then forwards the changed note to the keeper, so the keeper
// stores what the service computed.
//
// The listing rule: postingTime becomes 0; a note whose absolute time is
// below the first valid time is not listed; nor is one due after the list's
// horizon, unless it is an internal note (type 8) or the horizon has not
// been set yet or has passed; every other note is listed.
//
// "Now" is sys::Now() throughout.
#ifndef SERVICE_NOTE_ACTIONS_H_
#define SERVICE_NOTE_ACTIONS_H_

#include <cstdint>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "service/active_note_list.h"

namespace olm {

// Sets status, alarmTime and absolute (and, when a posted repeating note
// moves on to its next instance, startTime, endTime, granularity and
// specialFlags) for the note's next action. `id` is the request being
// handled (13 lets a finished series close). Result 0.
int ComputeNextAction(NoteRecord* note, RequestId id);

class NoteActions {
 public:
  explicit NoteActions(ActiveNoteList& list) : list_(list) {}

  // Each returns 0, or -1 when the note should have been listed and could
  // not be (the lock was not granted).
  int ScheduleNote(NoteRecord* note);     // 11
  int CloseNote(NoteRecord* note);        // 13
  int DeferNote(NoteRecord* note);        // 14
  int ResetNote(NoteRecord* note);        // 15
  int KillNote(NoteRecord* note);         // 16
  int CancelPostNote(NoteRecord* note);   // 48
  int ActivateNote(NoteRecord* note);     // 25
  int DeactivateNote(NoteRecord* note);   // 49

  // The listing rule (see above). Result 0 or -1.
  int ListWhenDue(NoteRecord* note);

  ActiveNoteList& list() { return list_; }

 private:
  ActiveNoteList& list_;
};

}  // namespace olm

#endif  // SERVICE_NOTE_ACTIONS_H_
