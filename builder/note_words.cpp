/*
 * Turns the raw bytes of a stored note into a short phrase for messages. NoteWords collects the
 * quoted texts first, then lets the start time choose the wording: phone book entry, dated note,
 * or note without a time. Each read is preceded by a check against the length given, so a record
 * cut short yields fewer parts.
 */
#include "builder/note_words.h"

#include <algorithm>
#include <cstdio>

#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/byte_codec.h"

namespace builder {
namespace {

constexpr size_t kLongestText = 40;

// The text of the field at `offset` as far as the bytes hold it, quoted;
// "" when it is empty or not there.
std::string QuotedField(const uint8_t* record, size_t length, size_t offset, size_t size) {
  // This test must come first, because length - offset is unsigned and would wrap for a record
  // that ends before the field.
  if (length <= offset) return "";
  const size_t there = std::min(size, length - offset);
  std::string text(olm::FieldText(reinterpret_cast<const char*>(record + offset), there));
  if (text.empty()) return "";
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  // A text of 50 bytes keeps its first 37 and gets three dots, 40 in all; one of exactly 40 stays
  // whole. The quotes are added on top of that.
  if (text.size() > kLongestText) text = text.substr(0, kLongestText - 3) + "...";
  return "\"" + text + "\"";
}

std::string DayAndTime(uint32_t t) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  olm::BrokenDownTime bt;
  olm::BreakDownTime(t, &bt);
  char text[48];
  // The remainders keep the day and month numbers from reaching past the ends of the name tables.
  std::snprintf(text, sizeof text, "%s %d %s %d at %02d:%02d", kDays[bt.weekday % 7], bt.day, kMonths[bt.month % 12],
                bt.year + 1900, bt.hour, bt.minute);
  return text;
}

}  // namespace

std::string NoteWords(const uint8_t* record, size_t length) {
  std::string texts;
  for (const size_t offset : {olm::kNoteWhoOffset, olm::kNoteWhatOffset}) {
    const std::string text = QuotedField(record, length, offset, 80);
    if (!text.empty()) texts += ", " + text;
  }
  const bool timed = length >= olm::kNoteStartTimeOffset + 4;
  const uint32_t start = timed ? sys::LoadU32(record + olm::kNoteStartTimeOffset) : 0;
  if (timed && start == olm::kPhoneBookStartTime) {
    // Each text was added with ", " in front, so the first two characters are cut off where the
    // texts follow directly.
    return texts.empty() ? "a phone book entry" : "the phone book entry " + texts.substr(2);
  }
  if (timed && olm::IsValidTime(start)) return "the note of " + DayAndTime(start) + texts;
  if (texts.empty()) return "a note that could not be read";
  return "a note without a time" + texts;
}

}  // namespace builder
