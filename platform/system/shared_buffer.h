// Shared buffers: memory that one process allocates and hands to another
// with a queue element.
//
// A buffer is known by the address of this process's view of it, as on the
// original platform. Behind the view is a sealed memfd: its size cannot
// change once allocated, so a view never shrinks under its reader.
//
// Promises:
//  - A new buffer is zero-filled and its size is the size asked for.
//  - A process holds at most one view of a buffer: receiving a buffer that
//    is already mapped here (the service getting back one of its own)
//    yields the address it already has, so addresses compare equal.
//  - SharedBufferSize gives the real size of the view, so a receiver checks
//    the counts and sizes written inside the buffer against it before
//    reading records.
//  - FreeSharedBuffer drops this process's view; the memory lives on while
//    any other process (or a queue element in flight) still holds it. A
//    freed view of a buffer received from another process may stay mapped
//    (a few of them, oldest unmapped first) so that the same buffer coming
//    back is not mapped again; no call accepts the freed address meanwhile.
//  - Every call is thread-safe.
#ifndef PLATFORM_SYSTEM_SHARED_BUFFER_H_
#define PLATFORM_SYSTEM_SHARED_BUFFER_H_

#include <cstddef>

namespace sys {

// Allocates a zero-filled buffer of `size` bytes (above 0) and maps it.
// Result 0, kErrorInvalidParameter or kErrorNotEnoughMemory.
int AllocateSharedBuffer(size_t size, void** address);

// Unmaps this process's view. kErrorInvalidAddress when `address` is not
// the start of a view held by this process.
int FreeSharedBuffer(void* address);

// The size of the view starting at `address`; kErrorInvalidAddress when
// there is none.
int SharedBufferSize(const void* address, size_t* size);

// The number of views this process holds (for tests and leak checks).
size_t SharedBufferViewCount();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SHARED_BUFFER_H_
