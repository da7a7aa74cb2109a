/*
 * Synthesizes tones and plays PCM through one shared output. PlayPcm checks the format, hands the
 * samples to a recorder if one is set, and otherwise takes g_mutex, lets OpenFor pick a server
 * stream, an ALSA device or the bell, and plays while watching the stop signal. The chosen output
 * stays cached in g_open between calls only while g_sessions is above zero. g_recorder has its own
 * mutex, released before g_mutex is taken.
 */
#include "platform/system/sound_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/system/result_codes.h"
#include "platform/system/sound_devices.h"

namespace sys {
namespace {

constexpr unsigned kLatencyMs = 50;
constexpr unsigned kFadeMs = 5;
constexpr double kAmplitude = 0.3 * 32767;
constexpr unsigned kHighestRate = 192000;
constexpr unsigned kMostChannels = 8;

// The open output and what it was opened for. Guarded by g_mutex, which a
// PlayPcm call holds throughout, so sounds from several threads queue up.
struct OpenOutput {
  std::unique_ptr<SoundDevice> device;
  SoundRoute route = SoundRoute::kNone;
  unsigned rate = 0;
  unsigned channels = 0;
};

std::mutex g_mutex;
OpenOutput g_open;
SoundOutputSettings g_settings;
std::atomic<int> g_sessions{0};
// Atomic, so that LastSoundRoute can answer without waiting for g_mutex, which is held for the
// length of a sound.
std::atomic<SoundRoute> g_lastRoute{SoundRoute::kNone};

std::mutex g_recorderMutex;
PcmRecorder g_recorder;

void CloseOutput() { g_open = OpenOutput{}; }

// Opens the first output that works for the format (g_mutex held).
void OpenFor(unsigned rate, unsigned channels) {
  // The route is tested rather than the device because the bell has none. A cached bell counts as
  // open too, so within a session the server and ALSA are not tried again until the format or the
  // settings change.
  if (g_open.route != SoundRoute::kNone && g_open.rate == rate && g_open.channels == channels) return;
  CloseOutput();
  g_open.rate = rate;
  g_open.channels = channels;
  if (g_settings.useServer && (g_open.device = OpenServerStream(rate, channels, kLatencyMs))) {
    g_open.route = SoundRoute::kServer;
  } else if (g_settings.useAlsa &&
             (g_open.device = OpenAlsaDevice(g_settings.alsaDevice, rate, channels, kLatencyMs))) {
    g_open.route = SoundRoute::kAlsa;
  } else {
    g_open.route = SoundRoute::kBell;
  }
}

int PlayOnBell(size_t frames, unsigned rate, const StopSignal* stop) {
  if (isatty(STDERR_FILENO)) {
    ssize_t ignored = write(STDERR_FILENO, "\a", 1);
    (void)ignored;
  }
  SleepCancellable(static_cast<int64_t>(frames * 1000 / rate), stop);
  return kOk;
}

}  // namespace

std::vector<int16_t> SynthesizeTone(unsigned frequencyHz, unsigned durationMs, unsigned rate) {
  // Widened before multiplying: 100000 ms at 48000 Hz makes 4.8 billion on the way, beyond 32
  // bits.
  const size_t frames = static_cast<size_t>(durationMs) * rate / 1000;
  std::vector<int16_t> samples(frames, 0);
  if (frequencyHz == 0 || frequencyHz > kHighestSynthesisedToneHz || frames == 0) return samples;
  // At 48000 Hz the full fade is 240 frames; a 10 ms tone has 480 frames, so its fade is cut to
  // 96.
  const size_t fade = std::min<size_t>(static_cast<size_t>(kFadeMs) * rate / 1000, frames / 5);
  const double step = 2.0 * M_PI * frequencyHz / rate;
  for (size_t i = 0; i < frames; ++i) {
    double gain = 1.0;
    if (fade > 0 && i < fade) gain = static_cast<double>(i) / fade;
    // Counts back from the last frame, whose gain is therefore 0. A tone of under 5 frames has
    // fade 0 and skips both ramps.
    if (fade > 0 && frames - 1 - i < fade) gain = std::min(gain, static_cast<double>(frames - 1 - i) / fade);
    samples[i] = static_cast<int16_t>(std::lround(kAmplitude * gain * std::sin(step * static_cast<double>(i))));
  }
  return samples;
}

int PlayPcm(const int16_t* samples, size_t frames, unsigned rate, unsigned channels, const StopSignal* stop) {
  if (rate == 0 || rate > kHighestRate || channels == 0 || channels > kMostChannels) return kErrorInvalidParameter;
  if (frames > 0 && samples == nullptr) return kErrorInvalidParameter;
  {
    std::lock_guard<std::mutex> lock(g_recorderMutex);
    // Called with g_recorderMutex held, so a recorder must not call PlayPcm or SetPcmRecorder
    // itself: the mutex is not recursive.
    if (g_recorder) {
      g_lastRoute = SoundRoute::kRecorder;
      g_recorder(samples, frames, rate, channels);
      return kOk;
    }
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  OpenFor(rate, channels);
  g_lastRoute = g_open.route;
  int rc = kOk;
  if (g_open.route == SoundRoute::kBell) {
    rc = PlayOnBell(frames, rate, stop);
  } else {
    // Pieces of 20 ms, so that a raised stop is seen within that time.
    const size_t piece = std::max<size_t>(rate / 50, 1);
    bool stopped = false;
    // At 44100 Hz a piece is 882 frames. The minimum of one frame keeps the loop advancing at
    // rates below 50.
    for (size_t done = 0; done < frames && rc == kOk; done += piece) {
      if (stop != nullptr && stop->Raised()) {
        stopped = true;
        break;
      }
      const size_t n = std::min(piece, frames - done);
      if (!g_open.device->Write(samples + done * channels, n)) rc = kErrorWriteFault;
    }
    if (rc != kOk) {
      CloseOutput();  // a failed device is opened afresh next time
    } else if (stopped) {
      g_open.device->Discard();
    } else {
      g_open.device->Finish();
    }
  }
  if (g_sessions.load() == 0) CloseOutput();
  return rc;
}

SoundSession::SoundSession() { ++g_sessions; }

SoundSession::~SoundSession() {
  if (--g_sessions == 0) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Checked again under the lock, since another session may have begun while this thread waited
    // for g_mutex.
    if (g_sessions.load() == 0) CloseOutput();
  }
}

void ConfigureSoundOutput(const SoundOutputSettings& settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  CloseOutput();
  g_settings = settings;
}

SoundRoute LastSoundRoute() { return g_lastRoute.load(); }

PcmRecorder SetPcmRecorder(PcmRecorder recorder) {
  std::lock_guard<std::mutex> lock(g_recorderMutex);
  PcmRecorder previous = std::move(g_recorder);
  g_recorder = std::move(recorder);
  return previous;
}

bool AppendToSoundRecord(const std::string& line) {
  const char* path = std::getenv("ZORVEL_SOUND_RECORD");
  if (path == nullptr || *path == '\0') return false;
  // One write of a whole line in append mode, so lines from several
  // threads never interleave.
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // Still true when the file cannot be opened: the variable alone decides that the caller does not
  // sound for real.
  if (fd < 0) return true;
  const std::string text = line + "\n";
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;
  close(fd);
  return true;
}

}  // namespace sys
