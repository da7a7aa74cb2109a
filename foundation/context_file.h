// The process's context record and its file "OLMSERVE.INI".
//
// Each program holds its copy of the settings in one process-wide record;
// code that reads or replaces it while other threads may too holds the
// critical section (platform/system/critical_section.h), which the
// functions here take as well. "OLMSERVE.INI" holds exactly one encoded
// record and lies in the current directory of the program that reads or
// writes it (the keeper and the service change to the database directory
// first).
//
// Promises:
//  - A missing, unreadable, short or foreign file never stops a program:
//    the defaults take its place and the log says why.
//  - Writing never loses the settings already on disk: the record goes to
//    a temporary file beside the old one, which is flushed and renamed
//    over it; on failure the old file stays as it was.
#ifndef FOUNDATION_CONTEXT_FILE_H_
#define FOUNDATION_CONTEXT_FILE_H_

#include <string>

#include "foundation/context_record.h"

namespace olm {

constexpr const char* kContextFileName = "OLMSERVE.INI";

// The process-wide record (defaults until something fills it).
ContextRecord& ProcessContext();

// Fills the process's record with the defaults. Result 0.
int DefaultContextRecord();

// Upgrades the process's record (UpgradeContextRecord). Result 0.
int UpgradeContextRecord();

// Fills the process's record from "OLMSERVE.INI": versions 87 to 218 are
// upgraded, 219 to 299 taken as they are, each field out of the range its
// setup dialog allows set to its default (logged "Context field out of
// range, default taken, offset: %d"); a file that cannot be opened or
// read whole, or holds another version, gives the defaults (logged
// "Context open error: %d; Using default Context.", "Context read error:
// %d; Using default Context." or "Context version error: %d; Substituting
// default context."). Result 0.
//
// `unusable`, when given, receives what the person is to be told of a
// file that is there and could not be used, or only in part: one sentence
// without a final stop naming the file by its full path, why, and that
// defaults are in use; "" when the file was used whole, and when there is
// none (a new database has no settings yet).
int ReadContextFile(std::string* unusable = nullptr);

// Writes the process's record to "OLMSERVE.INI" as promised above. Result
// 0, or the platform's error code (logged "Error writing context block:
// %d.").
int WriteContextFile();

}  // namespace olm

#endif  // FOUNDATION_CONTEXT_FILE_H_
