// The names the client gives a note's type and the labels of note fields.
//
// Every text here is a fixed English constant: the 13-character type title
// ("Appointment: "), the 6-character short title ("Appt: ") and the label
// that a dialog field, a reminder line or a list caption shows for a
// note's type ("With ~whom:"; "~" marks the mnemonic as in the dialog
// templates). A phone call whose startTime is kPhoneBookStartTime is a
// phone book entry and is named as one. The returned pointers stay valid
// for the life of the process.
#ifndef CLIENT_CORE_NOTE_LABELS_H_
#define CLIENT_CORE_NOTE_LABELS_H_

#include "foundation/note_record.h"

namespace olm {

// "Notation:    ", "Appointment: ", ... (13 characters); "Note:        "
// for a type outside the table.
const char* GetNoteTypeTitle(const NoteRecord& note);

// "Note: ", "Appt: ", ... (6 characters).
const char* GetNoteTypeShortTitle(const NoteRecord& note);

// The label of the field or caption with control id `controlId` for the
// note's type; the empty text for an id that has none.
const char* GetNoteFieldLabel(const NoteRecord& note, int controlId);

}  // namespace olm

#endif  // CLIENT_CORE_NOTE_LABELS_H_
