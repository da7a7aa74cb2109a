// Tones and the error beep.
//
// PlayTone stands in for the original platform's beep call (frequency in
// Hz, duration in ms; the call lasts as long as the tone). By default the
// tone is synthesised and played through the machine's audio output
// (sound_output.h: the sound server, ALSA, or the terminal bell). Tests
// install their own output and record the calls instead of waiting for
// them.
#ifndef PLATFORM_SYSTEM_TONE_H_
#define PLATFORM_SYSTEM_TONE_H_

#include <functional>

#include "platform/system/stop_signal.h"

namespace sys {

// The platform's limits of a tone's frequency; outside them PlayTone gives
// kErrorInvalidFrequency and sounds nothing. Tones above
// kHighestSynthesisedToneHz (sound_output.h) keep their time silently.
constexpr unsigned kLowestToneHz = 37;
constexpr unsigned kHighestToneHz = 32767;

// Receives each tone in place of the default output; it is expected to
// last about `durationMs` unless it is a recorder.
using ToneOutput = std::function<void(unsigned frequencyHz, unsigned durationMs)>;

// Installs `output` for the whole process (empty: the default output).
// Returns the previous one.
ToneOutput SetToneOutput(ToneOutput output);

// Plays one tone. With a stop signal the default output ends the tone as
// soon as the signal is raised (an installed output is not interrupted).
// 0, kErrorInvalidFrequency, or the audio output's failure.
int PlayTone(unsigned frequencyHz, unsigned durationMs, const StopSignal* stop = nullptr);

// The tools' error beep: 440 Hz for 100 ms.
int ErrorBeep();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_TONE_H_
