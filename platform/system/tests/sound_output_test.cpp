/*
 * Tests tone synthesis, WAV reading and the choice of output route. Where samples matter, Record()
 * installs a recorder that receives them in place of a device; the other playing tests leave it
 * out and look at LastSoundRoute(), the elapsed time or a record file. The recorder and the output
 * settings are shared by the whole process, so TearDown resets both for the next test.
 */
#include "platform/system/sound_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"
#include "platform/system/sound_file.h"
#include "platform/system/tone.h"
#include "tests/support/polling.h"

namespace sys {
namespace {

// One delivery to the recorder. Samples are interleaved, so the vector holds frames times channels
// values.
struct Recorded {
  size_t frames = 0;
  unsigned rate = 0;
  unsigned channels = 0;
  std::vector<int16_t> samples;
};

class SoundOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs in parallel out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("sound-" + std::to_string(getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The recorder captures this, so it must be removed before the fixture is destroyed, or a
    // later sound would call into a dead object.
    SetPcmRecorder(nullptr);
    ConfigureSoundOutput(SoundOutputSettings{});
    std::filesystem::remove_all(dir_);
  }
  void Record() {
    SetPcmRecorder([this](const int16_t* s, size_t frames, unsigned rate, unsigned channels) {
      Recorded r{frames, rate, channels, std::vector<int16_t>(s, s + frames * channels)};
      recorded_.push_back(std::move(r));
    });
  }
  // A PCM WAV file of 16-bit samples.
  std::string WriteWave(const std::string& name, unsigned rate, unsigned channels, const std::vector<int16_t>& s) {
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    // RIFF stores numbers lowest byte first. Shifting the bytes out one at a time gives that order
    // on any host.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v)); out.put(static_cast<char>(v >> 8)); };
    const uint32_t data = static_cast<uint32_t>(s.size() * 2);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // sample data.
    out.write("RIFF", 4); u32(36 + data); out.write("WAVE", 4);
    // The fmt chunk is 16 bytes long, and format 1 means PCM.
    out.write("fmt ", 4); u32(16); u16(1); u16(static_cast<uint16_t>(channels)); u32(rate);
    // These are bytes per second, bytes per frame and bits per sample. Stereo at 22050 Hz gives
    // 88200, 4 and 16.
    u32(rate * channels * 2); u16(static_cast<uint16_t>(channels * 2)); u16(16);
    out.write("data", 4); u32(data);
    for (int16_t v : s) u16(static_cast<uint16_t>(v));
    return path;
  }

  std::filesystem::path dir_;
  std::vector<Recorded> recorded_;
};

TEST_F(SoundOutputTest, ATuneToneIsASineFadedInAndOut) {
  const std::vector<int16_t> s = SynthesizeTone(1000, 100, 48000);
  ASSERT_EQ(s.size(), 4800u);
  EXPECT_EQ(s.front(), 0);
  EXPECT_LT(std::abs(s.back()), 40);  // faded out: no click at the end
  const int peak = *std::max_element(s.begin(), s.end());
  // The full level is 0.3 of the 16-bit maximum, about 9830. The margin allows for samples that
  // miss the exact crest.
  EXPECT_NEAR(peak, 0.3 * 32767, 200);
  // 1000 Hz for 100 ms crosses zero upwards about 100 times.
  int rising = 0;
  // A sine rises through zero once per period, so counting only upward crossings counts periods.
  for (size_t i = 1; i < s.size(); ++i) rising += s[i - 1] < 0 && s[i] >= 0;
  EXPECT_NEAR(rising, 100, 2);
  // Within the first 5 ms the level grows; after it the full level.
  const int early = *std::max_element(s.begin(), s.begin() + 48);
  // The first 48 samples last 1 ms, one whole period at 1000 Hz, so they do contain a crest. It
  // stays low only because the fade has barely begun.
  EXPECT_LT(early, peak / 4);
}

TEST_F(SoundOutputTest, ToneAboveHearingAndZeroLengthAreSilent) {
  // This pitch also lies above 24000 Hz, half the sample rate, which is the most such samples can
  // represent. The silence still has its full length, 10 ms or 480 samples, so a tune keeps its
  // timing.
  const std::vector<int16_t> high = SynthesizeTone(31608, 10, 48000);
  EXPECT_EQ(high.size(), 480u);
  EXPECT_TRUE(std::all_of(high.begin(), high.end(), [](int16_t v) { return v == 0; }));
  EXPECT_TRUE(SynthesizeTone(440, 0, 48000).empty());
}

TEST_F(SoundOutputTest, RecorderReceivesTheSynthesisedTone) {
  Record();
  ASSERT_EQ(PlayTone(440, 20), kOk);
  ASSERT_EQ(recorded_.size(), 1u);
  // 20 ms at 48 samples per millisecond.
  EXPECT_EQ(recorded_[0].frames, 960u);
  EXPECT_EQ(recorded_[0].rate, kSoundSampleRate);
  EXPECT_EQ(recorded_[0].channels, 1u);
  EXPECT_EQ(LastSoundRoute(), SoundRoute::kRecorder);
  EXPECT_EQ(PlayPcm(nullptr, 10, 48000, 1, nullptr), kErrorInvalidParameter);
  // This call and the next pass no frames, so the rate of 0 and the nine channels are what is
  // being refused.
  EXPECT_EQ(PlayPcm(nullptr, 0, 0, 1, nullptr), kErrorInvalidParameter);
  EXPECT_EQ(PlayPcm(nullptr, 0, 48000, 9, nullptr), kErrorInvalidParameter);
}

// The real path: no sound server reachable, ALSA's null device (or, on a
// machine without ALSA's library, the bell) takes the tune without error.
TEST_F(SoundOutputTest, RealOutputWithoutASoundServerPlaysIntoAlsa) {
  // The socket path lies in the test's own directory, where nothing creates it, so connecting to a
  // server fails.
  setenv("PULSE_SERVER", ("unix:" + (dir_ / "no-server").string()).c_str(), 1);
  SoundOutputSettings settings;
  settings.alsaDevice = "null";
  ConfigureSoundOutput(settings);
  {
    SoundSession session;
    for (unsigned hz : {261u, 440u, 493u}) ASSERT_EQ(PlayTone(hz, 28), kOk);
  }
  EXPECT_TRUE(LastSoundRoute() == SoundRoute::kAlsa || LastSoundRoute() == SoundRoute::kBell);
  // Where the library is known to be installed the bell is no longer an acceptable answer, so a
  // broken ALSA path cannot hide behind the fallback.
  if (std::filesystem::exists("/usr/lib/x86_64-linux-gnu/libasound.so.2")) {
    EXPECT_EQ(LastSoundRoute(), SoundRoute::kAlsa);
  }
  unsetenv("PULSE_SERVER");
}

TEST_F(SoundOutputTest, AMissingAlsaDeviceFallsBackToTheBell) {
  SoundOutputSettings settings;
  // With the server ruled out, ALSA is tried first and fails on the unknown device. The caller
  // still gets kOk, and only the route reveals the fallback.
  settings.useServer = false;
  settings.alsaDevice = "no-such-device-here";
  ConfigureSoundOutput(settings);
  EXPECT_EQ(PlayTone(880, 5), kOk);
  EXPECT_EQ(LastSoundRoute(), SoundRoute::kBell);
}

TEST_F(SoundOutputTest, ARaisedStopEndsALongTone) {
  SoundOutputSettings settings;
  settings.useServer = false;
  settings.useAlsa = false;
  ConfigureSoundOutput(settings);
  StopSignal stop;
  std::thread raiser([&] {
    // The delay lets PlayTone get going, so that the stop arrives in the middle of the tone.
    SleepMilliseconds(50);
    stop.Raise();
  });
  // A tone longer than the deadline: only the stop can end it in time.
  const int64_t start = MonotonicMilliseconds();
  // Being stopped early counts as success, not as an error.
  EXPECT_EQ(PlayTone(440, 2 * olm::testing::kWaitMilliseconds, &stop), kOk);
  raiser.join();
  EXPECT_LT(MonotonicMilliseconds() - start, olm::testing::kWaitMilliseconds);
}

TEST_F(SoundOutputTest, WaveFilesAreReadAndPlayedWithinTheLimit) {
  std::vector<int16_t> stereo;
  // 22050 frames at 22050 Hz last one second. The left channel counts up and the right one down,
  // so swapped channels or shifted frames would show.
  for (int i = 0; i < 22050; ++i) {
    stereo.push_back(static_cast<int16_t>(i));
    stereo.push_back(static_cast<int16_t>(-i));
  }
  const std::string path = WriteWave("chime.wav", 22050, 2, stereo);

  unsigned rate = 0;
  unsigned channels = 0;
  std::vector<int16_t> read;
  ASSERT_EQ(ReadWaveFile(path, 100000, &rate, &channels, &read), kOk);
  EXPECT_EQ(rate, 22050u);
  EXPECT_EQ(channels, 2u);
  EXPECT_EQ(read, stereo);

  Record();
  ASSERT_EQ(PlaySoundFile(path, 500, nullptr), kOk);  // half of the one second
  ASSERT_EQ(recorded_.size(), 1u);
  EXPECT_EQ(recorded_[0].rate, 22050u);
  EXPECT_EQ(recorded_[0].channels, 2u);
  // 500 ms of 22050 frames per second is 11025 frames.
  EXPECT_EQ(recorded_[0].frames, 11025u);
  EXPECT_EQ(recorded_[0].samples[2 * 100], 100);
  EXPECT_EQ(recorded_[0].samples[2 * 100 + 1], -100);
}

TEST_F(SoundOutputTest, BadSoundFilesAreRefusedAndPlayNothing) {
  // The recorder is here to prove a negative: it must still be empty at the end of the test.
  Record();
  EXPECT_EQ(PlaySoundFile((dir_ / "missing.wav").string(), 1000, nullptr), kErrorFileNotFound);
  const std::string junk = (dir_ / "junk.wav").string();
  // The text starts with the RIFF tag but has no WAVE tag at offset 8, so a check of the first
  // four bytes alone would let it through.
  std::ofstream(junk) << "RIFF this is not a sound file at all";
  EXPECT_EQ(PlaySoundFile(junk, 1000, nullptr), kErrorReadFault);
  unsigned rate = 0;
  unsigned channels = 0;
  std::vector<int16_t> read;
  EXPECT_EQ(ReadWaveFile(junk, 100, &rate, &channels, &read), kErrorReadFault);
  // A header that promises more data than the file holds plays what is there.
  std::string cut = WriteWave("cut.wav", 8000, 1, std::vector<int16_t>(800, 7));
  // Leaves the header, 100 whole samples and one odd byte, 245 bytes in all, while the header
  // still announces 1600 bytes of data. The odd byte is half a sample and must be dropped.
  std::filesystem::resize_file(cut, 44 + 100 * 2 + 1);
  ASSERT_EQ(ReadWaveFile(cut, 100000, &rate, &channels, &read), kOk);
  EXPECT_EQ(read.size(), 100u);
  EXPECT_TRUE(recorded_.empty());
}

TEST_F(SoundOutputTest, TheProcessRecordFileTakesTonesInsteadOfTheDevice) {
  const std::string record = (dir_ / "sounds.txt").string();
  setenv("ZORVEL_SOUND_RECORD", record.c_str(), 1);
  EXPECT_EQ(PlayTone(523, 3), kOk);
  // The second tone has to be added after the first; a file reopened from scratch would hold only
  // this line.
  EXPECT_EQ(PlayTone(587, 2), kOk);
  unsetenv("ZORVEL_SOUND_RECORD");
  std::ifstream in(record);
  // The extra parentheses round the first argument stop the line from being parsed as a function
  // declaration.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "tone 523 3\ntone 587 2\n");
}

}  // namespace
}  // namespace sys
