#include "notedb/keeper_database.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/database_turn.h"
#include "foundation/database_open_report.h"
#include "foundation/diagnostic_log.h"
#include "foundation/file_checks.h"
#include "foundation/roles.h"
#include "foundation/spawn_by_role.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/isam/write_policy.h"
#include "notedb/note_span.h"
#include "notedb/open_check.h"
#include "notedb/update_marking_policy.h"
#include "platform/system/exit_list.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace notedb {
namespace {

// Process-wide state of the layer (the keeper has one thread; the lock
// guards against the exit-list routine only).
struct LayerState {
  bool open = false;
  bool readOnly = false;  // open for reading only: the files cannot be written
  // What the builder did for damage at the last OpenKeeperDatabase, and
  // what sent it there.
  OpenRepair lastRepair = OpenRepair::kNone;
  std::string damageFound;  // by the walk, for the next open
  std::string lastDamageFound;
  // The signal that ended the last run of the builder, when every run of
  // the last rebuild was ended so (0: it ended by itself).
  int builderCutOff = 0;
  int role = olm::kRoleKeeper;
  int databaseChanged = 0;
  bool probeNeeded = true;
  bool ratioCheckPending = true;
  bool hasNto = false;
  bool hasNsmatch = false;
  bool hasNnmatch = false;
  bool hasNdo = false;
  uint64_t noteGeneration = 0;
  uint64_t itemGeneration = 0;
  // The database's turn, held shared while the files are open.
  std::unique_ptr<olm::DatabaseTurn> turn;
};

LayerState g_state;

// Runs of the builder for one rebuild, when each is ended from outside.
constexpr int kMostBuilderRuns = 3;

// Item file longer than this many times its control index: rebuild advised.
constexpr uint64_t kItemFileRatioLimit = 70;

bool OptionalIndexExists(const char* name) {
  sys::FileHandle handle = sys::kNoFile;
  if (sys::OpenFile(name, sys::kOpenRead, &handle) != 0) return false;
  sys::CloseFile(handle);
  return true;
}

// Closes the engine's files; 0 or the ISAM error.
int CloseEngineFiles() {
  if (!isam::IsEngineInitialised()) return 0;
  const int rc = isam::CloseAllIsamFiles();
  const bool wasOpen = g_state.open;
  const bool wasReadOnly = g_state.readOnly;
  g_state.open = false;
  g_state.readOnly = false;
  NoteFileChanged();
  ItemFileChanged();
  // Only a clean close leaves the note file in the state the span speaks
  // for. Read-only, nothing changed: the span file (if any) still holds.
  if (wasOpen && rc == 0 && !wasReadOnly) SaveNoteSpan();
  g_state.turn.reset();
  return rc;
}

void LogIndexDamage(const std::string& dataFile, int index) {
  olm::LogPair("Index leads to no record; the builder checks at the next open:",
               dataFile + " (index " + std::to_string(index) + ")");
}

// The engine ends the process at damage it meets in the middle of an
// operation. Every open data file is marked first, so that the next
// keeper's open has the builder mend the database rather than meet the
// damage again and end the same way.
void MarkFilesAtFatalStop(int number) {
  olm::LogMessage("Engine stopped at damage (%d); the builder checks at the next open.\n", number);
  for (int file = 0; file < isam::FileSlotCount(); ++file) {
    const isam::FileControlBlock* slot = isam::FileSlot(file);
    if (slot == nullptr || slot->state != isam::FileState::kOpen || slot->header.FileType == isam::kIndexFile) continue;
    isam::MarkFileDamaged(isam::FileSlot(file));
  }
}

// Opens the database files in the database's turn (foundation/
// database_turn.h): a builder run under way (the one a killed keeper
// started, the installer's, one run by hand from any session) is left to
// finish first, so the files are never opened between two of its steps.
// The turn is held, shared with other keepers, for as long as the files
// stay open, so that no run starts on files a keeper serves; it is let go
// when they are closed, and at once when the open fails, before any
// builder of this keeper runs.
int OpenFilesInTurn(isam::FileAccess access) {
  auto turn = std::make_unique<olm::DatabaseTurn>(
      ".", olm::DatabaseTurn::Kind::kOpen, [] { olm::LogMessage("A build is running; waiting for it to end...\n"); });
  if (turn->waitedMs() > 0) {
    olm::LogMessage("Build ended; waited ms: %d\n",
                    static_cast<int32_t>(std::min<int64_t>(turn->waitedMs(), INT32_MAX)));
  }
  if (turn->markerError() != 0) olm::LogMessage("Can't mark the database as open: %d\n", turn->markerError());
  const int rc = isam::OpenIsamDatabase(kParameterFileName, access);
  if (rc != 0) return rc;
  // A parameter file that opens but gives the notes or items other records
  // or indexes fails the open, as one the engine refuses does: the builder
  // keeps it aside and makes it anew.
  if (const std::string unfit = FindUnservableLayout(); !unfit.empty()) {
    olm::LogPair("Database definition the keeper cannot serve:", unfit);
    isam::CloseAllIsamFiles();
    return isam::kWrongFileKind;
  }
  g_state.turn = std::move(turn);
  return 0;
}

}  // namespace

