// The builder's full check of the database in the current directory.
//
// It writes the default parameter file when "OLM.DEF" is missing, puts back
// files that an interrupted run left under temporary names, creates the
// note and item files when they are missing, and then examines every data
// and index file that the parameter file lists: every data file's free
// space and every index are rebuilt, and data files larger than 10000
// bytes are compacted (unless compaction is off).
#ifndef BUILDER_FULL_CHECK_H_
#define BUILDER_FULL_CHECK_H_

namespace builder {

// Files larger than this are compacted.
constexpr unsigned long kCompactionThreshold = 10000;

// 0 or an error code.
int FullDatabaseCheck();

// The per-file driver; sets *itemFileRebuilt when data file 1 was rebuilt.
// 0 or an error code.
int CheckAllFiles(bool* itemFileRebuilt);

// The help-information update: an empty step that returns 0.
int RebuildHelpInfo(int role);

// Logs the number of the next file handle the process would get
// ("Next C file handle is: %ld\n").
void LogNextFileHandle();

}  // namespace builder

#endif  // BUILDER_FULL_CHECK_H_
