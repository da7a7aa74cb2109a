#include "client/dialogs/chime_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "client/core/tune_language.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/tune_hook.h"
#include "platform/gui/pm.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"
#include "platform/system/sound_output.h"
#include "platform/system/tests/scratch_directory.h"
#include "platform/system/tone.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

using testing::PollUntil;
using Tone = std::pair<unsigned, unsigned>;

// Records every tone; while `hold` is set a tone waits until released, like
// a long tone on a real output.
class ChimePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordTones();
    SetChimesEnabled(true);
  }
  void RecordTones() {
    sys::SetToneOutput([this](unsigned hz, unsigned ms) {
      std::unique_lock<std::mutex> lock(mutex_);
      tones_.emplace_back(hz, ms);
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
    });
  }
  void TearDown() override {
    Release();
    StopChimePlayer();
    SetChimesEnabled(true);
    sys::SetToneOutput(nullptr);
    sys::SetPcmRecorder(nullptr);
    sys::ConfigureSoundOutput(sys::SoundOutputSettings{});
  }
  std::vector<Tone> Tones() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tones_;
  }
  size_t ToneCount() { return Tones().size(); }
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Tone> tones_;
  bool hold_ = false;
};

TEST_F(ChimePlayerTest, PlayTuneSoundsEachNoteOnTheCallingThread) {
  EXPECT_EQ(PlayTune("T1800<CAB"), 0);
  EXPECT_EQ(Tones(), (std::vector<Tone>{{261, 28}, {440, 28}, {493, 28}}));
}

TEST_F(ChimePlayerTest, ARefusedFrequencyEndsTheTuneWithItsError) {
  // Octave 0's C is 32 Hz, below the lowest tone.
  EXPECT_EQ(PlayTune("T1800OCD"), sys::kErrorInvalidFrequency);
  EXPECT_TRUE(Tones().empty());
}

TEST_F(ChimePlayerTest, ATuneIsCutAtTheCap) {
  // A whole note at tempo 30 with four dots would last 43 s.
  EXPECT_EQ(PlayTune("T30L1C....D"), 0);
  EXPECT_EQ(Tones(), (std::vector<Tone>{{523, kTuneTimeCapMs}}));
}

TEST_F(ChimePlayerTest, ThePlayerPlaysQueuedTunesInOrder) {
  ASSERT_EQ(StartChimePlayer(), 0);
  ASSERT_EQ(QueueTune("T1800CD", 1), 0);
  ASSERT_TRUE(PollUntil([&] { return ToneCount() >= 1; }));  // the player has taken it
  ASSERT_EQ(QueueTune("T1800E", 1), 0);  // waits until the first has played
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 3; }));
  EXPECT_EQ(Tones(), (std::vector<Tone>{{523, 28}, {587, 28}, {659, 28}}));
}

// A newer tune that arrives before the player took the older one replaces it.
TEST_F(ChimePlayerTest, ATuneQueuedBeforeThePlayerWokeReplacesTheOlderOne) {
  ASSERT_EQ(StartChimePlayer(), 0);
  ASSERT_EQ(SuspendChimePlayer(), 0);
  ASSERT_EQ(QueueTune("T1800C", 0), 0);
  ASSERT_EQ(QueueTune("T1800D", 0), 0);
  ASSERT_EQ(ResumeChimePlayer(), 0);
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 1; }));
  ASSERT_EQ(QueueTune("T1800E", 1), 0);
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 2; }));
  EXPECT_EQ(Tones(), (std::vector<Tone>{{587, 28}, {659, 28}}));
}

TEST_F(ChimePlayerTest, ATuneThatDoesNotWaitIsDroppedWhileAnotherPlays) {
  ASSERT_EQ(StartChimePlayer(), 0);
  Hold();
  ASSERT_EQ(QueueTune("T1800C", 0), 0);
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 1; }));  // the player sits in the tone
  EXPECT_EQ(QueueTune("T1800D", 0), sys::kErrorSemBusy);
  Release();
  ASSERT_EQ(QueueTune("T1800E", 1), 0);
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 2; }));
  EXPECT_EQ(Tones(), (std::vector<Tone>{{523, 28}, {659, 28}}));
}

TEST_F(ChimePlayerTest, WithChimesOffQueuedTunesPlayNothingButPlayTuneStillDoes) {
  ASSERT_EQ(StartChimePlayer(), 0);
  SetChimesEnabled(false);
  EXPECT_EQ(QueueTune("T1800C", 1), 0);
  EXPECT_EQ(PlayTune("T1800D"), 0);
  SetChimesEnabled(true);
  ASSERT_EQ(QueueTune("T1800E", 1), 0);
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 2; }));
  EXPECT_EQ(Tones(), (std::vector<Tone>{{587, 28}, {659, 28}}));
}

TEST_F(ChimePlayerTest, TheToolkitsTuneHookReachesThePlayerOnlyWhileItRuns) {
  EXPECT_EQ(SubmitTune("T1800C", 0), 0);
  ASSERT_EQ(StartChimePlayer(), 0);
  EXPECT_EQ(SubmitTune("T1800D", 0), 0);
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 1; }));
  StopChimePlayer();
  EXPECT_EQ(SubmitTune("T1800E", 1), 0);
  EXPECT_EQ(Tones(), (std::vector<Tone>{{587, 28}}));
}

TEST_F(ChimePlayerTest, ASuspendedPlayerHoldsItsTuneUntilResumed) {
  ASSERT_EQ(StartChimePlayer(), 0);
  EXPECT_EQ(SuspendChimePlayer(), 0);
  ASSERT_EQ(QueueTune("T1800C", 0), 0);
  EXPECT_EQ(ResumeChimePlayer(), 0);
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 1; }));
  EXPECT_EQ(Tones(), (std::vector<Tone>{{523, 28}}));
}

