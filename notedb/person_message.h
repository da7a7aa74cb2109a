// Words from the keeper for the person: the service shows them in a box of
// the reporter and sends them to the client whose request the keeper is
// handling (a change, or a Setup change, that could not be stored).
//
// The message is a reporter message record (the text at offset 144); a
// message about one note is followed by that note's record, so that the
// box names the note as the person knows it.
//
// Promises:
//  - The text is cut to what a reporter message record holds.
//  - A failure to send is logged, never fatal: the keeper serves on.
#ifndef NOTEDB_PERSON_MESSAGE_H_
#define NOTEDB_PERSON_MESSAGE_H_

#include <string>

#include "foundation/note_record.h"

namespace notedb {

// 0 or the transport's error.
int TellPerson(const std::string& text, const olm::NoteRecord* note = nullptr);

// The current directory (the database directory in the keeper).
std::string DatabaseDirectory();

}  // namespace notedb

#endif  // NOTEDB_PERSON_MESSAGE_H_
