// Sending notes and items back to a requester through the service: the
// buffer's header names the returnee (process, role and the requester's
// value and parameter) so that the service can route the answer. The
// reporter answers posted notes with them, and imports send notes that
// travel with their items (ownerId -3) with ForwardNoteAndItems.
#ifndef CLIENT_TOOLKIT_NOTE_RETURNS_H_
#define CLIENT_TOOLKIT_NOTE_RETURNS_H_

#include <cstddef>
#include <cstdint>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"

namespace olm {

// The ownerId of a note that travels with its items (an imported or
// dropped note whose memo goes with it): such a note is stored with
// ForwardNoteAndItems, never on its own.
inline constexpr uint32_t kOwnerWithItems = static_cast<uint32_t>(-3);

// Sends `count` notes (none: initialised notes) with request `id`, the
// header naming the returnee. 0 or the failure.
int ReturnNotesToRequester(RequestId id, int count, const NoteRecord* notes, int returneePid, int returneeRole,
                           uint32_t requestValue, uint16_t requestParam);
// The same for one item (none: an initialised item).
int ReturnItemToRequester(RequestId id, const uint8_t* item, size_t size, int returneePid, int returneeRole,
                          uint32_t requestValue, uint16_t requestParam);
// A note with up to two items in one buffer (count -1, or -2 with the
// second item); without items it is ReturnNotesToRequester.
int ForwardNoteAndItems(RequestId id, int count, const NoteRecord& note, const uint8_t* item1, size_t size1,
                        const uint8_t* item2, size_t size2, int returneePid, int returneeRole,
                        uint32_t requestValue, uint16_t requestParam);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_NOTE_RETURNS_H_
