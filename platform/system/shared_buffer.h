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
//  - FreeSharedBuffer drops this process's view; no call accepts the freed
//    address afterwards, and the memory lives on while any other process
//    (or a queue element in flight) still holds it. A freed view of a
//    small buffer received from another process stays mapped for a while
//    (a bounded number, the least recently freed unmapped first), so that
//    the same buffer coming back is not mapped again.
//  - RecycleSharedBuffer is for a lender whose buffer has come back: it
//    drops the view as FreeSharedBuffer does, but keeps a small buffer
//    mapped, and the next allocation of the same size lends that memory
//    again, zero-filled. So a pool of buffers passed back and forth (the
//    service's) costs no mapping or unmapping once each process has seen
//    each buffer. The caller promises that no other process holds the
//    buffer any longer; a process that held it before may still map it (as
//    an idle view that no call accepts), so only correct programs, which
//    never touch what they gave away, are kept apart.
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

// Frees this process's view of a buffer it allocated and that no other
// process holds any longer (see above). kErrorInvalidAddress as for
// FreeSharedBuffer.
int RecycleSharedBuffer(void* address);

// The size of the view starting at `address`; kErrorInvalidAddress when
// there is none.
int SharedBufferSize(const void* address, size_t* size);

// The number of views this process holds (for tests and leak checks).
size_t SharedBufferViewCount();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SHARED_BUFFER_H_
