/*
 * Turns a tune text into steps of frequency, sounding time and silence. ExpandTune calls
 * TuneReader::Next until it returns false, and Next has ReadTuneCommand take one command at a time
 * from the shared position. Octave, length, tempo and articulation are kept in the reader and hold
 * until a later command changes them, so the order of commands matters. Texts that begin with a
 * sound or file prefix are recognised and taken apart by separate functions.
 */
#include "client/core/tune_language.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace olm {
namespace {

// Octave 3, C to B, in 1/10000 Hz.
constexpr uint32_t kOctaveThree[12] = {2616256, 2771826, 2936648, 3111270, 3296276, 3492282,
                                       3699944, 3919954, 4153047, 4400000, 4661638, 4938833};
// Semitone offsets of the note letters A to G within an octave.
constexpr int kLetterOffset[7] = {10, 12, 1, 3, 5, 6, 8};
// The B of octave 9, 12 * 9 + 12. Up to here NoteFrequency shifts left by at most 6, which still
// fits 32 bits.
constexpr int kHighestSemitone = 120;
constexpr size_t kMostDigits = 5;
constexpr int kMostDots = 10;

// The cast matters because toupper is undefined for negative char values.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

// Removes `prefix` when the text begins with it and more text follows.
bool SkipPrefix(std::string_view* text, std::string_view prefix) {
  if (!StartsWithNoCase(*text, prefix) || text->size() <= prefix.size()) return false;
  text->remove_prefix(prefix.size());
  return true;
}

}  // namespace

// At the end of the text the position stays put and a default command comes back. Notes A to G are
// turned into N with a semitone number, so the reader handles both spellings in one place.
TuneCommand ReadTuneCommand(int octave, size_t* position, std::string_view text) {
  TuneCommand c;
  size_t& p = *position;
  if (p >= text.size()) return c;
  c.command = Upper(text[p++]);
  const bool note = c.command >= 'A' && c.command <= 'G';
  if (note) {
    // C in octave 4 gives 12 * 4 + 1 = 49. Semitone 0 is left free to mean a rest.
    int value = 12 * octave + kLetterOffset[c.command - 'A'];
    c.command = 'N';
    if (p < text.size() && text[p] == '-') {
      --value;
      ++p;
    }
    if (p < text.size() && (text[p] == '+' || text[p] == '#')) {
      ++value;
      ++p;
    }
    c.value = static_cast<uint32_t>(value < 0 ? 0 : value);
  }
  uint32_t number = 0;
  // A sixth digit is not consumed and becomes the next command.
  for (size_t digits = 0; digits < kMostDigits && p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]));
       ++digits) {
    number = number * 10 + static_cast<uint32_t>(text[p++] - '0');
  }
  (note ? c.length : c.value) = number;
  while (c.dots < kMostDots && p < text.size() && text[p] == '.') {
    ++c.dots;
    ++p;
  }
  return c;
}

// Index and octave come from n - 1 because semitones count from 1: 49 gives index 0 and octave 4,
// the stored C doubled once. Lower octaves are halved by right shifts, dropping fractions.
uint32_t NoteFrequency(int n) {
  if (n <= 0) return 0;
  const uint32_t v = kOctaveThree[(n - 1) % 12];
  const int o = (n - 1) / 12;
  if (o < 3) return v >> (3 - o);
  return v << (o - 3);
}

bool IsSystemSoundTune(std::string_view text) {
  return StartsWithNoCase(text, "@SSND:") || StartsWithNoCase(text, "@BOCA:") ||
         StartsWithNoCase(text, "@BOCASOFT:");
}

bool IsMultimediaTune(std::string_view text) {
  return StartsWithNoCase(text, "@FILE:") || StartsWithNoCase(text, "@MM:") || StartsWithNoCase(text, "\\\\FILE:");
}

long SystemSoundNumber(std::string_view text) {
  long number = 0;
  for (std::string_view prefix : {"@SSND:", "@BOCA:", "@BOCASOFT:"}) {
    // The view need not end in a zero, which strtol requires, hence the copy.
    if (SkipPrefix(&text, prefix)) number = std::strtol(std::string(text).c_str(), nullptr, 10);
  }
  return number;
}

// A prefix with nothing behind it is kept, since SkipPrefix wants more text to follow.
std::string_view MultimediaFileName(std::string_view text) {
  SkipPrefix(&text, "@FILE:");
  SkipPrefix(&text, "@MM:");
  SkipPrefix(&text, "\\\\FILE:");
  return text;
}

// Setting commands only update the reader and go round the loop again; a note or rest fills *step
// and returns true.
bool TuneReader::Next(TuneStep* step) {
  while (position_ < text_.size()) {
    const TuneCommand c = ReadTuneCommand(octave_, &position_, text_);
    int semitone = 0;
    uint32_t length = 0;
    switch (c.command) {
      case '<':
        if (octave_ > 0) --octave_;
        continue;
      case '>':
        if (octave_ < 9) ++octave_;
        continue;
      case 'L':
        // L0 goes back to quarters, while a value above 64 leaves the length as it was.
        if (c.value == 0) length_ = 4;
        else if (c.value <= 64) length_ = static_cast<int>(c.value);
        continue;
      case 'O':
        if (c.value <= 9) octave_ = static_cast<int>(c.value);
        continue;
      case 'T':
        // The lower bound of 30 also keeps tempo_ / 4 from becoming 0 as a divisor below.
        if (c.value < 30) tempo_ = 120;
        else if (c.value <= 3000) tempo_ = static_cast<int>(c.value);
        continue;
      case 'M':
        if (position_ < text_.size()) {
          const char mode = Upper(text_[position_]);
          // B and F are consumed without changing the articulation. Any other character stays in
          // the text and is read as a command.
          if (mode == 'N' || mode == 'L' || mode == 'S' || mode == 'B' || mode == 'F') ++position_;
          if (mode == 'N') articulation_ = 87;
          if (mode == 'L') articulation_ = 100;
          if (mode == 'S') articulation_ = 75;
        }
        continue;
      case 'P':
        length = c.value;
        break;
      case 'N':
        semitone = c.value > kHighestSemitone ? kHighestSemitone : static_cast<int>(c.value);
        length = c.length;
        break;
      default:
        continue;  // a blank, a stray digit or an unknown letter
    }
    // A length of 0, whether written or left out, means the current default, which also avoids
    // dividing by zero.
    if (length == 0) length = static_cast<uint32_t>(length_);
    // Integer divisions throughout, the quarter of the tempo truncated first.
    uint64_t d = 60000u / static_cast<uint32_t>(tempo_ / 4) / length;
    // Each dot adds half of the time reached so far, so 500 becomes 750 and then 1125.
    for (int i = 0; i < c.dots; ++i) d += d / 2;
    *step = TuneStep{};
    if (semitone >= 1) {
      step->frequencyHz = NoteFrequency(semitone) / 10000;
      step->soundMs = static_cast<unsigned>(d * static_cast<uint64_t>(articulation_) / 100);
      // Sound and gap are truncated separately and may add up to 1 ms less than d: 33 gives 28 and
      // 4.
      step->gapMs = static_cast<unsigned>(static_cast<uint64_t>(100 - articulation_) * d / 100);
    } else {
      step->gapMs = static_cast<unsigned>(d);
    }
    return true;
  }
  return false;
}

std::vector<TuneStep> ExpandTune(std::string_view text) {
  std::vector<TuneStep> steps;
  // A new reader for each call, so settings from one tune do not reach the next.
  TuneReader reader(text);
  for (TuneStep step; reader.Next(&step);) steps.push_back(step);
  return steps;
}

}  // namespace olm
