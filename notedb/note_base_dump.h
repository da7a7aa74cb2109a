// DumpNoteBase (3): every note and every item of the database, in the
// files' physical order, written to the diagnostic log as record dumps.
// Nothing is done while the log is closed.
#ifndef NOTEDB_NOTE_BASE_DUMP_H_
#define NOTEDB_NOTE_BASE_DUMP_H_

namespace notedb {

// 0, or -1 when memory for a long item could not be had (logged).
int HandleDumpNoteBase();

}  // namespace notedb

#endif  // NOTEDB_NOTE_BASE_DUMP_H_
