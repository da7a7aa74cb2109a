// What a builder run did to the database and why it failed, in words for
// the person who ran it (the log keeps every step, in the engine's words;
// this is the summary).
//
// The steps of the check note what they mended or made, each record they
// took out of a data file and what they could not read, and, when one
// fails, which file it failed on and why; the builder takes a census of
// the database at the end of a run that succeeded, and prints the summary
// when it ends. A run that changed nothing but its routine rebuilds says
// only that the database is in order, with its census.
//
// Promises:
//  - The summary names the database directory, the census (the notes
//    kept and lost; the memos the notes name, kept and lost), and every
//    mend noted, in a person's words: no flag, error code, offset or byte
//    count (those are logged where they are met).
//  - Each note taken out is named by its day, time and text, as far as
//    its bytes can be read, and so is each note whose memo is lost; at
//    most kNamedAtMost of each, the rest counted. Where the bytes of what
//    was taken out are kept is said, and then what to do, or, when the
//    census shows nothing lost and nothing was taken out, that nothing was
//    lost.
//  - Memos are "lost" in a run that found the database damaged; memos the
//    notes name that are not there although nothing was damaged (lost in
//    an earlier run, or taken out by a program) are "missing", and the
//    database is in order but for them: a later run of a database that
//    one repaired says so, never that it was damaged again.
//  - Damage of the definition file alone is told as that.
//  - After a failure, the file, the cause and the code instead.
//  - Notes are kept in order; the first failure noted is the one told.
#ifndef BUILDER_BUILD_REPORT_H_
#define BUILDER_BUILD_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/database_open_report.h"

namespace builder {

// How many lost notes, and notes whose memos are lost, are named.
constexpr size_t kNamedAtMost = 10;

// What a step mended.
enum class Mend {
  kLeftInAChange,     // a data file marked as being changed
  kHeaderMended,      // a header word restored
  kCutShort,          // a data file that its end was cut from
  kDefinitionRemade,  // the definition file kept aside (as `kept`) and made anew
};

// Data file `number` of the parameter file goes by `file`: the summary
// says what the note file (0) and the item file (1) hold.
void NoteDataFile(const std::string& file, int number);

// One thing the run mended or made.
void NoteMend(const std::string& file, Mend mend, const std::string& kept = "");
// Why the run failed, and on which file.
void NoteFailure(const std::string& file, const std::string& cause);

// A record taken out of `file` (damaged, or cut short by the file's end):
// the bytes it held, as far as they go, kept in `aside` ("" when they
// could not be kept).
void NoteRecordDropped(const std::string& file, const uint8_t* record, size_t length, const std::string& aside);
// `bytes` of `file` that held no record that could be read (a damaged
// stretch passed over).
void NoteDamagedStretch(const std::string& file, uint64_t bytes);
// Bytes of `file` that held no record that could be read (a stretch passed
// over, or cut by the file's end), kept in `aside`.
void NoteStretchKept(const std::string& file, const std::string& aside);

// The notes and memos of the database after a run; -1 where unknown.
struct Census {
  long notes = -1;        // records of the note file
  long notesBefore = -1;  // entries of its control index before the run
  long memos = -1;        // memos the notes name that the item file holds
  long memosNamed = -1;   // memos the notes name (each number once)
  // The first few notes whose memo the item file does not hold, in words
  // (note_words.h).
  std::vector<std::string> memosLost;
};
void NoteCensus(const Census& census);

// The summary of the run that ended with `result`, for the keeper that ran
// it (foundation/database_open_report.h).
olm::BuilderSummary Summary(int result);

// Why a run that ended with `result` failed: the file and the cause noted,
// and the code ("NOTE.OLM holds ... (error 122)").
std::string FailureCause(int result);

// The summary of a run that ended with `result` in `directory`, as
// printed. One or more lines, each ending in "\n".
std::string BuildSummary(int result, const std::string& directory);

// Forgets what was noted (a fresh process's report).
void ResetBuildReport();

}  // namespace builder

#endif  // BUILDER_BUILD_REPORT_H_
