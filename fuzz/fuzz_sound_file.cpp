// Sound files a chime names ("@FILE:..."): the WAV reader over any bytes.
// Nothing may read or write outside its buffers; what it reads is whole
// frames, no more than asked for, at a rate and channel count it can
// play.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/system/result_codes.h"
#include "platform/system/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::ScratchDirectory();
  const std::string path = dir + "/chime.wav";
  fuzz::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  constexpr size_t kMaxFrames = 48000;
  unsigned rate = 0, channels = 0;
  std::vector<int16_t> samples;
  if (sys::ReadWaveFile(path, kMaxFrames, &rate, &channels, &samples) == sys::kOk) {
    if (channels == 0 || samples.size() % channels != 0 || samples.size() / channels > kMaxFrames || rate == 0) {
      abort();
    }
  }
  return 0;
}
