// Starting the program of a run-program note.
//
// The note names the program in its where text, its arguments in its what
// text and a session title in its who text. The program is started with an
// argument vector, never through a shell: the what text is split at blanks
// into separate arguments, a double-quoted part ("two words") staying one
// argument, and no other character has a meaning. A drive path ("C:\X.EXE")
// is mapped as every path of the design is; a bare name is looked for in
// the program directory and then PATH, never the current directory.
#ifndef SERVICE_RUN_PROGRAM_NOTE_H_
#define SERVICE_RUN_PROGRAM_NOTE_H_

#include <string>
#include <string_view>
#include <vector>

#include "foundation/note_record.h"

namespace olm {

// The arguments of a what text, split as described above.
std::vector<std::string> SplitProgramArguments(std::string_view text);

// Starts the note's program alongside the service (as a session when the
// spawn flags say so). Result 0 or the start's error (logged "Can't
// execute RunProgram note: %d").
int StartRunProgramNote(const NoteRecord& note);

}  // namespace olm

#endif  // SERVICE_RUN_PROGRAM_NOTE_H_
