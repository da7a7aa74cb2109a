// What the keeper found when it opened the database at its start, for the
// person who started the organizer (startolm, the client), and the
// builder's summary of its last run, which the keeper passes on.
//
// The keeper opens the database only after the service answers, and may
// run the builder first: whoever started the service learns here whether
// the database opened, was repaired (and what the repair found), or
// cannot be opened (and why). Both texts live in the runtime directory,
// one per service role, so each process tree has its own.
//
// Promises:
//  - A report is written whole or not at all (a reader never sees half).
//  - ForgetDatabaseOpenReport before a start makes the next report read
//    the one of that start.
//  - AwaitDatabaseOpenReport waits no longer than its deadline, and ends
//    as soon as the report is there or the keeper's queue is gone.
#ifndef FOUNDATION_DATABASE_OPEN_REPORT_H_
#define FOUNDATION_DATABASE_OPEN_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/roles.h"

namespace olm {

enum class DatabaseOpenState {
  kNone,      // no report: no keeper that reports has started
  kOpening,   // the keeper has started and is opening it
  kOpened,    // opened as it was, or made new
  kRepaired,  // damaged; the builder mended it and it opened
  kFailed,    // it cannot be opened; nothing was given up
};

struct DatabaseOpenReport {
  DatabaseOpenState state = DatabaseOpenState::kNone;
  // One or more sentences for the person, a line each, without a final
  // stop: why it failed, what the repair found, kept and lost, and what
  // else the person is to know of the start (a settings file that could
  // not be used); empty for kOpened with nothing to tell.
  std::string text;
};

// A report's text as the person reads it: each of its lines a sentence
// that ends in a stop, the lines apart by line ends ("\n").
std::string ReportSentences(const std::string& text);

// Each report is that of the keeper of the service of `serviceRole`.
// Written by the keeper. 0 or the platform's error.
int WriteDatabaseOpenReport(Role serviceRole, const DatabaseOpenReport& report);
// State kNone when there is none.
DatabaseOpenReport ReadDatabaseOpenReport(Role serviceRole);
void ForgetDatabaseOpenReport(Role serviceRole);

// Waits while the keeper serving `serviceRole` says it is opening the
// database, until it has reported how the open ended, its queue is gone,
// or `deadlineMs` milliseconds have passed; gives the report then. The
// keeper says it is opening before it makes its queue, so one whose queue
// a service found and that has not said so reports nothing (kNone at once).
DatabaseOpenReport AwaitDatabaseOpenReport(Role serviceRole, int64_t deadlineMs);

// What a builder run saw damaged.
enum class RepairScope {
  kNothing,         // nothing it could see (its rebuilds are routine)
  kDefinitionFile,  // the definition file alone ("OLM.DEF")
  kDatabase,        // the files of the notes and memos
  kMemosMissing,    // nothing, but memos the notes name are not there
};

// The summary of the last run of the builder of `builderRole`, kept for the
// keeper that ran it, in a person's words (the engine's are in its log).
struct BuilderSummary {
  std::string failure;  // why it failed; empty when it did not
  std::string census;   // "39 notes are in it, 1 is lost; ..."; empty when unknown
  RepairScope scope = RepairScope::kNothing;
  // Sentences without their stops: what was mended, each note and memo
  // lost, where the bytes of what was taken out are kept, and what to do,
  // or that nothing was lost.
  std::vector<std::string> lines;
};
int WriteBuilderSummary(Role builderRole, const BuilderSummary& summary);
// All empty when there is none.
BuilderSummary ReadBuilderSummary(Role builderRole);
void ForgetBuilderSummary(Role builderRole);

// The first sentence said of a database in `directory` after a run that
// succeeded, without its stop: "The database in "D" is in order", "... is
// in order, but memos are missing", "... was damaged and has been repaired", "The definition file of the database in
// "D" was damaged and has been made anew", then ": " and the census when
// there is one.
std::string RepairHeadline(const std::string& directory, RepairScope scope, const std::string& census);

}  // namespace olm

#endif  // FOUNDATION_DATABASE_OPEN_REPORT_H_
