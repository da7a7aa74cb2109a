// Real sound: PCM samples played through the machine's audio output.
//
// Where sound goes, in order: the desktop's sound server (the PulseAudio
// simple API, which PipeWire serves too), ALSA's device ("default" unless
// configured), and when neither opens, the terminal's bell (rung when
// standard error is a terminal) with the sound's time kept. The libraries
// are loaded by name when first needed, so a machine without them, and
// every back-end program that never sounds, pays nothing.
//
// Tests never need a device: a recorder installed with SetPcmRecorder
// receives every write instead (see also tone.h for recording tones).
// Setting ZORVEL_SOUND_RECORD to a file name makes a whole process record
// what it would sound into that file, one line per tone or sound file, and
// only keep the time: end-to-end tests read it.
//
// Promises: PlayPcm returns once the samples have been played, or as soon
// as the stop signal is raised (the rest is dropped); calls from several
// threads are played one after another; nothing here throws.
#ifndef PLATFORM_SYSTEM_SOUND_OUTPUT_H_
#define PLATFORM_SYSTEM_SOUND_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/stop_signal.h"

namespace sys {

inline constexpr unsigned kSoundSampleRate = 48000;
// Tones above this keep their time but are not synthesised: nobody hears
// them, and near half the sample rate they would fold back as audible
// noise.
inline constexpr unsigned kHighestSynthesisedToneHz = 20000;

enum class SoundRoute { kNone, kRecorder, kServer, kAlsa, kBell };

// A tone as 16-bit mono samples at `rate`: a sine of amplitude about a
// third of full scale, faded in and out over 5 ms (a fifth of a short
// tone each way), so that notes start and end without a click. Silence
// for a frequency above kHighestSynthesisedToneHz or 0.
std::vector<int16_t> SynthesizeTone(unsigned frequencyHz, unsigned durationMs, unsigned rate);

// Plays interleaved signed 16-bit samples (`frames` frames of `channels`
// channels at `rate` Hz). 0, kErrorInvalidParameter for a bad format, or
// kErrorWriteFault when the device failed while playing.
int PlayPcm(const int16_t* samples, size_t frames, unsigned rate, unsigned channels, const StopSignal* stop);

// While at least one session lives (on any thread), the output stays open
// between PlayPcm calls, so that the notes of a tune follow one another
// without reopening the device; the last one to end closes it.
class SoundSession {
 public:
  SoundSession();
  ~SoundSession();
  SoundSession(const SoundSession&) = delete;
  SoundSession& operator=(const SoundSession&) = delete;
};

struct SoundOutputSettings {
  bool useServer = true;
  bool useAlsa = true;
  std::string alsaDevice = "default";
};
// Chooses the outputs to try (the open output is closed).
void ConfigureSoundOutput(const SoundOutputSettings& settings);
// The route of the last PlayPcm call (kNone before the first).
SoundRoute LastSoundRoute();

// Receives every PCM write in place of the outputs; an empty function
// restores them. Returns the previous recorder.
using PcmRecorder = std::function<void(const int16_t* samples, size_t frames, unsigned rate, unsigned channels)>;
PcmRecorder SetPcmRecorder(PcmRecorder recorder);

// With ZORVEL_SOUND_RECORD set: appends `line` and a line feed to that file
// and answers true; otherwise false (the caller sounds for real).
bool AppendToSoundRecord(const std::string& line);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SOUND_OUTPUT_H_
