/*
 * Takes private and shared blocks through their whole life: allocate, query the size, give away,
 * free, and query again. A table of flags and sizes drives one loop, and a second test covers
 * arguments that must be refused.
 */
#include "foundation/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/system/result_codes.h"

namespace olm {
namespace {

TEST(Memory, PrivateAndSharedBlocks) {
  const struct {
    unsigned flags;
    size_t size;
    size_t reported;
  } cases[] = {
      {0, 100, 100},            // private
      {3, 520, 520},            // shared and giveable (DDE blocks)
      {7, 4096, 4096},          // shared, giveable, tiled (service buffers)
      {0, 3 << 20, kMemoryQueryLimit},  // reported up to 1 MB
  };
  for (const auto& c : cases) {
    void* block = nullptr;
    ASSERT_EQ(AllocateMemory(&block, c.size, c.flags), 0) << c.flags;
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(block);
    // Samples every 97th byte; the 100-byte block is read at offsets 0 and 97.
    for (size_t i = 0; i < c.size; i += 97) ASSERT_EQ(bytes[i], 0);  // zero-filled
    size_t size = 0;
    EXPECT_EQ(QueryMemorySize(block, &size), 0);
    EXPECT_EQ(size, c.reported);
    void* given = nullptr;
    if (c.flags & kMemoryShared) {
      EXPECT_EQ(GiveSharedMemory(block, 12, &given), 0);
      EXPECT_EQ(given, block);
    } else {
      EXPECT_EQ(GiveSharedMemory(block, 12, &given), sys::kErrorInvalidAddress);
      EXPECT_EQ(given, nullptr);
    }
    EXPECT_EQ(FreeMemory(block), 0);
    // The freed block serves only as an address here: it must be unknown again and the old size
    // overwritten with 0.
    EXPECT_EQ(QueryMemorySize(block, &size), sys::kErrorInvalidAddress);
    EXPECT_EQ(size, 0u);
  }
}

TEST(Memory, BadArguments) {
  // Starts non-null so that the null afterwards proves the failed call cleared it.
  void* block = reinterpret_cast<void*>(1);
  EXPECT_EQ(AllocateMemory(&block, 0, 0), sys::kErrorInvalidParameter);
  EXPECT_EQ(block, nullptr);
  int local = 0;
  EXPECT_EQ(FreeMemory(&local), sys::kErrorInvalidAddress);
}

}  // namespace
}  // namespace olm
