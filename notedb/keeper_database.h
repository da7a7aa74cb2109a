// The keeper's note database: opening and closing it, repairing it through
// the builder, and the process-wide state of the database layer.
//
// The database is the set of files that the parameter file "OLM.DEF" in the
// current directory (the database directory) names: the note file, the
// item file and their indexes (note_keys.h). The keeper opens it at
// start-up and reopens it after every idle close; between them the builder
// or a backup may use the files.
//
// Promises:
//  - An open that fails runs the builder once and tries once more; there is
//    never a second builder run for one open, also not after an advisory
//    rebuild (RebuildISAM, OpenKeeperDatabase). A run ended from outside
//    before it finished does not count: it is run again (RebuildISAM).
//  - The files are opened only in the database's turn: never while a
//    builder run is under way (one a killed keeper started, one run from
//    another session), which is waited for; and while they are open, no
//    run starts on them (foundation/database_turn.h).
//  - The keeper marks a file on disk as being changed (UpdateFlag 255 in its
//    header) before the first change it makes after opening it, and clears
//    the mark when it closes the file cleanly. A keeper that dies leaves the
//    mark; the next open refuses the file (engine error 14) and runs the
//    builder, which repairs it.
//  - Every operation of the layer runs under one process-wide lock, so the
//    exit-list routine (which may run on another thread at SIGTERM) closes
//    the files between two engine operations, never in the middle of one.
//    After the files are closed, the layer's operations fail with -1.
//
// Results are 0, -1 or the engine's ISAM error code as each says. Failures
// are logged with fixed texts and the code.
#ifndef NOTEDB_KEEPER_DATABASE_H_
#define NOTEDB_KEEPER_DATABASE_H_

#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/directories.h"

namespace notedb {

// Option bit of OpenDatabase and OpenKeeperDatabase: never run the builder.
constexpr int kOpenRebuildNotAllowed = 0x4000;

// The parameter file, in the database directory.
constexpr const char* kParameterFileName = olm::kDatabaseParameterFileName;

// Opens the database (OpenKeeperDatabase) and registers CloseDatabaseOnExit
// in the exit list. 0 or the ISAM error code (logged as "Can't open
// database; morvane code: %d\n").
int OpenDatabase(int role, int options);
// Closes every database file and removes the exit-list routine. 0 or the
// ISAM error code of the close.
int CloseDatabase();
// Exit-list routine: closes the files as CloseDatabase does.
void CloseDatabaseOnExit();

// Probes the optional indexes when needed; in role 2 (unless
// kOpenRebuildNotAllowed) runs an advisory rebuild when the item file has
// grown out of proportion; opens every file of "OLM.DEF"; when that fails,
// runs the builder once and opens again. A file that may not be opened for
// writing (its mode or its directory's, a read-only file system) is no
// damage: the database is then opened for reading only, served as it is,
// and every change is refused with the engine's write error (37); each
// open tries for writing first, so the keeper writes again once the files
// can be written. 0 or the ISAM error code (or the builder's failure).
int OpenKeeperDatabase(int role, int options);

// What the builder did for damage at the last OpenKeeperDatabase: nothing
// (the database opened as it was, or was made new), a repair after which
// it opened, a repair that failed (the builder's run or the open after
// it), or a repair cut off: every run of the builder was ended from
// outside before it finished (the database is as the last run left it,
// still marked for the next open's repair).
// kHeldElsewhere: the open was refused and the builder found the files
// open in another keeper (an organizer of another session): nothing was
// checked, nothing is known to be damaged.
enum class OpenRepair { kNone, kRepaired, kFailed, kCutOff, kHeldElsewhere };
OpenRepair LastOpenRepair();
// The signal that ended the last run of a repair cut off; 0 otherwise.
int LastBuilderCutOff();
// What the keeper itself found that sent the last open to the builder
// (the cheap look at open, or the walk through the database before it),
// naming the file; "" when the open failed by itself or there was none.
std::string LastDamageFound();
// The walk found damage: the next open that runs the builder says so.
void NoteDamageFound(const std::string& damage);
// Closes every engine file. 0 or the ISAM error code.
int CloseKeeperDatabase();
// Runs the builder (role 29 for a caller in role 28, else 3) and waits for
// it. Its exit code is the result. A run ended by a signal (killed, or a
// crash) is no answer: the builder runs again, up to three runs in all;
// when the last is ended so too, the result is -1. Sets the
// database-changed flag.
int RebuildISAM(int role);
// Once per process: 1 when "ITEM.OLM" is more than 70 times as long as
// "ICONTROL.OLM" (a rebuild is advised), else 0.
int CheckItemFileRatio();
// When a probe is due: looks for "NTO.OLM", "NSMATCH.OLM", "NNMATCH.OLM"
// and "NDO.OLM". True when both "NTO.OLM" and "NSMATCH.OLM" exist.
bool ProbeOptionalIndexes();
bool HasNtoIndex();
bool HasNsmatchIndex();
bool HasNnmatchIndex();
bool HasNdoIndex();

bool IsDatabaseOpen();
// True while the database is open for reading only (see OpenKeeperDatabase).
bool IsDatabaseReadOnly();
// The role given to the last OpenDatabase (2 until then).
int KeeperRole();

// Set by every successful add, rewrite or delete of a note or item and by
// every rebuild.
int GetDatabaseChanged();
int ClearDatabaseChanged();
void SetDatabaseChanged();

// Deferred commit on: the engine stops flushing after every write (bulk
// writes); off: it flushes again. GetDeferredCommit tells which is in force.
int SetDeferredCommit(bool on);
int GetDeferredCommit(int* on);
// Makes every change to the database files durable. 0 or the platform's
// failure (logged as "Disk buffer flush error: %d\n").
int FlushDiskBuffers();

// The lock every operation of the layer holds while it uses the engine.
// It may be taken again by the thread that holds it.
std::recursive_mutex& DatabaseMutex();
using DatabaseLock = std::lock_guard<std::recursive_mutex>;

// Counters that change whenever a note (item) is added, rewritten or
// deleted, and at every open and close: a search walk that resumes sees
// from them whether the index it stands in may have moved under it.
uint64_t NoteFileGeneration();
uint64_t ItemFileGeneration();
void NoteFileChanged();
void ItemFileChanged();

// For tests: forgets the probe results and the item-file size test so that
// the next open behaves as the first one of a process.
void ResetDatabaseStateForTesting();

}  // namespace notedb

#endif  // NOTEDB_KEEPER_DATABASE_H_
