// Tunes of the tune language, as a note's chime text or the settings bring
// them: whatever the text, reading it ends (each step takes at least one
// character) and every step's frequency lies within the scale's 120
// semitones.
#include <cstdlib>
#include <string_view>

#include "client/core/tune_language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  olm::IsSystemSoundTune(text);
  olm::SystemSoundNumber(text);
  if (olm::IsMultimediaTune(text) && olm::MultimediaFileName(text).size() > text.size()) abort();
  olm::TuneReader reader(text);
  olm::TuneStep step;
  const unsigned highest = olm::NoteFrequency(120) / 10000 + 1;
  size_t steps = 0;
  while (reader.Next(&step)) {
    if (++steps > text.size()) abort();
    if (step.frequencyHz > highest) abort();
  }
  return 0;
}
