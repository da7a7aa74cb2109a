// One request as the keeper's loop received it, and bounded access to the
// records in its buffer.
//
// The buffer is this process's view of a service buffer; `length` is the
// view's real size, which every read and write here is checked against (a
// header that claims more than the view holds is never believed). A
// request without a buffer (a bare code) has no header and no payload.
#ifndef NOTEDB_KEEPER_REQUEST_H_
#define NOTEDB_KEEPER_REQUEST_H_

#include <cstddef>
#include <cstdint>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer_header.h"

namespace notedb {

struct KeeperRequest {
  olm::RequestId id = 0;
  void* buffer = nullptr;  // null for a bare code
  size_t length = 0;       // the view's real size
  olm::ServiceBufferHeader header;
};

// Bytes of payload behind the header (0 for a bare code).
size_t RequestPayloadSize(const KeeperRequest& request);

// Record `index` (480 bytes each) of the payload. 0, or -1 when it does
// not lie inside the buffer.
int ReadRequestNote(const KeeperRequest& request, int index, olm::NoteRecord* note);
int WriteRequestNote(KeeperRequest& request, int index, const olm::NoteRecord& note);

// Writes request.header back into the buffer. 0 or -1.
int WriteRequestHeader(KeeperRequest& request);

}  // namespace notedb

#endif  // NOTEDB_KEEPER_REQUEST_H_
