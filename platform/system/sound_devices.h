// The audio outputs behind sound_output.h: a stream to the desktop's sound
// server and a PCM device of ALSA, each reached through its library loaded
// by name at first use (no build-time dependency; a missing library is a
// device that does not open). Internal to platform/system.
//
// A device plays interleaved signed 16-bit little-endian samples at the
// rate and channel count it was opened with. Write blocks while the device
// is full, so a writer is paced by the sound; Finish waits until what was
// written has been heard, Discard drops it at once.
#ifndef PLATFORM_SYSTEM_SOUND_DEVICES_H_
#define PLATFORM_SYSTEM_SOUND_DEVICES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sys {

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // True when all frames were accepted.
  virtual bool Write(const int16_t* samples, size_t frames) = 0;
  virtual void Finish() = 0;
  virtual void Discard() = 0;
};

// A playback stream to the sound server, or null when there is no server
// (or no client library). `latencyMs` bounds what is buffered ahead.
std::unique_ptr<SoundDevice> OpenServerStream(unsigned rate, unsigned channels, unsigned latencyMs);
// ALSA's PCM device of that name, or null.
std::unique_ptr<SoundDevice> OpenAlsaDevice(const std::string& name, unsigned rate, unsigned channels,
                                            unsigned latencyMs);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SOUND_DEVICES_H_
