/*
 * Recognises and makes phone book entries, which are ordinary notes told apart by start time and
 * type together.
 */
#include "client/core/phone_book_entry.h"

namespace olm {

bool IsPhoneBookEntry(const NoteRecord& note) {
  return note.startTime == kPhoneBookStartTime && note.type == kNotePhoneCall;
}

int MakePhoneBookEntry(NoteRecord* note) {
  note->startTime = kPhoneBookStartTime;
  note->endTime = kPhoneBookStartTime;
  note->duration = 0;
  note->type = kNotePhoneCall;
  note->spareA = 0;
  note->ownerId = 0;
  // With spareB already 0 the repeat fields are left as they are, not cleared.
  if (note->spareB != 0) {
    note->spareB = 0;
    note->instance = 0;
    note->period = 0;
    note->periodFlags = 0;
    note->periodMask = 0;
  }
  note->instanceTime = 0;
  note->specialFlags &= static_cast<uint16_t>(~(kSpecialRepeatFromInstance | kSpecialOwnData));
  return 0;
}

}  // namespace olm
