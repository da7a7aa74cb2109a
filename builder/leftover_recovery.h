// Recovery of files that an interrupted run left under the builder's
// temporary names, before anything else happens to the database.
//
//  - "OLM.TMP" holds the note file when an older builder was interrupted
//    while it created a missing item file: it goes back to the note file's
//    name (replacing whatever stands there) and the note file's index files
//    are deleted, so that they are made again from it.
//  - "OLMBUILD.OLD" (the source of an older builder's compaction swap) and
//    "OLMBUILD.TMP" (a compaction copy) go back to the name of a data file
//    that is missing, when their header fits that data file (kind and
//    record length); such a file gets UpdateFlag 99, so its indexes are
//    rebuilt. "OLMBUILD.OLD" is preferred, being the untouched original.
//    A leftover that fits no missing data file is deleted: the data file
//    it came from is in its place.
//  - A data file whose creation was interrupted (no longer than its
//    header area, without a sound header) is deleted, to be made again.
#ifndef BUILDER_LEFTOVER_RECOVERY_H_
#define BUILDER_LEFTOVER_RECOVERY_H_

#include "builder/database_layout.h"

namespace builder {

constexpr const char* kNoteCarryName = "OLM.TMP";

// Works in the current directory. 0, or the first rename that failed (the
// leftover then stays where it is, and nothing is deleted in its stead).
int RecoverLeftoverFiles(const DatabaseLayout& layout);

// Deletes every data file that is no longer than its header area (so it
// holds no record) and has no sound header: what a creation that was
// interrupted leaves. The creation of missing files then makes it whole.
void DiscardUnfinishedDataFiles(const DatabaseLayout& layout);

// Deletes the note file's index files, the ones the parameter file names
// and the optional ones that only some databases have.
void DeleteNoteIndexFiles(const DatabaseLayout& layout);
void DeleteItemIndexFiles(const DatabaseLayout& layout);
// Deletes "NSO.OLM" and "NNMATCH.OLM".
void DeleteObsoleteIndexes();

}  // namespace builder

#endif  // BUILDER_LEFTOVER_RECOVERY_H_
