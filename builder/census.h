// How many notes and memos the database holds, before a check and after
// it, so that the summary can say what was kept and what was lost.
//
// Before the check, the note file's control index says how many notes the
// keeper held: the keeper writes an index's entry count to its header at
// every change, and the index is rebuilt only after its data file, so its
// header is read as the keeper left it. After the check the notes are
// counted through the rebuilt index, and each memo a note names (a number
// once, as the instances of a repeating note share theirs) is looked up
// in the item file; the first few notes whose memo it does not hold are
// named.
#ifndef BUILDER_CENSUS_H_
#define BUILDER_CENSUS_H_

#include "builder/build_report.h"
#include "builder/database_layout.h"

namespace builder {

// The entries of the note file's control index as its header on disk
// gives them; -1 when the header cannot be read or is not that of the
// index (damaged, or another file under its name). The engine must be
// uninitialised.
long NotesBeforeCheck(const DatabaseLayout& layout);

// The census of the database the parameter file describes, through the
// engine; the fields that cannot be had stay -1. The engine must be
// uninitialised; it is again afterwards.
Census TakeCensus(long notesBefore);

}  // namespace builder

#endif  // BUILDER_CENSUS_H_
