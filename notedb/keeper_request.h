// One request as the keeper's loop received it, and bounded access to the
// records in its buffer.
//
// The buffer is this process's view of a service buffer, held as the
// bounded view the transport received (its address and real size); every
// read and write here is checked against that size (a header that claims
// more than the view holds is never believed). A request without a buffer
// (a bare code) has an empty view, no header and no payload.
#ifndef NOTEDB_KEEPER_REQUEST_H_
#define NOTEDB_KEEPER_REQUEST_H_

#include <cstddef>
#include <cstdint>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"

namespace notedb {

struct KeeperRequest {
  olm::RequestId id = 0;
  olm::BufferView buffer;  // empty for a bare code and once handed on
  olm::ServiceBufferHeader header;
  // The service's number for the request (the element's tag; 0: none) and
  // the service's real pid: together they name it across keepers.
  uint32_t number = 0;
  int32_t service = 0;
};

// Bytes of payload behind the header (0 for a bare code).
size_t RequestPayloadSize(const KeeperRequest& request);

// Record `index` (480 bytes each) of the payload. 0, or -1 when it does
// not lie inside the buffer.
int ReadRequestNote(const KeeperRequest& request, int index, olm::NoteRecord* note);
int WriteRequestNote(KeeperRequest& request, int index, const olm::NoteRecord& note);

// Writes request.header back into the buffer. 0 or -1.
int WriteRequestHeader(KeeperRequest& request);

// Whether the request came with a buffer (and still holds it).
inline bool HasBuffer(const KeeperRequest& request) { return !request.buffer.empty(); }

}  // namespace notedb

#endif  // NOTEDB_KEEPER_REQUEST_H_