// On the real output (here the bell, which keeps the time), stopping does
// not wait for a long tone to end.
TEST_F(ChimePlayerTest, StoppingInterruptsALongTone) {
  sys::SetToneOutput(nullptr);
  sys::SoundOutputSettings bell;
  bell.useServer = false;
  bell.useAlsa = false;
  sys::ConfigureSoundOutput(bell);
  ASSERT_EQ(StartChimePlayer(), 0);
  // One legato tone as long as the cap allows.
  constexpr const char* kLongTone = "T30MLL1C....";
  const std::vector<TuneStep> steps = ExpandTune(kLongTone);
  ASSERT_EQ(steps.size(), 1u);
  const int64_t toneMs = std::min(steps[0].soundMs, kTuneTimeCapMs);
  ASSERT_EQ(toneMs, static_cast<int64_t>(kTuneTimeCapMs));  // 15.5 s before the cap
  const int64_t queued = sys::MonotonicMilliseconds();
  ASSERT_EQ(QueueTune(kLongTone, 0), 0);
  ASSERT_TRUE(PollUntil([] { return sys::LastSoundRoute() == sys::SoundRoute::kBell; }));
  StopChimePlayer();
  // A new player starts and plays. A player holds the tune buffer for the
  // whole of a tune, so had the long tone gone on, the next tune would
  // sound no sooner than the tone's length after `queued` (the tone began
  // after that moment), however busy the machine: the bound is the tone
  // itself, not a guess at the machine's speed.
  RecordTones();
  ASSERT_EQ(StartChimePlayer(), 0);
  ASSERT_EQ(QueueTune("T1800C", 0), 0) << "the long tone held the tune buffer after the stop";
  ASSERT_TRUE(PollUntil([&] { return ToneCount() == 1; }));
  EXPECT_LT(sys::MonotonicMilliseconds() - queued, toneMs) << "the long tone went on after the stop";
  EXPECT_EQ(Tones(), (std::vector<Tone>{{523, 28}}));
}

TEST_F(ChimePlayerTest, SoundFileTunesPlayOnThePlayerThroughTheSameOutput) {
  sys::testing::ScratchDirectory scratch;
  const std::string path = scratch.path() + "/ding.wav";
  {
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[44] = {'R', 'I', 'F', 'F', 36 + 16, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                      16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0,
                                      'd', 'a', 't', 'a', 16, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 0; i < 8; ++i) out.put(static_cast<char>(i)).put(0);
  }
  std::mutex m;
  size_t frames = 0;
  unsigned rate = 0;
  sys::SetPcmRecorder([&](const int16_t*, size_t n, unsigned r, unsigned) {
    std::lock_guard<std::mutex> lock(m);
    frames += n;
    rate = r;
  });
  ASSERT_EQ(StartChimePlayer(), 0);
  ASSERT_EQ(QueueTune("@mm:" + path, 0), 0);
  ASSERT_TRUE(PollUntil([&] {
    std::lock_guard<std::mutex> lock(m);
    return frames == 8;
  }));
  EXPECT_EQ(rate, 8000u);
  EXPECT_EQ(PlayTune("@FILE:" + scratch.path() + "/missing.wav"), sys::kErrorFileNotFound);
}

}  // namespace
}  // namespace olm

namespace olm {
namespace {

const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

// A stand-in for the system-sounds program: a frame with its title whose
// client records the sound numbers posted to it.
std::vector<long> g_soundsAsked;
MRESULT SoundsWindowProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_SSND_PLAY) {
    EXPECT_EQ(LONGFROMMP(mp1), 0);
    g_soundsAsked.push_back(static_cast<LONG>(LONGFROMMP(mp2)));
    return nullptr;
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}

TEST(SystemSoundsTest, ASoundNumberIsPostedToTheWindowWithTheExactTitle) {
  sys::testing::ScratchDirectory scratch;
  setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 100);
  ASSERT_TRUE(WinRegisterClass(hab, "Test.Sounds", &SoundsWindowProc, 0, 0));
  g_soundsAsked.clear();
  SetChimesEnabled(true);

  // No such program: nothing happens, and the answer is 0 all the same.
  EXPECT_EQ(FindSystemSoundsWindow(), 0u);
  EXPECT_EQ(QueueTune("@SSND:12", 0), 0);

  // Top-level windows of the stand-in's class, titled by their texts.
  const HWND wrongCase = WinCreateWindow(HWND_DESKTOP, "Test.Sounds", "system sounds for os/2", 0, 0, 0, 10, 10, 0,
                                         HWND_TOP, 1, nullptr, nullptr);
  EXPECT_EQ(FindSystemSoundsWindow(), 0u);
  const HWND sounds = WinCreateWindow(HWND_DESKTOP, "Test.Sounds", "System Sounds for OS/2", 0, 0, 0, 10, 10, 0,
                                      HWND_TOP, 2, nullptr, nullptr);
  ASSERT_EQ(FindSystemSoundsWindow(), sounds);

  EXPECT_EQ(QueueTune("@ssnd:12", 0), 0);
  EXPECT_EQ(PlayTune("@SSND:"), 0);
  SetChimesEnabled(false);
  EXPECT_EQ(QueueTune("@SSND:99", 0), 0);  // chimes off: not even system sounds
  SetChimesEnabled(true);
  gui::PumpUntilIdle();
  WinDestroyWindow(sounds);
  WinDestroyWindow(wrongCase);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  EXPECT_EQ(g_soundsAsked, (std::vector<long>{12, 0}));
}

}  // namespace
}  // namespace olm
