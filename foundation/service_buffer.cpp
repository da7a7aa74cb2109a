#include "foundation/service_buffer.h"

#include <cstring>

#include "platform/system/shared_buffer.h"

namespace olm {

size_t ServiceBufferRealSize(const void* buffer) {
  size_t size = 0;
  if (buffer == nullptr || sys::SharedBufferSize(buffer, &size) != 0) return 0;
  return size;
}

int ReadServiceBufferHeader(const void* buffer, ServiceBufferHeader* header) {
  if (ServiceBufferRealSize(buffer) < kServiceBufferHeaderSize) return -1;
  ServiceBufferHeader h = DecodeServiceBufferHeader(static_cast<const uint8_t*>(buffer));
  if (h.version < kLowestBufferVersion || h.version > kHighestBufferVersion) return -1;
  *header = h;
  return 0;
}

int WriteServiceBufferHeader(void* buffer, const ServiceBufferHeader& header) {
  if (ServiceBufferRealSize(buffer) < kServiceBufferHeaderSize) return -1;
  EncodeServiceBufferHeader(header, static_cast<uint8_t*>(buffer));
  return 0;
}

size_t PayloadSize(const void* buffer) {
  size_t size = ServiceBufferRealSize(buffer);
  return size > kServiceBufferHeaderSize ? size - kServiceBufferHeaderSize : 0;
}

namespace {

bool PayloadRangeFits(const void* buffer, size_t offset, size_t size) {
  size_t payload = PayloadSize(buffer);
  return offset <= payload && size <= payload - offset;
}

}  // namespace

int CopyFromPayload(const void* buffer, size_t offset, void* out, size_t size) {
  if (!PayloadRangeFits(buffer, offset, size)) return -1;
  std::memcpy(out, static_cast<const uint8_t*>(buffer) + kServiceBufferHeaderSize + offset, size);
  return 0;
}

int CopyToPayload(void* buffer, size_t offset, const void* in, size_t size) {
  if (!PayloadRangeFits(buffer, offset, size)) return -1;
  std::memcpy(static_cast<uint8_t*>(buffer) + kServiceBufferHeaderSize + offset, in, size);
  return 0;
}

}  // namespace olm
