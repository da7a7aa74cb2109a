// The text of the box that tells the person a change could not be stored.
//
// The keeper words the cause ("A change could not be stored: the disk is
// full or cannot be written (database directory /home/x/db)"); when the
// change was to a note, the box names that note in place of "A change",
// as the person knows it: its kind, its description (what its list line
// shows) and its time in the person's date format ("The appointment
// "Dentist" of 10:00 AM Tue Jan 5 2027 could not be stored: ..."). A phone
// book entry and a note without a valid time are named without a time.
// The text ends with a full stop.
#ifndef CLIENT_CORE_NOT_STORED_TEXT_H_
#define CLIENT_CORE_NOT_STORED_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/note_record.h"

namespace olm {

// The keeper's opening words of a change not stored.
inline constexpr std::string_view kChangeNotStoredOpening = "A change could not be stored";

// `message` as the box says it; `note` (null: none) is the note the change
// was to, `dateFormat` the context's format word.
std::string NotStoredText(std::string_view message, const NoteRecord* note, uint16_t dateFormat);

// "the appointment "Dentist" of 10:00 AM Tue Jan 5 2027": the note as a
// sentence names it (without a capital).
std::string NoteAsNamed(const NoteRecord& note, uint16_t dateFormat);

}  // namespace olm

#endif  // CLIENT_CORE_NOT_STORED_TEXT_H_
