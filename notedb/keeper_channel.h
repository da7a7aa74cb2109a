// How the keeper's request handling reaches the service: asking for
// buffers, sending buffers (requests, pushes) and replies, and giving
// buffers back.
//
// By default these are the foundation's transport calls (transport.h) on
// the keeper's service connection. Tests put stand-ins in their place to
// watch what the keeper sends, or to hand it buffers that were used
// before (as the service's pool does). Everything the keeper sends with a
// buffer goes through here; notes sent as notices (SendNotes) go through
// keeper_notices.h.
//
// Ownership is that of the transport: a buffer that was sent, replied or
// given back is no longer this process's, whether or not the call worked.
#ifndef NOTEDB_KEEPER_CHANNEL_H_
#define NOTEDB_KEEPER_CHANNEL_H_

#include <cstddef>
#include <cstdint>

#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"

namespace notedb {

struct KeeperChannel {
  // A one-note buffer (request 6), a buffer for `wanted` notes (9) or for
  // `wanted` bytes (41). 0 or the transport's failure.
  int (*requestBuffer)(olm::RequestId id, uint32_t wanted, void** buffer, size_t* length) = nullptr;
  // Several buffers of request 9 or 41 at once, all or nothing. Null with
  // a requestBuffer of its own: that one, once per buffer; null with none:
  // the transport's.
  int (*requestBuffers)(olm::RequestId id, const uint32_t* wanted, size_t count, void** buffers,
                        size_t* lengths) = nullptr;
  // To the service's request queue.
  int (*sendToService)(olm::RequestId id, void* buffer, size_t length) = nullptr;
  // To the service's answer path (it answers on its request queue).
  int (*replyToService)(olm::RequestId id, void* buffer, size_t length) = nullptr;
  // ReturnBuffer (10).
  int (*returnBuffer)(void* buffer, size_t length) = nullptr;
};

// Installs the calls; a null member takes the transport's. Returns the
// calls that were in force.
KeeperChannel SetKeeperChannel(const KeeperChannel& channel);

// The tag of the request being handled (transport.h): everything the
// keeper sends, replies or gives back while it handles that request
// carries it, so that the service can tell what answers which request.
// The request loop sets it for each request and clears it (0) after.
void SetKeeperRequestTag(uint32_t tag);
uint32_t KeeperRequestTag();

int RequestKeeperBuffer(olm::RequestId id, uint32_t wanted, void** buffer, size_t* length);
int RequestKeeperBuffers(olm::RequestId id, const uint32_t* wanted, size_t count, void** buffers, size_t* lengths);
int SendKeeperBuffer(olm::RequestId id, void* buffer, size_t length);
int SendKeeperReply(olm::RequestId id, void* buffer, size_t length);
int ReturnKeeperBuffer(void* buffer, size_t length);

// The same with the buffer as a bounded view (address and the real size
// the service's answer came with), as the keeper's handlers hold it.
int RequestKeeperBuffer(olm::RequestId id, uint32_t wanted, olm::BufferView* buffer);
int SendKeeperBuffer(olm::RequestId id, olm::BufferView buffer);
int SendKeeperReply(olm::RequestId id, olm::BufferView buffer);
int ReturnKeeperBuffer(olm::BufferView buffer);

}  // namespace notedb

#endif  // NOTEDB_KEEPER_CHANNEL_H_
