// The keeper's table of request ids: for every id the keeper serves, the
// handler it runs, whether it needs the database open, whether it needs a
// buffer, and whether the buffer goes back to the service afterwards.
//
// The request loop (request_loop.h) acts on an element by this table only,
// so the table is the one place that says what each id does: a suspended
// database is reopened for the ids that need it, a bare code where a
// buffer is needed is refused ("Request buffer too small"), and the
// handler runs.
//
// An id without an entry is "unknown": logged ("Unknown request ID") and
// its buffer given back. It still reopens a suspended database, as every
// id does that the table does not exempt; the ids that reach the keeper
// but have no handler here (PrintJob, 59, 87, 114) are listed without one
// so that they leave a suspended database closed.
#ifndef NOTEDB_REQUEST_TABLE_H_
#define NOTEDB_REQUEST_TABLE_H_

#include "foundation/request_ids.h"
#include "notedb/keeper_request.h"
#include "notedb/keeper_state.h"

namespace notedb {

using KeeperHandler = void (*)(KeeperRequest& request, RequestFlags* flags);

struct KeeperRequestEntry {
  olm::RequestId id = 0;
  // Null: unknown ("Unknown request ID: %d", the buffer given back).
  KeeperHandler handle = nullptr;
  bool needsDatabase = true;
  // A bare code is refused before the handler runs. Handlers that read
  // records still check that the buffer holds them.
  bool needsBuffer = false;
  // The buffer goes back to the service once the handler has run. When
  // false the handler hands it on as its reply (a handler that fails
  // before that leaves it, and it goes back all the same).
  bool released = true;
  // The request changes what the database holds: one the service sends
  // again after a keeper ended is applied at most once (applied_mark.h).
  bool changes = false;
};

// The entry of `id`; for an id without one an entry with that id, no
// handler, needsDatabase set.
KeeperRequestEntry LookUpKeeperRequest(olm::RequestId id);

// Closes the database (suspends it) unless it is closed, logging `why`.
void SuspendDatabase(const char* why);

}  // namespace notedb

#endif  // NOTEDB_REQUEST_TABLE_H_
