// Sound files played through the audio output of sound_output.h.
//
// Every format that libsndfile reads (WAV, AIFF, FLAC, Ogg and more) is
// read through it when the library is there (loaded by name at first use);
// without it, PCM WAV files of 8 or 16 bits are still read by a small
// reader of our own. Samples are played as the file holds them (rate and
// channels), converted to signed 16 bits.
#ifndef PLATFORM_SYSTEM_SOUND_FILE_H_
#define PLATFORM_SYSTEM_SOUND_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/stop_signal.h"

namespace sys {

// Plays at most `limitMs` milliseconds of the file (the rest is skipped),
// ending early when `stop` is raised. 0; kErrorFileNotFound (or the open's
// failure) when the file cannot be opened; kErrorReadFault when it is not
// a sound file that can be read; or the output's failure.
int PlaySoundFile(const std::string& path, int64_t limitMs, const StopSignal* stop);

// The built-in reader alone (tests, and machines without libsndfile): the
// same result codes; fills the format and the samples, at most `maxFrames`.
int ReadWaveFile(const std::string& path, size_t maxFrames, unsigned* rate, unsigned* channels,
                 std::vector<int16_t>* samples);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SOUND_FILE_H_