std::recursive_mutex& DatabaseMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

int OpenDatabase(int role, int options) {
  DatabaseLock lock(DatabaseMutex());
  g_state.role = role;
  const int rc = OpenKeeperDatabase(role, options);
  if (rc != 0) {
    olm::LogMessage("Can't open database; morvane code: %d\n", rc);
    return rc;
  }
  return sys::AddExitRoutine(CloseDatabaseOnExit);
}

int CloseDatabase() {
  DatabaseLock lock(DatabaseMutex());
  const int rc = CloseKeeperDatabase();
  if (rc != 0) olm::LogMessage("Can't close database: morvane code: %d\n", rc);
  sys::RemoveExitRoutine(CloseDatabaseOnExit);
  return rc;
}

void CloseDatabaseOnExit() {
  DatabaseLock lock(DatabaseMutex());
  const int rc = CloseKeeperDatabase();
  if (rc != 0) olm::LogMessage("Can't close database: morvane code: %d\n", rc);
}

int OpenKeeperDatabase(int role, int options) {
  DatabaseLock lock(DatabaseMutex());
  if (g_state.open) return 0;
  g_state.lastRepair = OpenRepair::kNone;
  g_state.lastDamageFound = g_state.damageFound;
  g_state.damageFound.clear();
  if (g_state.probeNeeded) ProbeOptionalIndexes();
  // The builder runs at most once per open: after an advisory run, a
  // database that still does not open is not handed to it again.
  bool builderRan = false;
  if (role == olm::kRoleKeeper && (options & kOpenRebuildNotAllowed) == 0 && CheckItemFileRatio() != 0) {
    olm::LogMessage("Doing advisory rebuild...\n");
    const int rc = RebuildISAM(role);
    builderRan = true;
    if (rc != 0) {
      olm::LogMessage("Rebuild failed: %d\n", rc);
    } else {
      g_state.probeNeeded = true;
      ProbeOptionalIndexes();
    }
  }
  // Files changed by this keeper carry the update mark until they are
  // closed cleanly.
  isam::SetWritePolicy(KeeperUpdateMarkingPolicy());
  isam::SetDamageHook(LogIndexDamage);
  isam::SetFatalStopHook(MarkFilesAtFatalStop);
  int rc = OpenFilesInTurn(isam::FileAccess::kReadWrite);
  bool readOnly = false;
  if (rc == isam::kCannotOpenFile && isam::LastOpenFailure() == sys::kErrorAccessDenied) {
    // The files or their directory may not be written (their modes, a
    // read-only file system): the notes are served all the same, and every
    // change is refused. The builder could not write them either.
    olm::LogMessage("ISAM Error Opening File: %d\n", rc);
    rc = OpenFilesInTurn(isam::FileAccess::kReadOnly);
    readOnly = rc == 0;
    if (readOnly) olm::LogMessage("Database cannot be written: opened for reading only.\n");
  }
  // Damage the headers and marks do not show sends the database to the
  // builder as a failed open does (once per open; a database the builder
  // has just made is served whatever is found).
  std::string damage;
  if (rc == 0 && !builderRan && (options & kOpenRebuildNotAllowed) == 0) damage = FindOpenDamage();
  if (rc == 0 && damage.empty()) {
    g_state.open = true;
    g_state.readOnly = readOnly;
    NoteFileChanged();
    ItemFileChanged();
    LoadNoteSpan();
    return 0;
  }
  if (rc == 0) {
    olm::LogPair("Damaged database:", damage);
    g_state.lastDamageFound = damage;
    isam::CloseAllIsamFiles();
    g_state.turn.reset();
    rc = isam::kFileCorrupt;
  } else {
    olm::LogMessage("ISAM Error Opening File: %d\n", rc);
  }
  if (options & kOpenRebuildNotAllowed) {
    olm::LogMessage("Rebuild not allowed.\n");
    return rc;
  }
  if (builderRan) {
    olm::LogMessage("ISAM Error Reopening File: %d\n", rc);
    return rc;
  }
  // A database without its parameter file is made by the builder, not
  // repaired.
  const bool existed = sys::PathExists(kParameterFileName);
  const int rebuilt = RebuildISAM(role);
  g_state.lastRepair = existed ? OpenRepair::kFailed : OpenRepair::kNone;
  if (rebuilt != 0 && g_state.builderCutOff != 0) g_state.lastRepair = OpenRepair::kCutOff;
  if (rebuilt == olm::kKeeperHoldsFilesExitCode && olm::DatabaseOpenInAKeeper(".")) {
    olm::LogMessage("Database is open in another keeper.\n");
    g_state.lastRepair = OpenRepair::kHeldElsewhere;
  }
  if (rebuilt != 0) {
    olm::LogMessage("Rebuild failed: %d\n", rebuilt);
    return rebuilt;
  }
  g_state.probeNeeded = true;
  ProbeOptionalIndexes();
  rc = OpenFilesInTurn(isam::FileAccess::kReadWrite);
  if (rc != 0) {
    // One builder run per open: a database it could not mend stays shut.
    olm::LogMessage("ISAM Error Reopening File: %d\n", rc);
    return rc;
  }
  g_state.open = true;
  if (existed) g_state.lastRepair = OpenRepair::kRepaired;
  NoteFileChanged();
  ItemFileChanged();
  LoadNoteSpan();
  return 0;
}

