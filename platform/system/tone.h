// Tones and the error beep.
//
// PlayTone stands in for the original platform's beep call (frequency in
// Hz, duration in ms; the call lasts as long as the tone). By default it
// rings the terminal's bell when standard error is a terminal, and only
// keeps the time otherwise. A program with a better output (the window
// layer's audio), and every test, installs its own output: tests record
// the calls instead of waiting for them.
#ifndef PLATFORM_SYSTEM_TONE_H_
#define PLATFORM_SYSTEM_TONE_H_

#include <functional>

namespace sys {

// The platform's limits of a tone's frequency; outside them PlayTone gives
// kErrorInvalidFrequency and sounds nothing.
constexpr unsigned kLowestToneHz = 37;
constexpr unsigned kHighestToneHz = 32767;

// Receives each tone in place of the default output; it is expected to
// last about `durationMs` unless it is a recorder.
using ToneOutput = std::function<void(unsigned frequencyHz, unsigned durationMs)>;

// Installs `output` for the whole process (empty: the default output).
// Returns the previous one.
ToneOutput SetToneOutput(ToneOutput output);

int PlayTone(unsigned frequencyHz, unsigned durationMs);

// The tools' error beep: 440 Hz for 100 ms.
int ErrorBeep();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_TONE_H_
