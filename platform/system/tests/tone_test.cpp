/*
 * Checks that an installed recorder gets the error beep and tones at both limits, that frequencies
 * just past either limit reach nobody, and that a tone succeeds through the default output.
 */
#include "platform/system/tone.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/system/result_codes.h"

namespace sys {
namespace {

TEST(ToneTest, RecorderReceivesTonesAndBadFrequenciesSoundNothing) {
  std::vector<std::pair<unsigned, unsigned>> tones;
  SetToneOutput([&](unsigned hz, unsigned ms) { tones.emplace_back(hz, ms); });
  EXPECT_EQ(ErrorBeep(), kOk);
  EXPECT_EQ(PlayTone(kLowestToneHz, 5000), kOk);
  EXPECT_EQ(PlayTone(kHighestToneHz, 0), kOk);
  EXPECT_EQ(PlayTone(kLowestToneHz - 1, 10), kErrorInvalidFrequency);
  EXPECT_EQ(PlayTone(kHighestToneHz + 1, 10), kErrorInvalidFrequency);
  EXPECT_EQ(PlayTone(0, 10), kErrorInvalidFrequency);
  // The recorder refers to the local vector, so it is taken out before the test returns.
  SetToneOutput(nullptr);
  EXPECT_EQ(tones, (std::vector<std::pair<unsigned, unsigned>>{{440, 100}, {37, 5000}, {32767, 0}}));
}

TEST(ToneTest, DefaultOutputPlaysWithoutATerminal) {
  EXPECT_EQ(PlayTone(880, 1), kOk);
}

}  // namespace
}  // namespace sys
