// The keeper's process state between requests, and the flags a request's
// handler sets for the steps that follow every request.
//
// The keeper runs one thread; everything here is plain process data that
// only that thread touches. A handler never pushes views, flushes or gives
// its buffer back itself: it says what is wanted in RequestFlags, and the
// request loop (request_loop.h) does it after the handler has returned, in
// a fixed order (mark views, push marked views, flush, return the buffer).
#ifndef NOTEDB_KEEPER_STATE_H_
#define NOTEDB_KEEPER_STATE_H_

#include <cstdint>
#include <optional>

#include "foundation/note_record.h"
#include "foundation/roles.h"

namespace notedb {

struct KeeperState {
  olm::Role role = olm::kRoleKeeper;  // 2, or 28 in the network role
  bool running = true;                // cleared by ShutServer
  bool databaseOpen = false;          // false: the database is suspended
  bool hold = false;                  // view pushes are held (HoldStarted)
  int readFailures = 0;               // consecutive failed queue reads
  bool flushPending = false;          // changed since the last flush
  uint32_t lastFlush = 0;             // time of the last flush
  // The engine's error of a note or item write that failed during the
  // request being handled (0: none); the loop tells the service.
  int storeError = 0;
  // Why a change was refused before anything was written (nullptr: it
  // was not), in a person's words; the loop tells the service.
  const char* storeRefusal = nullptr;
  // The first note whose write failed or was refused during that request
  // (none for an item), so that the person is told which note was not
  // stored.
  std::optional<olm::NoteRecord> noteNotStored;
};

KeeperState& Keeper();

// What the steps after a request are to do.
struct RequestFlags {
  bool returnBuffer = false;  // give the request's buffer back to the service
  bool notify = false;        // push the marked views
  bool fullRefresh = false;   // mark every view (with notify and no note)
  bool skipMark = false;      // the handler has marked the views itself
  // The note whose views are to be marked (as the handler left it).
  std::optional<olm::NoteRecord> noteToMark;
};

// Sets notify unless view pushes are held.
inline void NotifyUnlessHold(RequestFlags* flags) {
  if (!Keeper().hold) flags->notify = true;
}

// A changing request: the database is flushed after it.
inline void FlushAfterRequest() { Keeper().flushPending = true; }

}  // namespace notedb

#endif  // NOTEDB_KEEPER_STATE_H_
