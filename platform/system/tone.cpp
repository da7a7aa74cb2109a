#include "platform/system/tone.h"

#include <unistd.h>

#include <mutex>

#include "platform/system/clock.h"
#include "platform/system/result_codes.h"

namespace sys {
namespace {

std::mutex g_outputMutex;
ToneOutput g_output;

void TerminalBell(unsigned /*frequencyHz*/, unsigned durationMs) {
  if (isatty(STDERR_FILENO)) {
    ssize_t ignored = write(STDERR_FILENO, "\a", 1);
    (void)ignored;
  }
  SleepMilliseconds(durationMs);
}

}  // namespace

ToneOutput SetToneOutput(ToneOutput output) {
  std::lock_guard<std::mutex> lock(g_outputMutex);
  ToneOutput previous = std::move(g_output);
  g_output = std::move(output);
  return previous;
}

int PlayTone(unsigned frequencyHz, unsigned durationMs) {
  if (frequencyHz < kLowestToneHz || frequencyHz > kHighestToneHz) return kErrorInvalidFrequency;
  ToneOutput output;
  {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    output = g_output;  // a copy: the tone plays without the lock held
  }
  if (output) {
    output(frequencyHz, durationMs);
  } else {
    TerminalBell(frequencyHz, durationMs);
  }
  return kOk;
}

int ErrorBeep() { return PlayTone(440, 100); }

}  // namespace sys
