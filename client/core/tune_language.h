// The tune language: the short texts in which every chime is written.
//
// A tune is either a system-sounds tune ("@SSND:", "@BOCA:" or
// "@BOCASOFT:" and a sound number), a multimedia tune ("@FILE:", "@MM:" or
// "\\FILE:" and a file name), or a music macro such as "T1800<CAB":
// T tempo, O octave, L length, M with N, L or S (articulation), "<" and
// ">" an octave down or up, the notes A to G with "-", "+" or "#" and an
// optional length, N and a semitone number, P a pause, and dots that
// lengthen a note or pause by half each.
//
// This module only reads tunes: TuneReader turns a music macro into the
// tones and gaps it plays, without playing them and without allocating, so
// the player (client/dialogs/chime_player.h) and the tests share it.
#ifndef CLIENT_CORE_TUNE_LANGUAGE_H_
#define CLIENT_CORE_TUNE_LANGUAGE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace olm {

// One command of a music macro as read from the text. For a note letter
// the command is 'N', the value its semitone number and `length` the
// digits after it; for every other command the digits are the value.
struct TuneCommand {
  char command = 0;
  uint32_t value = 0;
  uint32_t length = 0;
  int dots = 0;
};

// Reads the command at *position (octave: the current octave, for note
// letters) and advances *position past it: at most 5 digits and 10 dots
// are taken; further ones are read as the next command.
TuneCommand ReadTuneCommand(int octave, size_t* position, std::string_view text);

// The frequency of semitone number n (1..120; 0 is a rest) in 1/10000 Hz:
// equal temperament with A of octave 3 at 440 Hz; 0 for n = 0.
uint32_t NoteFrequency(int n);

// What one note or pause plays: a tone of `frequencyHz` for `soundMs` (none
// when 0) followed by silence for `gapMs`.
struct TuneStep {
  unsigned frequencyHz = 0;
  unsigned soundMs = 0;
  unsigned gapMs = 0;
  bool operator==(const TuneStep&) const = default;
};

bool IsSystemSoundTune(std::string_view text);  // "@SSND:", "@BOCA:", "@BOCASOFT:"
bool IsMultimediaTune(std::string_view text);   // "@FILE:", "@MM:", "\\FILE:"

// The sound number of a system-sounds tune (0 when none follows).
long SystemSoundNumber(std::string_view text);
// The file name of a multimedia tune (its prefixes removed).
std::string_view MultimediaFileName(std::string_view text);

// Reads a music macro step by step. Commands that change the settings
// produce no step; notes and pauses each produce one, also when their
// times come to 0 (the player then sounds nothing).
class TuneReader {
 public:
  explicit TuneReader(std::string_view text) : text_(text) {}
  // The next note or pause; false at the end of the text.
  bool Next(TuneStep* step);

 private:
  std::string_view text_;
  size_t position_ = 0;
  int octave_ = 4;
  int tempo_ = 120;
  int length_ = 4;
  int articulation_ = 87;
};

// Every step of a music macro (for tests and tools; the player reads steps
// one at a time).
std::vector<TuneStep> ExpandTune(std::string_view text);

}  // namespace olm

#endif  // CLIENT_CORE_TUNE_LANGUAGE_H_
