// Phone book entries: phone call notes whose startTime is
// kPhoneBookStartTime (-10000). They have no time, no end and no repeat;
// the phone book lists them and its dialog edits them.
#ifndef CLIENT_CORE_PHONE_BOOK_ENTRY_H_
#define CLIENT_CORE_PHONE_BOOK_ENTRY_H_

#include "foundation/note_record.h"

namespace olm {

// True when startTime is kPhoneBookStartTime and type is 4 (phone call).
bool IsPhoneBookEntry(const NoteRecord& note);

// Turns the note into a phone book entry in place: start and end
// kPhoneBookStartTime, duration 0, type 4, spareA and ownerId 0; an
// instance of a repeating note (spareB set) loses its repeat fields
// (spareB, instance, period, periodFlags, periodMask); instanceTime 0;
// specialFlags 0x2000 and 0x4000 cleared. Result 0.
int MakePhoneBookEntry(NoteRecord* note);

}  // namespace olm

#endif  // CLIENT_CORE_PHONE_BOOK_ENTRY_H_
