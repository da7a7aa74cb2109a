#include "platform/system/shared_buffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer_transfer.h"

namespace sys {
namespace {

TEST(SharedBuffer, NewBuffersAreZeroFilledAndOfTheSizeAsked) {
  const size_t before = SharedBufferViewCount();
  for (size_t size : {size_t{1}, size_t{520}, size_t{4096}, size_t{33160}, size_t{1} << 20}) {
    void* address = nullptr;
    ASSERT_EQ(AllocateSharedBuffer(size, &address), kOk) << size;
    size_t real = 0;
    ASSERT_EQ(SharedBufferSize(address, &real), kOk);
    EXPECT_EQ(real, size);
    const uint8_t* p = static_cast<const uint8_t*>(address);
    size_t nonZero = 0;
    for (size_t i = 0; i < size; ++i) nonZero += p[i] != 0;
    EXPECT_EQ(nonZero, 0u) << size;
    memset(address, 0xab, size);  // the whole of it is writable
    EXPECT_EQ(SharedBufferViewCount(), before + 1);
    EXPECT_EQ(FreeSharedBuffer(address), kOk);
  }
  EXPECT_EQ(SharedBufferViewCount(), before);
}

TEST(SharedBuffer, WhatIsNotAViewIsRefused) {
  void* address = nullptr;
  EXPECT_EQ(AllocateSharedBuffer(0, &address), kErrorInvalidParameter);
  EXPECT_EQ(address, nullptr);
  char local[8];
  size_t size = 9;
  EXPECT_EQ(FreeSharedBuffer(local), kErrorInvalidAddress);
  EXPECT_EQ(SharedBufferSize(local, &size), kErrorInvalidAddress);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(AllocateSharedBuffer(520, &address), kOk);
  EXPECT_EQ(FreeSharedBuffer(static_cast<char*>(address) + 40), kErrorInvalidAddress);
  EXPECT_EQ(FreeSharedBuffer(address), kOk);
  EXPECT_EQ(FreeSharedBuffer(address), kErrorInvalidAddress);  // twice
}

// The memory object behind a view (its inode), to tell buffers apart
// whatever address they are mapped at.
ino_t ObjectOf(void* address) {
  int fd = -1;
  size_t size = 0;
  if (SharedBufferDescriptor(address, &fd, &size) != kOk) return 0;
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

TEST(SharedBuffer, ARecycledBufferIsLentAgainZeroFilledAndAFreedOneNever) {
  void* first = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(520, &first), kOk);
  const ino_t object = ObjectOf(first);
  memset(first, 0x5a, 520);
  ASSERT_EQ(RecycleSharedBuffer(first), kOk);
  EXPECT_EQ(FreeSharedBuffer(first), kErrorInvalidAddress);  // no longer a view
  size_t size = 0;
  EXPECT_EQ(SharedBufferSize(first, &size), kErrorInvalidAddress);

  // Another size does not take it; the same size does, emptied.
  void* other = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(4096, &other), kOk);
  EXPECT_NE(ObjectOf(other), object);
  void* again = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(520, &again), kOk);
  EXPECT_EQ(ObjectOf(again), object);
  EXPECT_EQ(again, first);  // the view was kept: nothing was mapped
  const uint8_t* p = static_cast<const uint8_t*>(again);
  size_t nonZero = 0;
  for (size_t i = 0; i < 520; ++i) nonZero += p[i] != 0;
  EXPECT_EQ(nonZero, 0u);

  // A buffer only freed may still be on its way to another process: its
  // memory is never lent again.
  ASSERT_EQ(FreeSharedBuffer(again), kOk);
  void* fresh = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(520, &fresh), kOk);
  EXPECT_NE(ObjectOf(fresh), object);
  EXPECT_EQ(FreeSharedBuffer(fresh), kOk);
  EXPECT_EQ(FreeSharedBuffer(other), kOk);
}

TEST(SharedBuffer, LargeBuffersAreNotKept) {
  void* large = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(size_t{1} << 20, &large), kOk);
  const ino_t object = ObjectOf(large);
  ASSERT_EQ(RecycleSharedBuffer(large), kOk);
  void* again = nullptr;
  ASSERT_EQ(AllocateSharedBuffer(size_t{1} << 20, &again), kOk);
  EXPECT_NE(ObjectOf(again), object);
  EXPECT_EQ(FreeSharedBuffer(again), kOk);
}

}  // namespace
}  // namespace sys
