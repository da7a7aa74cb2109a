// What a builder run did to the database and why it failed, in words for
// the person who ran it (the log keeps every step; this is the summary).
//
// The steps of the check note what they mended or made, what they could
// not read, and, when one fails, which file it failed on and why; the
// builder takes a census of the database at the end of a run that
// succeeded, and prints the summary when it ends. A run that changed
// nothing but its routine rebuilds says only that the database is in
// order, with its census.
//
// Promises:
//  - The summary names the database directory, the census (the notes
//    kept and, when the note file's control index counted more before
//    the run, those lost; the memos the notes name, kept and lost; the
//    records that could not be read), and every mend noted; after a
//    failure, the file, the cause and the code instead.
//  - Notes are kept in order; the first failure noted is the one told.
#ifndef BUILDER_BUILD_REPORT_H_
#define BUILDER_BUILD_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace builder {

// One thing the run mended or made: the file, and what was done to it
// (" was damaged: ...").
void NoteMend(const std::string& file, const std::string& what);
// Why the run failed, and on which file.
void NoteFailure(const std::string& file, const std::string& cause);

// A record of `file` whose bytes showed damage, kept in `aside`.
void NoteRecordSetAside(const std::string& file, const std::string& aside);
// A record of `file` that its end cut short.
void NoteRecordCutShort(const std::string& file);
// `bytes` of `file` that held no record that could be read (a damaged
// stretch passed over).
void NoteDamagedStretch(const std::string& file, uint64_t bytes);

// The notes and memos of the database after a run; -1 where unknown.
struct Census {
  long notes = -1;        // records of the note file
  long notesBefore = -1;  // entries of its control index before the run
  long memos = -1;        // memos the notes name that the item file holds
  long memosNamed = -1;   // memos the notes name (each number once)
};
void NoteCensus(const Census& census);

// What the run mended so far, then what it could not read, by file.
std::vector<std::string> Mends();

// Why a run that ended with `result` failed: the file and the cause noted,
// and the code ("NOTE.OLM holds ... (error 122)").
std::string FailureCause(int result);

// The census in words, without a final stop ("230 notes are in it; 19
// memos are in it, 41 are lost"), with the count of records that could
// not be read; "" when nothing of it is known.
std::string CensusText();

// The summary of a run that ended with `result` in `directory`. One or
// more lines, each ending in "\n".
std::string BuildSummary(int result, const std::string& directory);

// Forgets what was noted (a fresh process's report).
void ResetBuildReport();

}  // namespace builder

#endif  // BUILDER_BUILD_REPORT_H_
