// The service's own notes: automatic purge, midnight preparation, midnight
// rollover and initial activation. They are NoteRecords of type 8, listed
// like any note (the horizon does not apply to them) and carried out by
// the timer when due instead of being posted.
//
// | noteId | label                        | first start              | afterwards            |
// | 1      | ">>> AUTO PURGE <<<"         | start-up + 1020 s        | every 21600 s         |
// | 4      | ">>> MIDNIGHT PREP <<<"      | next midnight - 180 s    | the following day     |
// | 2      | ">>> MIDNIGHT ROLLOVER <<<"  | next midnight + 10 s     | the following day     |
// | 3      | ">>> INITIAL ACTIVATION <<<" | start-up + 30 s          | once                  |
//
// Each internal note has a control number of its own: the start time less
// its noteId, below every number the request loop's counter (which starts
// at the start time plus 1) hands out, so no client note and no other
// internal note is ever taken for it.
#ifndef SERVICE_INTERNAL_NOTES_H_
#define SERVICE_INTERNAL_NOTES_H_

#include <cstdint>
#include <vector>

#include "foundation/note_record.h"
#include "service/service_state.h"

namespace olm {

enum InternalNoteId : uint16_t {
  kInternalAutoPurge = 1,
  kInternalMidnightRollover = 2,
  kInternalInitialActivation = 3,
  kInternalMidnightPrep = 4,
};

constexpr uint32_t kAutoPurgeFirstDelay = 1020;
constexpr uint32_t kAutoPurgePeriod = 21600;
constexpr uint32_t kMidnightPrepLead = 180;
constexpr uint32_t kMidnightRolloverLag = 10;
constexpr uint32_t kInitialActivationDelay = 30;

// The four notes as the service schedules them at start-up, in this order:
// purge, midnight preparation, midnight rollover, initial activation.
std::vector<NoteRecord> MakeInternalNotes(uint32_t startTime);

// The next midnight after `now` (the start of today stepped forward by
// whole days, at least once, until at or after now).
uint32_t NextMidnight(uint32_t now);

// Carries out a due internal note (`note` is the listed entry's note; the
// entry may be gone when this returns). Result 0, or the error of a
// purge request that could not be sent (the note then stays listed with
// postingTime 0 and is tried again).
int HandleInternalNote(ServiceState& state, NoteRecord* note);

}  // namespace olm

#endif  // SERVICE_INTERNAL_NOTES_H_
