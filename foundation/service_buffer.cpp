/*
 * Gives bounded access to a shared buffer's header and payload. The work is done in the BufferView
 * forms; the bare-address forms look the size up and pass the view on. An address that is null or
 * not a view becomes a view of size 0, which the header and payload checks then handle like any
 * buffer that is too short.
 */
#include "foundation/service_buffer.h"

#include <cstring>

#include "platform/system/shared_buffer.h"

namespace olm {

size_t ServiceBufferRealSize(const void* buffer) {
  size_t size = 0;
  if (buffer == nullptr || sys::SharedBufferSize(buffer, &size) != 0) return 0;
  return size;
}

BufferView ViewOfBuffer(void* buffer, size_t length) {
  if (buffer == nullptr) return {};
  return BufferView(static_cast<uint8_t*>(buffer), length);
}

BufferView ViewOfBuffer(void* buffer) { return ViewOfBuffer(buffer, ServiceBufferRealSize(buffer)); }

namespace {

// The bare-address forms only read or write through the view they build.
BufferView LookedUp(const void* buffer) { return ViewOfBuffer(const_cast<void*>(buffer)); }

// Compares by subtraction because offset + size could wrap around. A 520-byte buffer has a payload
// of 480: offset 476 with size 4 fits, size 8 does not.
bool PayloadRangeFits(BufferView buffer, size_t offset, size_t size) {
  const size_t payload = PayloadSize(buffer);
  return offset <= payload && size <= payload - offset;
}

}  // namespace

int ReadServiceBufferHeader(BufferView buffer, ServiceBufferHeader* header) {
  if (buffer.size() < kServiceBufferHeaderSize) return -1;
  ServiceBufferHeader h = DecodeServiceBufferHeader(buffer.data());
  // The caller's header is assigned only after this check, so it keeps its old contents on
  // failure.
  if (h.version < kLowestBufferVersion || h.version > kHighestBufferVersion) return -1;
  *header = h;
  return 0;
}

int WriteServiceBufferHeader(BufferView buffer, const ServiceBufferHeader& header) {
  if (buffer.size() < kServiceBufferHeaderSize) return -1;
  EncodeServiceBufferHeader(header, buffer.data());
  return 0;
}

size_t PayloadSize(BufferView buffer) {
  return buffer.size() > kServiceBufferHeaderSize ? buffer.size() - kServiceBufferHeaderSize : 0;
}

int CopyFromPayload(BufferView buffer, size_t offset, void* out, size_t size) {
  if (!PayloadRangeFits(buffer, offset, size)) return -1;
  // An empty range at offset 0 succeeds even on an empty view, whose data pointer may be null; the
  // test keeps memcpy away from it.
  if (size > 0) std::memcpy(out, buffer.data() + kServiceBufferHeaderSize + offset, size);
  return 0;
}

int CopyToPayload(BufferView buffer, size_t offset, const void* in, size_t size) {
  if (!PayloadRangeFits(buffer, offset, size)) return -1;
  if (size > 0) std::memcpy(buffer.data() + kServiceBufferHeaderSize + offset, in, size);
  return 0;
}

// LookedUp returns a BufferView, which selects the other overload; passing the address on directly
// would make this form call itself.
int ReadServiceBufferHeader(const void* buffer, ServiceBufferHeader* header) {
  return ReadServiceBufferHeader(LookedUp(buffer), header);
}

int WriteServiceBufferHeader(void* buffer, const ServiceBufferHeader& header) {
  return WriteServiceBufferHeader(ViewOfBuffer(buffer), header);
}

size_t PayloadSize(const void* buffer) { return PayloadSize(LookedUp(buffer)); }

int CopyFromPayload(const void* buffer, size_t offset, void* out, size_t size) {
  return CopyFromPayload(LookedUp(buffer), offset, out, size);
}

int CopyToPayload(void* buffer, size_t offset, const void* in, size_t size) {
  return CopyToPayload(ViewOfBuffer(buffer), offset, in, size);
}

}  // namespace olm
