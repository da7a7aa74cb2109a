// Bounded access to a received buffer through its view.
#include "foundation/service_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/system/shared_buffer.h"

namespace olm {
namespace {

TEST(BufferViewTest, ReadsAndWritesStayInsideTheViewWhateverTheHeaderClaims) {
  // Eight payload bytes follow the header, so the limit below is 8, whatever the 100000 and 200 in
  // the header say.
  std::vector<uint8_t> bytes(kServiceBufferHeaderSize + 8, 0);
  const BufferView view(bytes.data(), bytes.size());
  // The header claims far more than the view holds: it is not believed.
  ASSERT_EQ(WriteServiceBufferHeader(view, MakeFreshServiceBufferHeader(1, kBufferTypeNote, 100000, 200)), 0);
  ServiceBufferHeader h;
  ASSERT_EQ(ReadServiceBufferHeader(view, &h), 0);
  EXPECT_EQ(PayloadSize(view), 8u);
  uint8_t out[9] = {};
  EXPECT_EQ(CopyFromPayload(view, 0, out, 8), 0);
  EXPECT_EQ(CopyFromPayload(view, 0, out, 9), -1);
  EXPECT_EQ(CopyFromPayload(view, 8, out, 1), -1);
  // SIZE_MAX + 1 wraps to 0, which a plain check of offset + length against 8 would let through.
  EXPECT_EQ(CopyFromPayload(view, SIZE_MAX, out, 1), -1) << "an offset that wraps";
  EXPECT_EQ(CopyToPayload(view, 4, out, 4), 0);
  // 5 + 4 ends at 9, one past the payload, while 4 + 4 above ends exactly on its edge.
  EXPECT_EQ(CopyToPayload(view, 5, out, 4), -1);
}

// With no memory behind the view, header access and copies return -1 and the payload size is 0, so
// callers need no null check of their own before these calls.
TEST(BufferViewTest, AnEmptyViewHasNoHeaderAndNoPayload) {
  const BufferView none = ViewOfBuffer(nullptr, 0);
  EXPECT_TRUE(none.empty());
  ServiceBufferHeader h;
  EXPECT_EQ(ReadServiceBufferHeader(none, &h), -1);
  EXPECT_EQ(WriteServiceBufferHeader(none, h), -1);
  EXPECT_EQ(PayloadSize(none), 0u);
  uint8_t out[1];
  EXPECT_EQ(CopyFromPayload(none, 0, out, 1), -1);
  // A view shorter than a header.
  std::vector<uint8_t> bytes(kServiceBufferHeaderSize - 1, 0);
  EXPECT_EQ(WriteServiceBufferHeader(BufferView(bytes.data(), bytes.size()), h), -1);
}

TEST(BufferViewTest, TheLookedUpViewOfASharedBufferIsItsRealSize) {
  void* buffer = nullptr;
  ASSERT_EQ(sys::AllocateSharedBuffer(kServiceBufferHeaderSize + 480, &buffer), 0);
  // No size is passed here, so the view has to find it from the buffer; it is compared with the
  // looked-up size, not with the size asked for.
  const BufferView view = ViewOfBuffer(buffer);
  EXPECT_EQ(view.data(), buffer);
  EXPECT_EQ(view.size(), ServiceBufferRealSize(buffer));
  EXPECT_EQ(PayloadSize(view), PayloadSize(static_cast<const void*>(buffer)));
  // The view points at this same memory, so it must not be used after the free.
  sys::FreeSharedBuffer(buffer);
}

}  // namespace
}  // namespace olm
