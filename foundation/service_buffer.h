// Reading and filling a ServiceBuffer that this process holds a view of.
//
// A buffer is known by the address of this process's view (as the queue
// layer hands it over). Everything here is bounded by the view's real size,
// never by what the bytes inside claim: the header's bufferSize and count
// come from another process and are checked before any record is read.
#ifndef FOUNDATION_SERVICE_BUFFER_H_
#define FOUNDATION_SERVICE_BUFFER_H_

#include <cstddef>
#include <cstdint>

#include "foundation/service_buffer_header.h"

namespace olm {

// Header versions a receiver accepts (the pool writes 84).
constexpr uint16_t kLowestBufferVersion = 84;
constexpr uint16_t kHighestBufferVersion = 299;

// The real size of the view at `buffer`; 0 when it is not a view.
size_t ServiceBufferRealSize(const void* buffer);

// Reads the header of a received buffer and checks it: the view holds at
// least the header and its version lies in 84..299. Result 0, or -1 (the
// caller logs what it was doing).
int ReadServiceBufferHeader(const void* buffer, ServiceBufferHeader* header);

// Encodes `header` into the first 40 bytes of the view. Result 0, or -1
// when the view is smaller than a header.
int WriteServiceBufferHeader(void* buffer, const ServiceBufferHeader& header);

// Copies `size` bytes at `offset` of the payload (which starts behind the
// header) out of or into the view. -1, copying nothing, when the range does
// not lie inside the view.
int CopyFromPayload(const void* buffer, size_t offset, void* out, size_t size);
int CopyToPayload(void* buffer, size_t offset, const void* in, size_t size);

// The payload's size in the view (0 when there is none).
size_t PayloadSize(const void* buffer);

}  // namespace olm

#endif  // FOUNDATION_SERVICE_BUFFER_H_
