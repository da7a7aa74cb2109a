/*
 * Wraps the pool and the transport for buffers the service fills itself: lend, fill the payload,
 * then write.
 */
#include "service/lent_buffer.h"

#include "foundation/queue_names.h"
#include "foundation/service_buffer.h"
#include "foundation/transport.h"

namespace olm {

int LendBuffer(BufferPool& pool, uint16_t type, int64_t count, uint16_t pid, LentBuffer* buffer) {
  return pool.FindAndGiveBuffer(type, count, pid, buffer);
}

// Any kind but kResponseQueue goes to the request queue. After a nonzero result the buffer is back
// in the pool and must not be used again.
int WriteLentBuffer(BufferPool& pool, const LentBuffer& buffer, RequestId id, int kind, Role role, int pid,
                    const ElementOptions& options) {
  int rc = kind == kResponseQueue ? SendReplyToRole(id, buffer.address, buffer.size, role, pid, options)
                                  : SendBufferToRole(id, buffer.address, buffer.size, role, pid, options);
  if (rc != 0) pool.ReleaseBuffer(buffer.number);
  return rc;
}

int FillPayload(const LentBuffer& buffer, size_t offset, const void* bytes, size_t size) {
  return CopyToPayload(buffer.address, offset, bytes, size);
}

// Encodes on the stack first, so the record reaches the buffer through FillPayload and its size
// check.
int FillNote(const LentBuffer& buffer, const NoteRecord& note) {
  uint8_t bytes[kNoteRecordSize];
  EncodeNoteRecord(note, bytes);
  return FillPayload(buffer, 0, bytes, sizeof bytes);
}

}  // namespace olm
