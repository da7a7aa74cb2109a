// What a builder run did to the database and why it failed, in words for
// the person who ran it (the log keeps every step; this is the summary).
//
// The steps of the check note what they mended or made and, when one
// fails, which file it failed on and why; the builder prints the summary
// when it ends. A run that changed nothing but its routine rebuilds says
// only that the database is in order.
//
// Promises:
//  - The summary names the database directory, every mend noted, and the
//    count of notes in the note file; after a failure, the file, the cause
//    and the code instead.
//  - Notes are kept in order; the first failure noted is the one told.
#ifndef BUILDER_BUILD_REPORT_H_
#define BUILDER_BUILD_REPORT_H_

#include <string>
#include <vector>

namespace builder {

// One thing the run mended or made: the file, and what was done to it
// (" was damaged: ...").
void NoteMend(const std::string& file, const std::string& what);
// Why the run failed, and on which file.
void NoteFailure(const std::string& file, const std::string& cause);

// What the run mended so far.
const std::vector<std::string>& Mends();

// Why a run that ended with `result` failed: the file and the cause noted,
// and the code ("NOTE.OLM holds ... (error 122)").
std::string FailureCause(int result);

// The summary of a run that ended with `result` in `directory`; `notes` is
// the count of notes the note file holds afterwards (-1: unknown). One or
// more lines, each ending in "\n".
std::string BuildSummary(int result, const std::string& directory, long notes);

// Forgets what was noted (a fresh process's report).
void ResetBuildReport();

}  // namespace builder

#endif  // BUILDER_BUILD_REPORT_H_
