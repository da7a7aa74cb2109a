// Byte-exact fixtures of the files the engine writes: an empty fixed-length
// file, an empty variable-length file and an index holding one key.
#include <gtest/gtest.h>

#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

class FileFormatTest : public EngineTest {};

TEST_F(FileFormatTest, EmptyFixedLengthNoteFile) {
  ASSERT_EQ(isam::INMORVANE(6, 9, 4), 0);
  ASSERT_EQ(isam::CreateDataFile(0, File("NOTE.OLM"), 480, 512, 2), 0);
  ASSERT_EQ(isam::CloseIsamFile(0, 2), 0);
  // Version 97, NodeSize 0, RecordLength 480, ExtensionSize 512, mode 2,
  // type 0; DuplicateFlag 1; NUMREC = PhysicalEnd = 479; header area 480.
  const auto expected = Fixture(480, {{0, "61 00 00 00 E0 01 00 02 02 00 00 00 00 00 00 00"},
                                      {16, "00 00 01 00 00 00 00 00 00 00 00 00 DF 01 00 00"},
                                      {32, "DF 01 00 00"}});
  const auto actual = ReadWholeFile(File("NOTE.OLM"));
  EXPECT_EQ(actual, expected) << DescribeDifference(expected, actual);
}

TEST_F(FileFormatTest, EmptyVariableLengthItemFile) {
  ASSERT_EQ(isam::INMORVANE(6, 9, 4), 0);
  ASSERT_EQ(isam::CreateDataFile(1, File("ITEM.OLM"), 20, 512, 6), 0);
  ASSERT_EQ(isam::CloseIsamFile(1, 6), 0);
  // NodeSize 512, fixed part 20, mode 6, type 2; NUMREC = PhysicalEnd = 511;
  // free-space index capacities 492, 498, 83, 49 and key length 6.
  const auto expected = Fixture(512, {{0, "61 00 00 02 14 00 00 02 06 00 02 00 00 00 00 00"},
                                      {16, "00 00 01 00 00 00 00 00 00 00 00 00 FF 01 00 00"},
                                      {32, "FF 01 00 00"},
                                      {50, "EC 01 F2 01 53 00 31 00 06 00 00 00 00 00"}});
  const auto actual = ReadWholeFile(File("ITEM.OLM"));
  EXPECT_EQ(actual, expected) << DescribeDifference(expected, actual);
}

TEST_F(FileFormatTest, IndexWithOneKey) {
  ASSERT_EQ(isam::INMORVANE(6, 9, 4), 0);
  ASSERT_EQ(isam::CreateIndexFile(2, File("NCONTROL.OLM"), 4, 1, 0, 0, 1024, 2), 0);
  const uint8_t key[4] = {0x01, 0x00, 0x00, 0x00};
  ASSERT_EQ(isam::ADDKEY(2, key, 480, 0), 0);
  ASSERT_EQ(isam::CloseIsamFile(2, 2), 0);
  // Header: ActiveCount 1, NUMREC = PhysicalEnd = 1023 (a whole extension
  // claimed from 511), RootNode 512, capacities 492, 498, 62, 62, key 4.
  // Node at 512: one leaf entry (position 480, key 01 00 00 00), 8 bytes
  // used, high key FF FF FF FF at entry-area offset 492.
  const auto expected = Fixture(1024, {{0, "61 00 00 02 00 00 00 04 02 00 01 00 00 00 00 00"},
                                       {16, "00 01 00 00 01 00 00 00 00 00 00 00 FF 03 00 00"},
                                       {32, "FF 03 00 00 00 00 00 00 00 02 00 00"},
                                       {50, "EC 01 F2 01 3E 00 3E 00 04 00 00 00 00 00"},
                                       {512, "00 00 00 00 00 00 00 00 01 00 08 00 01 00"},
                                       {526, "E0 01 00 00 01 00 00 00"},
                                       {512 + 14 + 492, "FF FF FF FF"}});
  const auto actual = ReadWholeFile(File("NCONTROL.OLM"));
  EXPECT_EQ(actual, expected) << DescribeDifference(expected, actual);
}

TEST_F(FileFormatTest, HeaderRoundTripKeepsReservedBytes) {
  uint8_t raw[isam::kFileHeaderSize];
  for (size_t i = 0; i < sizeof raw; ++i) raw[i] = static_cast<uint8_t>(i * 7 + 3);
  uint8_t again[isam::kFileHeaderSize];
  isam::EncodeFileHeader(isam::DecodeFileHeader(raw), again);
  EXPECT_EQ(0, memcmp(raw, again, sizeof raw));
  const isam::FileHeader h = isam::DecodeFileHeader(raw);
  EXPECT_EQ(h.NUMREC, sys::LoadU32(raw + 28));
  EXPECT_EQ(h.RootNode, sys::LoadU32(raw + 40));
  EXPECT_EQ(h.MemberNumber, sys::LoadI16(raw + 62));
}

TEST(FirstRecordPositionTest, SmallestMultipleOfTheRecordLengthAtLeast128) {
  const std::pair<uint32_t, uint32_t> cases[] = {{480, 480}, {20, 140}, {64, 128}, {5, 130}, {128, 128}, {129, 129}};
  for (const auto& [length, first] : cases) EXPECT_EQ(isam::FirstRecordPosition(length), first) << length;
}

}  // namespace
}  // namespace isam_test
