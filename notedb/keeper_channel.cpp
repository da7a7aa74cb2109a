/*
 * Routes the keeper's buffer traffic through one process-wide table of function pointers,
 * g_channel, which has its gaps filled before it is installed. Handlers request a buffer, then
 * send it, reply with it or return it. The default send, reply and return calls attach the current
 * request tag; the default buffer requests carry none. The view overloads unpack address and size
 * and use the same table.
 */
#include "notedb/keeper_channel.h"

#include "foundation/transport.h"

namespace notedb {
namespace {

uint32_t g_requestTag = 0;

// Built anew for each call, so a buffer carries the tag in force when it leaves, not when it was
// requested.
olm::ElementOptions Tagged() { return {.tag = g_requestTag}; }

int SendThroughTransport(olm::RequestId id, void* buffer, size_t length) {
  return olm::SendBufferToService(id, buffer, length, Tagged());
}

int ReplyThroughTransport(olm::RequestId id, void* buffer, size_t length) {
  return olm::SendReplyToService(id, buffer, length, Tagged());
}

int ReturnThroughTransport(void* buffer, size_t length) {
  return olm::ReturnServiceBuffer(buffer, length, Tagged());
}

int RequestThroughTransport(olm::RequestId id, uint32_t wanted, void** buffer, size_t* length) {
  // `wanted` is ignored for this id; every other id takes the sized call.
  if (id == olm::kGetBuffer) return olm::RequestServiceBuffer(id, buffer, length);
  return olm::RequestServiceBufferOfSize(id, wanted, buffer, length);
}

KeeperChannel WithDefaults(KeeperChannel c) {
  if (c.requestBuffer == nullptr) {
    c.requestBuffer = RequestThroughTransport;
    // Filled only together with requestBuffer. A caller that replaces requestBuffer alone keeps
    // null here, so batches still pass through its replacement instead of going straight to the
    // transport.
    if (c.requestBuffers == nullptr) c.requestBuffers = olm::RequestServiceBuffersOfSize;
  }
  if (c.sendToService == nullptr) c.sendToService = SendThroughTransport;
  if (c.replyToService == nullptr) c.replyToService = ReplyThroughTransport;
  if (c.returnBuffer == nullptr) c.returnBuffer = ReturnThroughTransport;
  return c;
}

KeeperChannel g_channel = WithDefaults(KeeperChannel{});

}  // namespace

void SetKeeperRequestTag(uint32_t tag) { g_requestTag = tag; }
uint32_t KeeperRequestTag() { return g_requestTag; }

KeeperChannel SetKeeperChannel(const KeeperChannel& channel) {
  // Already completed by WithDefaults, so installing it again later restores exactly these calls.
  const KeeperChannel previous = g_channel;
  g_channel = WithDefaults(channel);
  return previous;
}

int RequestKeeperBuffer(olm::RequestId id, uint32_t wanted, void** buffer, size_t* length) {
  *buffer = nullptr;
  *length = 0;
  return g_channel.requestBuffer(id, wanted, buffer, length);
}

int RequestKeeperBuffers(olm::RequestId id, const uint32_t* wanted, size_t count, void** buffers, size_t* lengths) {
  if (g_channel.requestBuffers != nullptr) return g_channel.requestBuffers(id, wanted, count, buffers, lengths);
  for (size_t i = 0; i < count; ++i) {
    const int rc = RequestKeeperBuffer(id, wanted[i], &buffers[i], &lengths[i]);
    if (rc == 0) continue;
    // If the third of three requests fails, buffers 0 and 1 are given back and cleared, and entry
    // 2 was cleared before its request. The request's code is returned; results of the give-backs
    // are dropped.
    for (size_t j = 0; j < i; ++j) {
      ReturnKeeperBuffer(buffers[j], lengths[j]);
      buffers[j] = nullptr;
      lengths[j] = 0;
    }
    return rc;
  }
  return 0;
}

int SendKeeperBuffer(olm::RequestId id, void* buffer, size_t length) {
  return g_channel.sendToService(id, buffer, length);
}

int SendKeeperReply(olm::RequestId id, void* buffer, size_t length) {
  return g_channel.replyToService(id, buffer, length);
}

int ReturnKeeperBuffer(void* buffer, size_t length) { return g_channel.returnBuffer(buffer, length); }

int RequestKeeperBuffer(olm::RequestId id, uint32_t wanted, olm::BufferView* buffer) {
  void* address = nullptr;
  size_t length = 0;
  const int rc = RequestKeeperBuffer(id, wanted, &address, &length);
  *buffer = rc == 0 ? olm::ViewOfBuffer(address, length) : olm::BufferView();
  return rc;
}

// The view is a copy: the caller's own still points at the buffer after it is gone.
int SendKeeperBuffer(olm::RequestId id, olm::BufferView buffer) {
  return SendKeeperBuffer(id, buffer.data(), buffer.size());
}

int SendKeeperReply(olm::RequestId id, olm::BufferView buffer) {
  return SendKeeperReply(id, buffer.data(), buffer.size());
}

int ReturnKeeperBuffer(olm::BufferView buffer) { return ReturnKeeperBuffer(buffer.data(), buffer.size()); }

}  // namespace notedb
