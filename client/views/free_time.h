// The free-time search over a summary list: the gaps between the busy
// entries of the request's period, day by day within working hours, as a
// ValueList of kind 1 (id: the slot's start; name: its text).
#ifndef CLIENT_VIEWS_FREE_TIME_H_
#define CLIENT_VIEWS_FREE_TIME_H_

#include <cstddef>
#include <cstdint>

#include "client/views/summary_types.h"
#include "foundation/note_record.h"

namespace olm {

// `dayStart` and `dayEnd` are times of day in seconds (full times are
// reduced); a `dayEnd` not after `dayStart` becomes 86399. Slots shorter
// than `minLength` are skipped; `margin` is kept free around each entry.
// Returns the number of slots taken.
int FindFreeTime(const SummaryEntry* entries, int count, const NoteRecord& request, uint8_t* slots, size_t slotsSize,
                 int maxSlots, uint32_t dayStart, uint32_t dayEnd, uint32_t minLength, uint32_t margin,
                 uint16_t format);

}  // namespace olm

#endif  // CLIENT_VIEWS_FREE_TIME_H_
