// Where the keeper's walks through the time index begin: the longest span
// of any stored note (foundation/note_span_file.h), kept while the
// database is open.
//
// A walk for the notes that overlap [from, to) begins at from less the
// longest span rather than at the first note of the index, and returns
// exactly the notes the walk from the first note would: every note it
// passes over ends before `from` or, without a proper interval, starts
// before it.
//
// Promises:
//  - While the database is open the span is never below the span of any
//    note in the note file: the note store raises it before each note it
//    adds or rewrites is written. Deleting a note leaves it as it is (an
//    upper bound still).
//  - At each open it comes from "NSPAN.OLM" when that file vouches for the
//    note file as it is; otherwise every key of the time index is
//    measured. When that fails the span is unknown and walks begin at the
//    first note.
//  - At each clean close it is written back to "NSPAN.OLM" with the note
//    file's new stamp; a keeper that dies leaves a file that no longer
//    vouches for the note file.
#ifndef NOTEDB_NOTE_SPAN_H_
#define NOTEDB_NOTE_SPAN_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace notedb {

constexpr uint32_t kUnknownNoteSpan = UINT32_MAX;

// The time at which a walk for notes overlapping a range from `from` on may
// begin: from less the longest span, 0 when that is unknown or reaches
// below 0.
uint32_t TimeWalkStart(uint32_t from);

// Before a note is written to the note file.
void RaiseNoteSpan(const olm::NoteRecord& note);

// After the database opened: the span of its notes. After it closed
// cleanly: writes it back (a failure to write is logged and otherwise
// harmless: the next open measures again).
void LoadNoteSpan();
void SaveNoteSpan();

// The span in force (kUnknownNoteSpan when unknown).
uint32_t LongestNoteSpan();

// For tests and benchmarks: off, walks begin at the first note of the
// index as if the span were unknown.
void UseNoteSpanForWalks(bool on);

}  // namespace notedb

#endif  // NOTEDB_NOTE_SPAN_H_
