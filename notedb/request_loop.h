// The keeper's request loop: waiting for a request (with a time-out that
// depends on the views and the hold), reopening a suspended database,
// dispatching the request to its handler, and the steps after every
// request: marking and pushing views, flushing, giving the buffer back.
//
// The database is suspended (its files closed, so the builder or a backup
// may use them) when a wait runs out without a hold, when the last view
// goes, and on SystemSave; while it is suspended the keeper waits without
// a time-out, and any request that needs the database reopens it.
#ifndef NOTEDB_REQUEST_LOOP_H_
#define NOTEDB_REQUEST_LOOP_H_

#include "notedb/keeper_options.h"
#include "notedb/keeper_request.h"
#include "notedb/keeper_state.h"

namespace notedb {

// Serves until ShutServer, or until more than 60 reads in a row failed.
// A suspended database that cannot be reopened ends nothing: every
// request tries again, reads find nothing meanwhile and changes are
// refused (the service is told, and tells the person). Result 0.
int RunRequestLoop(const KeeperWaits& waits);

// The seconds to wait for the next request (0: without limit).
int ChooseRequestWait(const KeeperWaits& waits);

// Runs the handler of one request, as its entry in the request table
// (request_table.h) says; the loop has reopened the database if the entry
// needs it.
void DispatchRequest(KeeperRequest& request, RequestFlags* flags);
// The steps after a request: views, flush, buffer.
void FinishRequest(KeeperRequest& request, RequestFlags& flags);

}  // namespace notedb

#endif  // NOTEDB_REQUEST_LOOP_H_
