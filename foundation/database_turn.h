// The database's turn: one builder run at a time, and no keeper opening the
// database while a run is under way.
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
// next keeper at once; the installer and a person run the builder too.
//
// So whoever is about to open the database files takes the turn, the
// marker "\SEM32\OLMDB\TURN": a builder for its whole run, a keeper for
// each open of its files (once they are open, no one else can open them;
// the keeper lets go of the turn before it runs the builder). Whoever
// finds the turn held waits until it is free. A run under way is thus left
// to finish, never stopped half-way, and its work is not done twice at
// once.
//
// How long: as long as the holder holds it, a keeper's open or a builder's
// run. The kernel frees the marker when its holder dies, however it dies,
// so the wait ends with the run under way: a keeper waits no longer for a
// run it finds than for one it starts itself.
//
// Promises:
//  - A DatabaseTurn holds the marker from its construction to its
//    destruction (or the end of the process), unless the marker cannot be
//    had at all (no usable runtime directory): its holder then goes on
//    unguarded, as it would alone, and markerError says why.
//  - `onWait` is called once, when a wait begins, before the turn is held.
#ifndef FOUNDATION_DATABASE_TURN_H_
#define FOUNDATION_DATABASE_TURN_H_

#include <cstdint>
#include <functional>

#include "platform/system/mutex_marker.h"

namespace olm {

constexpr char kDatabaseTurnMarkerName[] = "\\SEM32\\OLMDB\\TURN";
// How often a waiter looks whether the turn is free.
constexpr int64_t kDatabaseTurnPollMs = 100;

class DatabaseTurn {
 public:
  // Waits while the turn is held elsewhere, then holds it. `onWait` (may be
  // empty) tells whoever waits why.
  explicit DatabaseTurn(const std::function<void()>& onWait = {});
  ~DatabaseTurn();
  DatabaseTurn(const DatabaseTurn&) = delete;
  DatabaseTurn& operator=(const DatabaseTurn&) = delete;

  // 0, or why the marker could not be had (the holder goes on unguarded).
  int markerError() const { return markerError_; }
  // How long the turn was waited for (0: it was free).
  int64_t waitedMs() const { return waitedMs_; }

 private:
  sys::MarkerHandle marker_ = sys::kNoMarker;
  int markerError_ = 0;
  int64_t waitedMs_ = 0;
};

}  // namespace olm

#endif  // FOUNDATION_DATABASE_TURN_H_
