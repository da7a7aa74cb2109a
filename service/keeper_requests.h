// What the service itself asks of the keeper: the notes due within the
// next day (26), a purge (17), a note the service closed (13), dropping the
// views of a process that went away (28), and the bare notices.
//
// Each request travels in a buffer of the pool through the keeper exchange
// (keeper_exchange.h), which keeps it until the keeper has handled it; a
// buffer the pool cannot lend is logged.
#ifndef SERVICE_KEEPER_REQUESTS_H_
#define SERVICE_KEEPER_REQUESTS_H_

#include <cstdint>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "service/service_state.h"

namespace olm {

// The activation window: notes due within this many seconds are listed.
constexpr uint32_t kActivationWindow = 86400;

// GetActiveNotes: moves the list's horizon to now + 86400 and asks for the
// first pages (activation_pages.h) of the notes due before now and of
// those due from now up to the horizon. Result 0 or the error (a page not
// asked is asked by a later check of the timer).
int GetActiveNotes(ServiceState& state);

// The next page of one of the two walks GetActiveNotes began, from the
// time of its last note. Result 0 or the error (the page is then still to
// be asked).
int AskNextActivationPage(ServiceState& state, ActivationWalk walk);

// KillNoteRange for every note up to `cutoff` (startTime 0, endTime and
// duration the cutoff). Result 0 or the error (logged).
int SendKillNoteRange(ServiceState& state, uint32_t cutoff);

// CloseNote (13) with a note the service closed itself (a run-program note
// whose program it started). Result 0 or the error (logged).
int SendClosedNoteToKeeper(ServiceState& state, const NoteRecord& note);

// DeRegisterMonitor (28) for every view of process `pid`. Result 0 or the
// error (logged).
int SendDeRegisterMonitor(ServiceState& state, uint16_t pid);

// A bare code to the keeper, in its turn after what went before, carrying
// `tag` (the codes that name a process put its pid there). 0.
int SendCodeToKeeper(ServiceState& state, RequestId id, uint32_t tag = 0);

}  // namespace olm

#endif  // SERVICE_KEEPER_REQUESTS_H_