OpenRepair LastOpenRepair() {
  DatabaseLock lock(DatabaseMutex());
  return g_state.lastRepair;
}

int LastBuilderCutOff() {
  DatabaseLock lock(DatabaseMutex());
  return g_state.lastRepair == OpenRepair::kCutOff ? g_state.builderCutOff : 0;
}

std::string LastDamageFound() {
  DatabaseLock lock(DatabaseMutex());
  return g_state.lastRepair != OpenRepair::kNone ? g_state.lastDamageFound : std::string();
}

void NoteDamageFound(const std::string& damage) {
  DatabaseLock lock(DatabaseMutex());
  g_state.damageFound = damage;
}

int CloseKeeperDatabase() {
  DatabaseLock lock(DatabaseMutex());
  const int rc = CloseEngineFiles();
  if (rc != 0) {
    olm::LogMessage("ISAM Error Closing Files: %d\n", rc);
    return rc;
  }
  return 0;
}

int RebuildISAM(int role) {
  DatabaseLock lock(DatabaseMutex());
  olm::LogMessage("Call to RebuildISAM... spawning OLMBUILD.\n");
  const olm::Role builder = role == olm::kRoleNetKeeper ? olm::kRoleNetBuilder : olm::kRoleBuilder;
  // A builder that was ended from outside (a kill, a crash) did not answer:
  // it is one failed attempt, and the database still carries the marks
  // that sent it here, so it runs again, a few times at most. Its own
  // failure, whatever its code, is the answer.
  int rc = 0;
  int signal = 0;
  for (int run = 1; run <= kMostBuilderRuns; ++run) {
    // What the builder says of this run only (startup_open_report.h).
    olm::ForgetBuilderSummary(builder);
    rc = olm::SpawnRoleNotingSignal(builder, &signal);
    if (signal == 0) break;
    olm::LogMessage("The builder was ended by signal %d before it finished.\n", signal);
    if (run < kMostBuilderRuns) olm::LogMessage("Running the builder again...\n");
  }
  g_state.builderCutOff = signal;
  if (rc != 0) olm::LogMessage("Can't run rebuild program: %d\n", rc);
  g_state.databaseChanged = 1;
  olm::LogMessage("Returning from RebuildISAM.\n");
  return rc;
}

