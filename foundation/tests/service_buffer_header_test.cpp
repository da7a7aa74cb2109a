/*
 * Pins down the 40-byte form of the service buffer header and the rules for its record count. A
 * header struct is encoded to bytes, low byte first, and decoded back. The other cases cover how a
 * wanted count is stored across two fields and how a received count is cut down to the records the
 * buffer really has room for.
 */
#include "foundation/service_buffer_header.h"

#include <gtest/gtest.h>

#include <cstring>

namespace olm {
namespace {

TEST(ServiceBufferHeader, EncodesEveryFieldLittleEndianAtItsOffset) {
  ServiceBufferHeader h;
  h.version = 0x0102;
  h.bufferNumber = 0x0304;
  h.bufferType = 0x0506;
  h.bufferSize = 0x0708090A;
  h.holderPid = 0x0B0C;
  h.holderSelector = 0x0D0E;
  h.timeGiven = 0x0F101112;
  h.senderPid = 0x1314;
  h.senderRole = 0x1516;
  h.returneePid = 0x1718;
  h.returneeRole = 0x191A;
  h.spare = 0x1B1C;
  h.requestParam = 0x1D1E;
  h.requestValue = 0x1F202122;
  h.largeSize = 0x23242526;
  h.count = 0x2728;
  uint8_t bytes[kServiceBufferHeaderSize];
  // None of the expected bytes is 0xEE, so a byte the encoder leaves unwritten fails the
  // comparison.
  std::memset(bytes, 0xEE, sizeof bytes);
  EncodeServiceBufferHeader(h, bytes);
  const uint8_t expected[kServiceBufferHeaderSize] = {
      0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x0A, 0x09, 0x08, 0x07, 0x0C, 0x0B, 0x0E, 0x0D,
      0x12, 0x11, 0x10, 0x0F, 0x14, 0x13, 0x16, 0x15, 0x18, 0x17, 0x1A, 0x19, 0x1C, 0x1B,
      0x1E, 0x1D, 0x22, 0x21, 0x20, 0x1F, 0x26, 0x25, 0x24, 0x23, 0x28, 0x27};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

  ServiceBufferHeader back = DecodeServiceBufferHeader(bytes);
  // Encoding the decoded header again shows up any field that the decoder drops or misplaces,
  // without a check per field.
  uint8_t again[kServiceBufferHeaderSize];
  EncodeServiceBufferHeader(back, again);
  EXPECT_EQ(std::memcmp(again, expected, sizeof again), 0);
}

TEST(ServiceBufferHeader, CountIsSignedAndFreshHeaderHasPoolValues) {
  uint8_t bytes[kServiceBufferHeaderSize] = {};
  bytes[kHeaderCountOffset] = 0xFF;
  bytes[kHeaderCountOffset + 1] = 0xFF;
  EXPECT_EQ(DecodeServiceBufferHeader(bytes).count, -1);

  ServiceBufferHeader h = MakeFreshServiceBufferHeader(7, kBufferTypeRecord, 520, 1);
  EncodeServiceBufferHeader(h, bytes);
  EXPECT_EQ(bytes[0], 84);
  EXPECT_EQ(bytes[kHeaderSenderRoleOffset], 9);
  EXPECT_EQ(bytes[kHeaderReturneeRoleOffset], 9);
  EXPECT_EQ(bytes[kHeaderBufferNumberOffset], 7);
  // 520 is 0x0208, so the low byte 8 comes first and 2 follows.
  EXPECT_EQ(bytes[kHeaderBufferSizeOffset], 520 & 0xFF);
  EXPECT_EQ(bytes[kHeaderBufferSizeOffset + 1], 520 >> 8);
  EXPECT_EQ(bytes[kHeaderCountOffset], 1);
}

TEST(ServiceBufferHeader, WantedCountSpillsIntoLargeSize) {
  ServiceBufferHeader h;
  // A signed 16-bit count ends at 32767, so it is capped at 32000 and largeSize takes the whole
  // 40000, not the 8000 left over.
  SetWantedCount(&h, 40000);
  EXPECT_EQ(h.count, 32000);
  EXPECT_EQ(h.largeSize, 40000u);
  ServiceBufferHeader small;
  SetWantedCount(&small, 5);
  EXPECT_EQ(small.count, 5);
  EXPECT_EQ(small.largeSize, 0u);
  ServiceBufferHeader edge;
  SetWantedCount(&edge, 32000);
  EXPECT_EQ(edge.count, 32000);
  EXPECT_EQ(edge.largeSize, 0u);
}

TEST(ServiceBufferHeader, CountIsBoundedByTheRealBufferSize) {
  ServiceBufferHeader h;
  // The fit is the smaller of the count and the whole 480-byte records behind the 40-byte header:
  // 1479 bytes leave 1439, room for 2. A count of zero or less gives 0.
  struct {
    int16_t count;
    size_t size;
    int fit;
  } cases[] = {{1, 520, 1},  {2, 520, 1},   {3, 40 + 3 * 480, 3}, {3, 40 + 3 * 480 - 1, 2},
               {0, 520, 0},  {-5, 520, 0},  {1, 40, 0},          {1, 0, 0},
               {32000, 520, 1}};
  for (const auto& c : cases) {
    h.count = c.count;
    EXPECT_EQ(CountRecordsThatFit(h, c.size), c.fit) << c.count << " in " << c.size;
  }
}

}  // namespace
}  // namespace olm
