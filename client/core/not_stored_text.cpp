/*
 * Words the message about a change that was not stored. NotStoredText swaps the message's fixed
 * opening for the note's name from NoteAsNamed, which joins kind, details and time, and then
 * tidies the end. A message with another opening, or without a note, gets only the tidying.
 */
#include "client/core/not_stored_text.h"

#include <cctype>

#include "client/core/date_time_text.h"
#include "client/core/note_labels.h"
#include "client/core/note_lines.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

// "Appointment: " -> "appointment", "To Do Item:  " -> "to do item".
std::string KindOf(const NoteRecord& note) {
  // Returns early because the title would yield just "phone book".
  if (note.type == kNotePhoneCall && note.startTime == kPhoneBookStartTime) return "phone book entry";
  std::string kind = GetNoteTypeTitle(note);
  // Cutting at the colon also drops the padding blanks behind it.
  const size_t colon = kind.find(':');
  if (colon != std::string::npos) kind.resize(colon);
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return kind;
}

}  // namespace

std::string NoteAsNamed(const NoteRecord& note, uint16_t dateFormat) {
  std::string named = "the " + KindOf(note);
  const std::string details = GetNoteDetailsText(note, kNoteDetailsLimit, kLineCutAtBlank, 0);
  if (!details.empty()) named += " \"" + details + "\"";
  if (note.startTime != kPhoneBookStartTime) {
    // A whole day's note shows its day; any other its minute.
    const int unit = note.granularity >= kUnitDay && note.granularity <= kUnitBeyondYear ? kUnitDay : kUnitMinute;
    char when[kTimeTextSize] = {};
    FormatTimeText(unit, note.startTime, dateFormat, when);
    const char* from = when;
    while (*from == ' ') ++from;
    // A time text of nothing but blanks adds no " of ".
    if (*from != '\0') named += std::string(" of ") + from;
  }
  return named;
}

std::string NotStoredText(std::string_view message, const NoteRecord* note, uint16_t dateFormat) {
  std::string text(message);
  if (note && text.compare(0, kChangeNotStoredOpening.size(), kChangeNotStoredOpening) == 0) {
    std::string named = NoteAsNamed(*note, dateFormat);
    // The name starts with "the", so the sentence opens with "The".
    named[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(named[0])));
    text = named + " could not be stored" + text.substr(kChangeNotStoredOpening.size());
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Trailing blanks are gone by now, so this sees the last real character; an empty message stays
  // empty.
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

}  // namespace olm
