// Playing one tune on the calling thread: music macros tone by tone,
// system-sounds tunes by a message to the system-sounds program, and
// multimedia tunes as sound files.
#include <algorithm>
#include <cstring>

#include "client/core/tune_language.h"
#include "client/dialogs/chime_player.h"
#include "client/toolkit/client_vocabulary.h"
#include "foundation/diagnostic_log.h"
#include "platform/system/sound_file.h"
#include "platform/system/sound_output.h"
#include "platform/system/tone.h"

namespace olm {
namespace {

// A longer title is cut at 49 characters, which cannot cause a false match: both titles compared
// below have 22.
constexpr LONG kTitleChars = 49;

// Sounds and gaps draw on one budget, so the tune as a whole keeps to the cap: with 300 ms left, a
// step of 250 ms sound and 100 ms gap sounds in full and then waits only 50 ms.
int PlayMusicMacro(const std::string& text, const sys::StopSignal* stop) {
  sys::SoundSession session;  // the notes follow one another on one open output
  unsigned budget = kTuneTimeCapMs;
  TuneReader reader(text);
  for (TuneStep step; budget > 0 && reader.Next(&step);) {
    if (stop != nullptr && stop->Raised()) return 0;
    const unsigned sound = std::min(step.soundMs, budget);
    if (sound > 0) {
      const int rc = sys::PlayTone(step.frequencyHz, sound, stop);
      // A failed tone ends the tune with its code, whereas a stop noticed between steps or during
      // a gap returns 0, like a tune played to its end.
      if (rc != 0) return rc;
      budget -= sound;
    }
    const unsigned gap = std::min(step.gapMs, budget);
    if (gap > 0) {
      if (sys::SleepCancellable(gap, stop)) return 0;
      budget -= gap;
    }
  }
  return 0;
}

}  // namespace

int PlayTune(const std::string& text) { return PlayTuneUntil(text, nullptr); }

int PlayTuneUntil(const std::string& text, const sys::StopSignal* stop) {
  // The stop signal is not handed on here: the tune is only posted to another program's window,
  // and nothing waits for it to play.
  if (IsSystemSoundTune(text)) return PlaySystemSoundTune(text);
  if (IsMultimediaTune(text)) return PlayMultimediaTune(text, stop);
  return PlayMusicMacro(text, stop);
}

int PlaySystemSoundTune(const std::string& text) {
  const long number = SystemSoundNumber(text);
  // With no such window open nothing is posted, and the result is still 0.
  if (HWND window = FindSystemSoundsWindow()) PostSystemSoundRequest(window, number);
  return 0;
}

HWND FindSystemSoundsWindow() {
  HWND found = 0;
  HENUM windows = WinBeginEnumWindows(HWND_DESKTOP);
  for (HWND w = WinGetNextWindow(windows); w != 0 && found == 0; w = WinGetNextWindow(windows)) {
    char title[kTitleChars + 1] = {};
    WinQueryWindowText(w, sizeof title, title);
    if (std::strcmp(title, "System Sounds for OS/2") == 0 || std::strcmp(title, "BocaSoft System Sounds") == 0) {
      found = w;
    }
  }
  // The loop stops at the first match, so the enumeration is closed here whether or not a window
  // was found.
  WinEndEnumWindows(windows);
  return found;
}

void PostSystemSoundRequest(HWND window, long number) {
  WinPostMsg(window, UM_SSND_PLAY, MPFROMLONG(0), MPFROMLONG(static_cast<ULONG>(number)));
}

int PlayMultimediaTune(const std::string& text, const sys::StopSignal* stop) {
  return PlayMultimediaFile(std::string(MultimediaFileName(text)), stop);
}

int PlayMultimediaFile(const std::string& fileName, const sys::StopSignal* stop) {
  LogMessage(fileName, 0);
  const int rc = sys::PlaySoundFile(fileName, kTuneTimeCapMs, stop);
  if (rc != 0) LogMessage("Can't play multimedia file: %d\n", rc);
  return rc;
}

}  // namespace olm
