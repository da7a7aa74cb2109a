/*
 * Checks a tone's frequency, then hands the tone to the installed output or, without one, to the
 * sound record or the machine's audio. The installed output is shared by the whole process, so a
 * mutex guards both its replacement and its reading.
 */
#include "platform/system/tone.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/system/result_codes.h"
#include "platform/system/sound_output.h"

namespace sys {
namespace {

std::mutex g_outputMutex;
ToneOutput g_output;

int SoundTone(unsigned frequencyHz, unsigned durationMs, const StopSignal* stop) {
  // When the record takes the line, the call waits out the tone's length instead of playing it,
  // and gives kOk however the wait ends.
  if (AppendToSoundRecord("tone " + std::to_string(frequencyHz) + " " + std::to_string(durationMs))) {
    SleepCancellable(durationMs, stop);
    return kOk;
  }
  const std::vector<int16_t> samples = SynthesizeTone(frequencyHz, durationMs, kSoundSampleRate);
  return PlayPcm(samples.data(), samples.size(), kSoundSampleRate, 1, stop);
}

}  // namespace

ToneOutput SetToneOutput(ToneOutput output) {
  std::lock_guard<std::mutex> lock(g_outputMutex);
  ToneOutput previous = std::move(g_output);
  g_output = std::move(output);
  return previous;
}

int PlayTone(unsigned frequencyHz, unsigned durationMs, const StopSignal* stop) {
  if (frequencyHz < kLowestToneHz || frequencyHz > kHighestToneHz) return kErrorInvalidFrequency;
  ToneOutput output;
  {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    output = g_output;  // a copy: the tone plays without the lock held
  }
  if (output) {
    output(frequencyHz, durationMs);
    return kOk;
  }
  return SoundTone(frequencyHz, durationMs, stop);
}

int ErrorBeep() { return PlayTone(440, 100); }

}  // namespace sys
