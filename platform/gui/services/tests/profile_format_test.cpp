// The profile file format: round trip, and every kind of damage refused.
#include "platform/gui/services/profile_format.h"

#include <gtest/gtest.h>

#include <string>

namespace gui {
namespace {

// Covers a long binary value, an empty one and one with a zero inside. The explicit length 12
// keeps that zero, which building from a plain C string would drop.
ProfileContents Sample() {
  ProfileContents c;
  c["Vexmoor Zorvel"]["ViewModel"] = std::string(480, '\x01');
  c["Vexmoor Zorvel"]["Empty"] = "";
  c["768ResolutionGroup"]["ScreenResolution"] = std::string("2;1024;768;\0", 12);
  return c;
}

// Rewrites the checksum so only the damage under test is seen.
std::string Reseal(std::string bytes) {
  // Drops the old four-byte trailer and stores the new sum in its place, low byte first.
  const std::string body = bytes.substr(0, bytes.size() - 4);
  const uint32_t crc = Crc32(body);
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(ProfileFormat, RoundTrip) {
  ProfileContents back;
  std::string why;
  ASSERT_TRUE(DecodeProfile(EncodeProfile(Sample()), &back, &why)) << why;
  EXPECT_EQ(back, Sample());
  // back still holds the sample here, so this also shows that decoding replaces old contents.
  ASSERT_TRUE(DecodeProfile(EncodeProfile({}), &back, &why)) << why;
  EXPECT_TRUE(back.empty());
}

TEST(ProfileFormat, KnownLayout) {
  ProfileContents c;
  c["A"]["k"] = "v";
  const std::string bytes = EncodeProfile(c);
  // Lengths are passed because the text contains zeros. The entry takes 8 bytes of lengths plus
  // "A", "k" and "v", which makes 11, and the file 31.
  EXPECT_EQ(bytes.substr(0, 16), std::string("OLMPROF\0\1\0\0\0\1\0\0\0", 16));
  EXPECT_EQ(bytes.substr(16, 11), std::string("\1\0\1\0\1\0\0\0Akv", 11));
  EXPECT_EQ(bytes.size(), 16u + 11u + 4u);
}

TEST(ProfileFormat, DamageIsRefused) {
  const std::string good = EncodeProfile(Sample());
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string count_too_high = good;
  // The sample has three entries; claiming nine leaves the fourth without a header to read.
  count_too_high[12] = 9;
  // The first entry in map order is the 768ResolutionGroup one. Its 12-byte value is read as 127
  // bytes, which puts the next entry header among the 0x01 bytes of ViewModel, where the value
  // length 0x01010101 is over the limit.
  std::string long_value = good;
  long_value[20] = '\x7F';  // first entry's value length grows past the end
  std::string zero_name = good;
  zero_name[16] = 0;
  zero_name[17] = 0;
  std::string bad_version = good;
  bad_version[8] = 2;
  std::string bad_checksum = good;
  bad_checksum.back() ^= 0x01;
  std::string extra = good.substr(0, good.size() - 4) + "x" + good.substr(good.size() - 4);
  const Case cases[] = {
      {"empty", ""},
      {"short", good.substr(0, 10)},
      {"magic", "XLMPROF" + good.substr(7)},
      {"checksum", bad_checksum},
      {"count", Reseal(count_too_high)},
      {"length", Reseal(long_value)},
      {"zero-length name", Reseal(zero_name)},
      {"version", Reseal(bad_version)},
      {"trailing bytes", Reseal(extra)},
  };
  for (const auto& c : cases) {
    ProfileContents back;
    // Filled beforehand so that even the earliest refusals must empty it.
    back["left"]["over"] = "x";
    std::string why;
    EXPECT_FALSE(DecodeProfile(c.bytes, &back, &why)) << c.what;
    EXPECT_TRUE(back.empty()) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

}  // namespace
}  // namespace gui