int CheckItemFileRatio() {
  DatabaseLock lock(DatabaseMutex());
  if (!g_state.ratioCheckPending) return 0;
  g_state.ratioCheckPending = false;
  const uint64_t items = olm::GetFileLength("ITEM.OLM");
  const uint64_t index = olm::GetFileLength("ICONTROL.OLM");
  if (items > kItemFileRatioLimit * index) {
    olm::LogMessage("Item file size ratio indicates rebuild advised.\n");
    return 1;
  }
  return 0;
}

bool ProbeOptionalIndexes() {
  DatabaseLock lock(DatabaseMutex());
  if (g_state.probeNeeded) {
    g_state.probeNeeded = false;
    g_state.hasNto = OptionalIndexExists("NTO.OLM");
    g_state.hasNsmatch = OptionalIndexExists("NSMATCH.OLM");
    g_state.hasNnmatch = OptionalIndexExists("NNMATCH.OLM");
    g_state.hasNdo = OptionalIndexExists("NDO.OLM");
  }
  return g_state.hasNto && g_state.hasNsmatch;
}

bool HasNtoIndex() {
  ProbeOptionalIndexes();
  return g_state.hasNto;
}

bool HasNsmatchIndex() {
  ProbeOptionalIndexes();
  return g_state.hasNsmatch;
}

bool HasNnmatchIndex() {
  ProbeOptionalIndexes();
  return g_state.hasNnmatch;
}

bool HasNdoIndex() {
  ProbeOptionalIndexes();
  return g_state.hasNdo;
}

bool IsDatabaseOpen() {
  DatabaseLock lock(DatabaseMutex());
  return g_state.open;
}

bool IsDatabaseReadOnly() {
  DatabaseLock lock(DatabaseMutex());
  return g_state.open && g_state.readOnly;
}

int KeeperRole() { return g_state.role; }

int GetDatabaseChanged() { return g_state.databaseChanged; }

int ClearDatabaseChanged() {
  g_state.databaseChanged = 0;
  return 0;
}

void SetDatabaseChanged() { g_state.databaseChanged = 1; }

int SetDeferredCommit(bool on) {
  DatabaseLock lock(DatabaseMutex());
  return isam::SetCommitMode(on ? 0 : 1);
}

int GetDeferredCommit(int* on) {
  *on = isam::GetCommitMode() == 0 ? 1 : 0;
  return 0;
}

int FlushDiskBuffers() {
  DatabaseLock lock(DatabaseMutex());
  const int rc = isam::FlushIsamFiles();
  if (rc != 0) olm::LogMessage("Disk buffer flush error: %d\n", rc);
  return rc;
}

uint64_t NoteFileGeneration() { return g_state.noteGeneration; }
uint64_t ItemFileGeneration() { return g_state.itemGeneration; }
void NoteFileChanged() { ++g_state.noteGeneration; }
void ItemFileChanged() { ++g_state.itemGeneration; }

void ResetDatabaseStateForTesting() {
  DatabaseLock lock(DatabaseMutex());
  g_state.probeNeeded = true;
  g_state.ratioCheckPending = true;
  g_state.hasNto = g_state.hasNsmatch = g_state.hasNnmatch = g_state.hasNdo = false;
  g_state.databaseChanged = 0;
}

}  // namespace notedb
