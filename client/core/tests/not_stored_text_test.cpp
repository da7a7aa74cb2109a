/*
 * Checks the sentence NotStoredText builds from the storage keeper's cause, an optional note and a
 * date format. With a note, the general opening of the cause gives way to the note's kind, name
 * and time, and the reason after the colon stays. Without one, at most a full stop is added.
 */
#include "client/core/not_stored_text.h"

#include <gtest/gtest.h>

#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

// Ends without a full stop, so the tests can see one being added. The words before the colon are
// the part that a note's own description replaces.
constexpr char kCause[] =
    "A change could not be stored: the disk is full or cannot be written (database directory /home/ann/db)";
constexpr uint16_t kFormat = 0x6015;  // 12-hour clock, short weekday and month

NoteRecord Note(uint8_t type, const char* who, const char* what, uint32_t start, uint8_t granularity = kUnitMinute) {
  NoteRecord note;
  InitNoteRecord(&note);
  note.type = type;
  note.startTime = start;
  note.granularity = granularity;
  SetFieldText(note.who, who);
  SetFieldText(note.what, what);
  return note;
}

TEST(NotStoredText, NamesTheNoteItsKindAndTimeAndEndsWithAFullStop) {
  const uint32_t jan5 = static_cast<uint32_t>(sys::FixedZoneTime(2027, 1, 5, 10, 0, 0));
  struct Case {
    NoteRecord note;
    const char* text;
  } cases[] = {
      {Note(kNoteAppointment, "", "Dentist", jan5),
       "The appointment \"Dentist\" of 10:00 AM Tue Jan 5 2027 could not be stored: the disk is full or cannot be "
       "written (database directory /home/ann/db)."},
      {Note(kNotePhoneCall, "Bob", "", jan5), "The phone call \"Bob\" of 10:00 AM Tue Jan 5 2027 could not be stored"},
      // A whole day's note: its day alone.
      {Note(kNoteToDo, "", "Taxes", jan5, kUnitDay), "The to do item \"Taxes\" of Tue Jan 5 2027 could not be stored"},
      // A phone book entry has no time.
      {Note(kNotePhoneCall, "Ann Lee", "", kPhoneBookStartTime), "The phone book entry \"Ann Lee\" could not be stored:"},
      // Nothing typed: the kind and time alone.
      {Note(kNoteMeeting, "", "", jan5), "The meeting of 10:00 AM Tue Jan 5 2027 could not be stored:"},
  };
  for (const Case& c : cases) {
    const std::string text = NotStoredText(kCause, &c.note, kFormat);
    // A match at position 0 makes this a prefix test, so rows may stop before the reason. The
    // check of the last character then covers the end they leave out.
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    EXPECT_EQ(text.back(), '.') << text;
  }
}

TEST(NotStoredText, WithoutANoteTheKeepersWordsGetAFullStopOnly) {
  EXPECT_EQ(NotStoredText(kCause, nullptr, kFormat), std::string(kCause) + ".");
  // A text that already ends in a full stop must not get a second one.
  EXPECT_EQ(NotStoredText("Done.", nullptr, kFormat), "Done.");
  // A Setup change names no note, even with one at hand.
  const NoteRecord note = Note(kNoteAppointment, "", "Dentist", 0);
  EXPECT_EQ(NotStoredText("A Setup change could not be stored: OLMSERVE.INI", &note, kFormat),
            "A Setup change could not be stored: OLMSERVE.INI.");
}

}  // namespace
}  // namespace olm
