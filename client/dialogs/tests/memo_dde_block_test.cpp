// The memo conversation's message block: its bytes, and blocks whose sizes
// or offsets do not hold together.
#include "client/dialogs/memo_dde_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system/byte_codec.h"

namespace olm {
namespace {

// The size is a 12-byte header, the item name with its zero, and the data: 12 + 2 + 4 = 18 for the
// poke and 12 + 6 + 0 = 18 for the ack.
TEST(MemoDdeBlock, BytesOfAPokeAndOfAnAck) {
  std::vector<uint8_t> b(MemoDdeBlockSize("A", 4));
  ASSERT_EQ(b.size(), 18u);
  EncodeMemoDdeBlock("A", 0, kMemoDdeFormatText, "hi\n", 4, b.data());
  // Low byte first: total size in four bytes, then status, format, item offset and data offset in
  // two each. The item starts at 12 and the data at 14, right after "A" and its zero.
  const std::vector<uint8_t> want = {18, 0, 0, 0, 0, 0, 1, 0, 12, 0, 14, 0, 'A', 0, 'h', 'i', '\n', 0};
  EXPECT_EQ(b, want);

  std::vector<uint8_t> ack(MemoDdeBlockSize("FOCUS", 0));
  EncodeMemoDdeBlock("FOCUS", kMemoDdeStatusNotProcessed, kMemoDdeFormatText, nullptr, 0, ack.data());
  // Without data the data offset is 0, which the parser turns into a null pointer.
  const std::vector<uint8_t> wantAck = {18, 0, 0, 0, 32, 0, 1, 0, 12, 0, 0, 0, 'F', 'O', 'C', 'U', 'S', 0};
  EXPECT_EQ(ack, wantAck);

  MemoDdeMessage m;
  ASSERT_TRUE(ParseMemoDdeBlock(b.data(), b.size(), &m));
  EXPECT_EQ(m.item, "A");
  EXPECT_EQ(m.header.format, 1);
  ASSERT_EQ(m.dataLength, 4u);
  EXPECT_EQ(std::memcmp(m.data, "hi\n", 4), 0);
  ASSERT_TRUE(ParseMemoDdeBlock(ack.data(), ack.size(), &m));
  EXPECT_EQ(m.item, "FOCUS");
  EXPECT_EQ(m.header.status, 32);
  EXPECT_EQ(m.data, nullptr);
}

TEST(MemoDdeBlock, BlocksThatDoNotHoldTogetherAreRefused) {
  struct Case {
    const char* what;
    uint32_t total;
    uint16_t itemAt, dataAt;
    size_t memory;
    bool ok;
  };
  // The memory holds header, "A\0" and "xy\0" (17 bytes) and 15 spare.
  const std::vector<Case> cases = {
      {"sound", 17, 12, 14, 32, true},
      {"total beyond the memory", 40, 12, 14, 32, false},
      {"total below the header", 8, 12, 0, 32, false},
      {"item before the header ends", 17, 4, 14, 32, false},
      {"item at the end", 17, 17, 0, 32, false},
      {"data beyond the total", 14, 12, 20, 32, false},
      {"data inside the header", 17, 12, 6, 32, false},
      {"memory smaller than a header", 17, 12, 14, 8, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b(32, 0);
    sys::StoreU32(b.data(), c.total);
    sys::StoreU16(b.data() + 6, 1);
    sys::StoreU16(b.data() + 8, c.itemAt);
    sys::StoreU16(b.data() + 10, c.dataAt);
    std::memcpy(b.data() + 12, "A\0xy", 5);
    MemoDdeMessage m;
    // The buffer is 32 bytes in every case; only the size told to the parser shrinks.
    EXPECT_EQ(ParseMemoDdeBlock(b.data(), c.memory, &m), c.ok) << c.what;
  }
  // An item name whose zero lies beyond the block's total size.
  std::vector<uint8_t> b(32, 'n');
  sys::StoreU32(b.data(), 16);
  sys::StoreU16(b.data() + 8, 12);
  sys::StoreU16(b.data() + 10, 0);
  // The name starts at 12 and its first zero is at 20: inside the 32 bytes of memory but past the
  // total of 16, so the search must stop at the total.
  b[20] = 0;
  MemoDdeMessage m;
  EXPECT_FALSE(ParseMemoDdeBlock(b.data(), b.size(), &m));
}

}  // namespace
}  // namespace olm
