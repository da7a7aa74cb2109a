// Memory as the programs ask for it: private blocks, and shared blocks that
// travel to another process with a queue element.
//
// Shared memory is the platform's shared buffer (platform/system/
// shared_buffer.h): zero-filled, handed on with the queue element that
// carries it, so "giving" it to a process needs no call of its own here.
// Private memory is zero-filled too. Both are known by their address, and
// QueryMemorySize tells the real size of a block from its start, so a
// receiver can check the sizes written inside a block before it reads.
#ifndef FOUNDATION_MEMORY_H_
#define FOUNDATION_MEMORY_H_

#include <cstddef>
#include <cstdint>

namespace olm {

enum MemoryFlag : unsigned {
  kMemoryShared = 0x01,
  kMemoryGiveable = 0x02,
  kMemoryTiled = 0x04,  // no meaning here: every address is flat
};

// Largest size QueryMemorySize reports.
constexpr size_t kMemoryQueryLimit = 1 << 20;

// Allocates `size` zero-filled bytes (above 0): shared with kMemoryShared,
// else private. Result 0, or the platform's error with *address null.
int AllocateMemory(void** address, size_t size, unsigned flags);

// Frees a block from AllocateMemory (or a shared buffer received from
// another process). Result 0, or kErrorInvalidAddress.
int FreeMemory(void* address);

// Lets process `pid` use the shared block: the block goes to it with the
// queue element that carries it, so this only checks the address. *given is
// the address, or null (kErrorInvalidAddress) when it is not a shared block.
int GiveSharedMemory(void* address, uint16_t pid, void** given);

// The size of the block starting at `address` (at most kMemoryQueryLimit).
// Result 0, or kErrorInvalidAddress with *size 0.
int QueryMemorySize(const void* address, size_t* size);

}  // namespace olm

#endif  // FOUNDATION_MEMORY_H_
