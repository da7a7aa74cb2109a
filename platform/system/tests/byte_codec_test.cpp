/*
 * Checks the byte codec against hand-written bytes and against itself. The first test stores
 * values at a fixed place and looks at raw bytes as well as loaded values, so that a byte order
 * wrong in both directions shows up. The second sends a sequence through a writer and back through
 * a reader, and the third drives readers past their end.
 */
#include "platform/system/byte_codec.h"

#include <string>

#include "gtest/gtest.h"

namespace sys {
namespace {

TEST(ByteCodecTest, FixedPositionsAreLittleEndianExceptKeys) {
  uint8_t b[4] = {};
  StoreU32(b, 0x01020304);
  EXPECT_EQ(std::string(b, b + 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(LoadU32(b), 0x01020304u);
  // -2 is 0xFFFE in two's complement, so the low byte 0xFE comes first; the unsigned load below
  // shows the same bits.
  StoreI16(b, -2);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(LoadI16(b), -2);
  EXPECT_EQ(LoadU16(b), 0xFFFEu);
  StoreI32(b, INT32_MIN);
  EXPECT_EQ(LoadI32(b), INT32_MIN);
  StoreU32BigEndian(b, 0x01020304);
  EXPECT_EQ(std::string(b, b + 4), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(LoadU32BigEndian(b), 0x01020304u);
  StoreU16BigEndian(b, 0xA1B2);
  EXPECT_EQ(b[0], 0xA1);
  EXPECT_EQ(LoadU16BigEndian(b), 0xA1B2u);
}

TEST(ByteCodecTest, WriterAndReaderRoundTrip) {
  std::string bytes;
  ByteWriter w(&bytes);
  w.WriteU8(7);
  w.WriteU16(0xBEEF);
  w.WriteI16(-300);
  w.WriteU32(0);  // patched below
  w.WriteI32(-70000);
  w.WriteBytes("abc");
  // Offset 5 is where the placeholder starts, after 1 + 2 + 2 bytes. Patching must not change the
  // size, which stays 16.
  w.PatchU32(5, 0xCAFEF00D);
  EXPECT_EQ(w.size(), 1u + 2 + 2 + 4 + 4 + 3);

  ByteReader r(bytes);
  uint8_t u8;
  uint16_t u16;
  int16_t i16;
  uint32_t u32;
  int32_t i32;
  std::string text;
  // The && runs the reads from left to right, in the order of the writes, and stops at the first
  // failure.
  ASSERT_TRUE(r.ReadU8(&u8) && r.ReadU16(&u16) && r.ReadI16(&i16) && r.ReadU32(&u32) && r.ReadI32(&i32));
  EXPECT_EQ(u8, 7);
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_EQ(i16, -300);
  EXPECT_EQ(u32, 0xCAFEF00Du);
  EXPECT_EQ(i32, -70000);
  ASSERT_TRUE(r.ReadString(3, &text));
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.overrun());
}

// A read past the end takes nothing, zeroes its output and poisons the
// reader, so that a later shorter read cannot succeed out of step.
TEST(ByteCodecTest, RunningPastTheEndIsReportedAndSticks) {
  const uint8_t bytes[] = {1, 2, 3};
  ByteReader r(bytes, sizeof bytes);
  uint16_t u16 = 0;
  uint32_t u32 = 99;
  ASSERT_TRUE(r.ReadU16(&u16));
  EXPECT_FALSE(r.ReadU32(&u32));
  EXPECT_EQ(u32, 0u);
  EXPECT_TRUE(r.overrun());
  uint8_t u8 = 5;
  EXPECT_FALSE(r.ReadU8(&u8));  // one byte remains, but the reader is spent
  EXPECT_EQ(u8, 0);
  EXPECT_EQ(r.position(), 2u);

  ByteReader big(bytes, sizeof bytes);
  std::span<const uint8_t> view;
  EXPECT_FALSE(big.ReadSpan(SIZE_MAX, &view));  // no wrap-around on huge lengths
  EXPECT_TRUE(view.empty());
  ByteReader skip(bytes, sizeof bytes);
  EXPECT_TRUE(skip.Skip(3));
  EXPECT_FALSE(skip.Skip(1));

  // A null buffer counts as empty whatever length is passed with it.
  ByteReader none(nullptr, 10);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_FALSE(none.ReadU8(&u8));
}

}  // namespace
}  // namespace sys
