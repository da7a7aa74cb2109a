// The note span file (foundation/note_span_file.h) across a builder run.
//
// Before the run changes anything the file goes, so that a run that stops
// half-way never leaves one behind; after a run that succeeded it is
// written again from the note file as the run left it, so that the keeper
// need not measure every note when it next opens the database.
#ifndef BUILDER_NOTE_SPAN_RECOVERY_H_
#define BUILDER_NOTE_SPAN_RECOVERY_H_

#include <cstdint>
#include <string>

namespace builder {

// Works in the current directory.
void ForgetNoteSpan();
// Measures the note file's active records and writes the span file; a
// note file that cannot be read leaves none (logged).
void RecoverNoteSpan(const std::string& noteFile);

// The longest span of the active records of a fixed-length note file, or
// -1 when the file cannot be read as one.
int64_t MeasureNoteFile(const std::string& noteFile);

}  // namespace builder

#endif  // BUILDER_NOTE_SPAN_RECOVERY_H_
