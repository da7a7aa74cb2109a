// A note in a person's words, as a repair names one it lost: its day, time
// and texts ("the note of Tue 10 Mar 2026 at 08:10, "Errand 1"").
//
// The bytes are those of a stored note that may be damaged or cut short:
// each part is read only where the bytes hold it, a text no further than
// its field (nor than 40 characters, to keep a line short), and a byte
// that is no printable character shows as '?'. A time outside the
// organizer's range is no time.
#ifndef BUILDER_NOTE_WORDS_H_
#define BUILDER_NOTE_WORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace builder {

// "the note of <day> at <time>, "<who>", "<what>"" with the texts that are
// not empty; "a note without a time, ..." and "the phone book entry ..."
// for notes of those kinds; "a note that could not be read" when the bytes
// hold neither a time nor a text.
std::string NoteWords(const uint8_t* record, size_t length);

}  // namespace builder

#endif  // BUILDER_NOTE_WORDS_H_
