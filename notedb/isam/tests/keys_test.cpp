// Key building from records and key comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"

namespace isam_test {
namespace {

// A variable-length file with a 20-byte fixed part and four indexes: a text
// field upper-cased, a text field cut short, a reversed field with
// duplicates and null keys of blanks, and a reversed, upper-cased pair.
const char kKeyDatabase[] =
    "3 5 4 1\n"
    "1 ITEMS.OLM 20 512 6 4\n"
    "2 K1.OLM 8 0 0 0 1024 2 0 0 1\n"
    "  1 8 5\n"
    "3 K2.OLM 2 0 0 0 1024 2 0 0 1\n"
    "  0 2 4\n"
    "4 K3.OLM 8 0 1 0 1024 2 1 32 1\n"
    "  4 4 1\n"
    "5 K4.OLM 6 0 0 0 1024 2 0 0 2\n"
    "  4 4 1\n"
    "  8 2 3\n";

class KeysTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateAndOpen(kKeyDatabase);
    record_.assign(20, ' ');
    record_[4] = 0x11;
    record_[5] = 0x22;
    record_[6] = 0x33;
    record_[7] = 0x44;
    record_[8] = 'x';
    record_[9] = 'Y';
    const char texts[] = "abc\0defgh";
    record_.insert(record_.end(), texts, texts + sizeof texts);  // both texts end in a zero byte
  }
  std::string Key(int index, uint32_t position = 0) {
    uint8_t key[64] = {};
    const int length = isam::BuildKey(index, record_.data(), record_.size(), key, position);
    return std::string(reinterpret_cast<char*>(key), static_cast<size_t>(length));
  }
  std::vector<uint8_t> record_;
};

TEST_F(KeysTest, SegmentModesTable) {
  EXPECT_EQ(Key(2), "DEFGH   ");
  EXPECT_EQ(Key(3), "ab");
  EXPECT_EQ(Key(4, 4660), std::string("\x44\x33\x22\x11\x00\x00\x12\x34", 8));
  EXPECT_EQ(Key(5), std::string("\x44\x33\x22\x11YX", 6));
}

TEST_F(KeysTest, TextSegmentsStopAtTheEndOfTheRecord) {
  // The second text is not terminated and the record ends inside it.
  record_.resize(20 + 4 + 3);
  EXPECT_EQ(Key(2), "DEF     ");
  record_.resize(20);
  EXPECT_EQ(Key(2), "        ");
  EXPECT_EQ(Key(3), "  ");
}

TEST_F(KeysTest, NullKeysTable) {
  struct Case {
    const char* what;
    uint8_t bytes[4];
    bool null;
  } cases[] = {
      {"blanks only", {' ', ' ', ' ', ' '}, true},
      {"one other byte", {' ', ' ', 'a', ' '}, false},
  };
  for (const auto& c : cases) {
    std::memcpy(record_.data() + 4, c.bytes, 4);
    EXPECT_EQ(Key(4).empty(), c.null) << c.what;
    // Null-key flag 0: never null.
    EXPECT_FALSE(Key(5).empty()) << c.what;
  }
}

TEST_F(KeysTest, ComparisonTable) {
  const auto compare = [](const char* a, const char* b, int length, uint8_t type) {
    return isam::CompareKeyBytes(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), length,
                                 type);
  };
  EXPECT_EQ(compare("ABC", "ABD", 3, 0), -3);
  EXPECT_EQ(compare("ABD", "ABC", 3, 0), 3);
  EXPECT_EQ(compare("ABC", "ABC", 3, 0), 0);
  EXPECT_EQ(compare("XBC", "ABC", 3, 12), 1);
  EXPECT_EQ(compare("ABC", "ABD", 3, 16), -3);  // weights: one per byte value
  EXPECT_GT(compare("\x01\x00\x00\x02", "\x02\x00\x00\x01", 4, 1), 0);
  EXPECT_EQ(compare("\x01\x00\x00\x02", "\x02\x00\x00\x01", 4, 1), 1);
  EXPECT_LT(compare("\x05\x00\x00\x01", "\x01\x00\x00\x02", 4, 17), 0);
  EXPECT_EQ(compare("\x05\x00\x00\x01", "\x05\x00\x00\x01", 4, 1), 0);
}

// The key types an index may have are exactly those a comparison knows,
// each in its direction: files made by earlier builds name these types, so
// the set and the directions never change.
TEST_F(KeysTest, UsableKeyTypesAreThoseComparedEachInItsDirection) {
  const std::vector<int> forward = {0, 4, 8, 12, 16, 20, 24, 28}, backward = {1, 17};
  // Keys that order one way forwards and the other way backwards.
  const uint8_t low[2] = {0x01, 0x02}, high[2] = {0x02, 0x01};
  for (int type = -1; type <= 300; ++type) {
    const bool isForward = std::find(forward.begin(), forward.end(), type) != forward.end();
    const bool isBackward = std::find(backward.begin(), backward.end(), type) != backward.end();
    EXPECT_EQ(isam::IsUsableKeyType(type), isForward || isBackward) << "type " << type;
    if (isForward || isBackward) {
      EXPECT_EQ(isam::CompareKeyBytes(low, high, 2, static_cast<uint8_t>(type)), isForward ? -1 : 1) << "type " << type;
    }
  }
}

TEST_F(KeysTest, KeyTypeOneOrdersLittleEndianFieldsByTheLastField) {
  // The note file's match key: control number, group, end, start.
  auto key = [](uint32_t control, uint32_t start) {
    std::string k(16, '\0');
    for (int i = 0; i < 4; ++i) {
      k[i] = static_cast<char>(control >> (8 * i));
      k[12 + i] = static_cast<char>(start >> (8 * i));
    }
    return k;
  };
  const std::string early = key(900, 1000), late = key(5, 2000);
  EXPECT_LT(isam::CompareKeyBytes(reinterpret_cast<const uint8_t*>(early.data()),
                                  reinterpret_cast<const uint8_t*>(late.data()), 16, 1),
            0);
}

TEST_F(KeysTest, AppendRecordPositionWritesMostSignificantFirst) {
  uint8_t key[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  isam::AppendRecordPosition(key, 4, 0x0A0B0C0D);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 8), std::string("\x01\x02\x03\x04\x0A\x0B\x0C\x0D", 8));
}

TEST_F(KeysTest, TransformKeyValueAppliesReversalAndUpperCase) {
  uint8_t value[6] = {'1', '2', '3', '4', 'a', 'b'};
  isam::TransformKeyValue(5, value);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(value), 6), "4321BA");
  // Text modes act as raw and upper-cased fields.
  uint8_t text[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  isam::TransformKeyValue(2, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 8), "ABCDEFGH");
  // The table is as it was.
  EXPECT_EQ(isam::GetKeyDescription(2)->segments[0].offset, 1);
  EXPECT_EQ(isam::GetKeyDescription(2)->segments[0].mode, 5);
}

}  // namespace
}  // namespace isam_test
