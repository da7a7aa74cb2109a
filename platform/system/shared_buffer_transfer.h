// How the queue layer hands shared buffers from process to process: the
// descriptor behind a view goes out with an element, and a descriptor that
// comes in becomes a view. Only queue.cpp uses this; the programs know
// buffers by address (shared_buffer.h).
#ifndef PLATFORM_SYSTEM_SHARED_BUFFER_TRANSFER_H_
#define PLATFORM_SYSTEM_SHARED_BUFFER_TRANSFER_H_

#include <cstddef>
#include <cstdint>

namespace sys {

// The descriptor and size of the view starting at `address`. The
// descriptor stays the view's: the caller only sends it (or dups it).
int SharedBufferDescriptor(const void* address, int* fd, size_t* size);

// What a received descriptor was found to be.
struct ReceivedBuffer {
  int fd = -1;
  size_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Checks a received descriptor: memory this process already has a view of
// (it was checked when first mapped), or else a memfd sealed against
// shrinking and not against writing, of a size above 0. Fills *buffer; does not take the
// descriptor.
bool ExamineReceivedBuffer(int fd, ReceivedBuffer* buffer);

// Makes an examined descriptor a view of this process and takes the
// descriptor: the existing view when this process already maps the same
// memory (the descriptor is then closed), else a new one.
int AdoptSharedBuffer(const ReceivedBuffer& buffer, void** address, size_t* size);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SHARED_BUFFER_TRANSFER_H_
