/*
 * Hands out zero-filled blocks from two sources: calloc for private ones, the platform's shared
 * buffers for the rest. A table guarded by a mutex records the size of each private block by
 * address. FreeMemory and QueryMemorySize look there first and pass an address they do not find to
 * the shared buffer calls.
 */
#include "foundation/memory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace olm {
namespace {

// Sizes of the private blocks, by address.
std::mutex g_privateMutex;
std::unordered_map<const void*, size_t>& PrivateBlocks() {
  // The table is never destroyed, so blocks can still be freed while static objects are torn down
  // at exit.
  static auto* blocks = new std::unordered_map<const void*, size_t>;
  return *blocks;
}

}  // namespace

int AllocateMemory(void** address, size_t size, unsigned flags) {
  *address = nullptr;
  if (size == 0) return sys::kErrorInvalidParameter;
  if (flags & kMemoryShared) return sys::AllocateSharedBuffer(size, address);
  void* block = std::calloc(1, size);
  if (block == nullptr) return sys::kErrorNotEnoughMemory;
  std::lock_guard<std::mutex> lock(g_privateMutex);
  PrivateBlocks()[block] = size;
  *address = block;
  return sys::kOk;
}

int FreeMemory(void* address) {
  {
    std::lock_guard<std::mutex> lock(g_privateMutex);
    // The entry goes before the block is freed: once freed, the address may be handed out again,
    // and a later erase could remove the new owner's entry.
    if (PrivateBlocks().erase(address) == 1) {
      std::free(address);
      return sys::kOk;
    }
  }
  return sys::FreeSharedBuffer(address);
}

int GiveSharedMemory(void* address, uint16_t /*pid*/, void** given) {
  size_t size = 0;
  const int rc = sys::SharedBufferSize(address, &size);
  *given = rc == sys::kOk ? address : nullptr;
  return rc;
}

int QueryMemorySize(const void* address, size_t* size) {
  *size = 0;
  size_t found = 0;
  bool isPrivate = false;
  {
    std::lock_guard<std::mutex> lock(g_privateMutex);
    const auto it = PrivateBlocks().find(address);
    if (it != PrivateBlocks().end()) {
      found = it->second;
      isPrivate = true;
    }
  }
  if (!isPrivate) {
    const int rc = sys::SharedBufferSize(address, &found);
    if (rc != sys::kOk) return rc;
  }
  *size = found < kMemoryQueryLimit ? found : kMemoryQueryLimit;
  return sys::kOk;
}

}  // namespace olm
