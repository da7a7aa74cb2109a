// Sending a buffer of the pool that the service fills itself: a reply, a
// posted note, a context, a request to the keeper.
//
// LendBuffer allocates the buffer and gives it to the process that will
// read it; WriteLentBuffer writes it to that process's queue and, when the
// write fails, releases it (nobody else will ever give it back). Callers
// log their own texts for either failure.
#ifndef SERVICE_LENT_BUFFER_H_
#define SERVICE_LENT_BUFFER_H_

#include <cstddef>
#include <cstdint>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/transport.h"
#include "service/buffer_pool.h"

namespace olm {

// FindAndGiveBuffer under the name the callers read best.
int LendBuffer(BufferPool& pool, uint16_t type, int64_t count, uint16_t pid, LentBuffer* buffer);

// Writes the buffer with `id` (and `options`: the tag of the request it
// answers) to the queue of `kind` (request 1, response 2) of (role, pid).
// On failure the buffer is released. Result of the write.
int WriteLentBuffer(BufferPool& pool, const LentBuffer& buffer, RequestId id, int kind, Role role, int pid,
                    const ElementOptions& options = {});

// Copies `size` bytes into the payload (at `offset`). Result 0, or -1 when
// they do not fit.
int FillPayload(const LentBuffer& buffer, size_t offset, const void* bytes, size_t size);

// Encodes a note into the payload's first record. Result 0 or -1.
int FillNote(const LentBuffer& buffer, const NoteRecord& note);

}  // namespace olm

#endif  // SERVICE_LENT_BUFFER_H_
