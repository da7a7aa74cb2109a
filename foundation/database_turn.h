// The database's turn: one builder run at a time, and no keeper opening the
// database while a run is under way, nor a run starting while a keeper has
// it open.
//
// The builder changes the database files one after the other, each opened
// exclusively while it works on it, and marks on disk what it has not
// finished, so that a run stopped at any point leaves files the next run
// mends. Two runs at once undo each other, though: the second finds a file
// that the first holds and fails (error 12), or takes a file the first is
// writing for one an interrupted run left over; and a keeper that opens the
// files between two steps of a run serves a database in the middle of its
// repair, or fails where the run holds a file. A run outlives the keeper
// that started it when that keeper is killed, and the service starts the
// next keeper at once; the installer and a person run the builder too,
// from any session of the user (su, cron, a terminal without a runtime
// directory of its own).
//
// So the turn belongs to the database, not to a session: it is a lock on
// the file kDatabaseTurnFileName in the database directory, which every
// path to that directory (a link, WHERE.OLM) reaches alike. A builder holds
// it alone (kBuild) for its whole run; a keeper holds it shared with any
// other keeper (kOpen) from before it opens the files until it has closed
// them, and lets go of it before it runs the builder itself. Whoever finds
// a build under way waits until it has ended: a run is left to finish,
// never stopped half-way, and its work is not done twice at once. A build
// that finds the files open in a keeper does not wait, since a keeper may
// keep them open for as long as the organizer runs: it is told so
// (keeperHoldsFiles) and touches nothing.
//
// How long: as long as the holder holds it. The kernel frees the lock when
// its holder dies, however it dies, so a wait ends with the run under way:
// a keeper waits no longer for a run it finds than for one it starts
// itself. The file stays (mode 0600, empty); a holder never removes it.
//
// Promises:
//  - A DatabaseTurn holds the turn from its construction to its
//    destruction (or the end of the process), unless a build found it
//    held by a keeper (keeperHoldsFiles), or the lock cannot be had at all
//    (a database directory that may not be written and has no lock file
//    yet): its holder then goes on unguarded, as it would alone, and
//    markerError says why.
//  - `onWait` is called once, when a wait begins, before the turn is held.
#ifndef FOUNDATION_DATABASE_TURN_H_
#define FOUNDATION_DATABASE_TURN_H_

#include <cstdint>
#include <functional>
#include <string>

namespace olm {

// The lock file, in the database directory.
constexpr char kDatabaseTurnFileName[] = "OLM.LCK";
// How often a waiter looks whether the turn is free.
constexpr int64_t kDatabaseTurnPollMs = 100;
// The builder's exit code when a build found the files open in a keeper
// (keeperHoldsFiles) and touched nothing (the system's code of a file in
// use elsewhere). A failing step may end with the same number: whoever
// reads it asks DatabaseOpenInAKeeper before trusting it.
constexpr int kKeeperHoldsFilesExitCode = 32;

// Whether a keeper holds the turn of the database in `directory` now (its
// files are open there), without waiting and without holding anything
// afterwards. A keeper asks it with its own turn let go: a keeper it finds
// is another, of another session.
bool DatabaseOpenInAKeeper(const std::string& directory);

class DatabaseTurn {
 public:
  enum class Kind {
    kBuild,  // alone: a builder run
    kOpen,   // beside other keepers, never beside a build: a keeper's open files
  };

  // Waits while a build holds the turn of the database in `directory`,
  // then holds it as `kind` says. `onWait` (may be empty) tells whoever
  // waits why.
  DatabaseTurn(const std::string& directory, Kind kind, const std::function<void()>& onWait = {});
  ~DatabaseTurn();
  DatabaseTurn(const DatabaseTurn&) = delete;
  DatabaseTurn& operator=(const DatabaseTurn&) = delete;

  // A build only: a keeper has the database open; the turn is not held.
  bool keeperHoldsFiles() const { return keeperHoldsFiles_; }
  // 0, or why the lock could not be had (the holder goes on unguarded).
  int markerError() const { return markerError_; }
  // How long the turn was waited for (0: it was free).
  int64_t waitedMs() const { return waitedMs_; }

 private:
  int fd_ = -1;
  bool keeperHoldsFiles_ = false;
  int markerError_ = 0;
  int64_t waitedMs_ = 0;
};

}  // namespace olm

#endif  // FOUNDATION_DATABASE_TURN_H_
