#include "platform/system/shared_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/system/result_codes.h"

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

}  // namespace
}  // namespace sys
