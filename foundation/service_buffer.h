// Reading and filling a ServiceBuffer that this process holds a view of.
//
// A received buffer travels as a BufferView: the address of this process's
// view and its real size, as the queue layer handed them over. Everything
// here is bounded by that size, never by what the bytes inside claim: the
// header's bufferSize and count come from another process and are checked
// before any record is read. The forms that take a bare address look the
// view's size up first (once per call); code that holds a buffer across
// many accesses keeps a BufferView instead.
#ifndef FOUNDATION_SERVICE_BUFFER_H_
#define FOUNDATION_SERVICE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/service_buffer_header.h"

namespace olm {

// Header versions a receiver accepts (the pool writes 84).
constexpr uint16_t kLowestBufferVersion = 84;
constexpr uint16_t kHighestBufferVersion = 299;

// A buffer as this process holds it: its view's address and real size.
// Empty for a bare code (no buffer).
using BufferView = std::span<uint8_t>;

// The real size of the view at `buffer`; 0 when it is not a view.
size_t ServiceBufferRealSize(const void* buffer);

// `buffer` with the `length` the transport gave with it (its real size).
// Empty when `buffer` is null.
BufferView ViewOfBuffer(void* buffer, size_t length);
// `buffer` with its size looked up (empty when it is not a view).
BufferView ViewOfBuffer(void* buffer);

// Reads the header of a received buffer and checks it: the view holds at
// least the header and its version lies in 84..299. Result 0, or -1 (the
// caller logs what it was doing).
int ReadServiceBufferHeader(const void* buffer, ServiceBufferHeader* header);
int ReadServiceBufferHeader(BufferView buffer, ServiceBufferHeader* header);

// Encodes `header` into the first 40 bytes of the view. Result 0, or -1
// when the view is smaller than a header.
int WriteServiceBufferHeader(void* buffer, const ServiceBufferHeader& header);
int WriteServiceBufferHeader(BufferView buffer, const ServiceBufferHeader& header);

// Copies `size` bytes at `offset` of the payload (which starts behind the
// header) out of or into the view. -1, copying nothing, when the range does
// not lie inside the view.
int CopyFromPayload(const void* buffer, size_t offset, void* out, size_t size);
int CopyToPayload(void* buffer, size_t offset, const void* in, size_t size);
int CopyFromPayload(BufferView buffer, size_t offset, void* out, size_t size);
int CopyToPayload(BufferView buffer, size_t offset, const void* in, size_t size);

// The payload's size in the view (0 when there is none).
size_t PayloadSize(const void* buffer);
size_t PayloadSize(BufferView buffer);

}  // namespace olm

#endif  // FOUNDATION_SERVICE_BUFFER_H_
