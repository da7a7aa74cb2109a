// The service's catalogue of request ids: for every id that reaches the
// service's queue, its name in the logs, where the service sends it after
// acting on it, and what happens to its buffer.
//
// The request loop (request_loop.h) acts on an element by this table: the
// routing (forward to the keeper, the reporter or the printing program,
// hand on to the returnee, keep) is read from here, so the table is the one
// place that says where each id goes. What the service does before the
// routing (numbering a note, listing it, answering with a buffer) lives
// with the handlers the loop calls.
//
// An id without an entry, and the ids the service has no case for (12, 22,
// 26, 37, 38, 59, 67, 68, 69, 102, 104, 108), are "unknown": logged and
// their buffer released.
#ifndef SERVICE_REQUEST_CATALOGUE_H_
#define SERVICE_REQUEST_CATALOGUE_H_

#include "foundation/request_ids.h"
#include "foundation/roles.h"

namespace olm {

// Where an element goes once the service has acted on it.
enum class RequestRoute : unsigned char {
  kUnknown,             // "Unknown request ID: %d", buffer released
  kHere,                // acted on here; buffer released unless kept below
  kToKeeper,            // forwarded with the same id (and buffer) to role 2
  kToReporter,          // to role 4
  kToPrinter,           // to role 10 (after a bare 108 until it announced itself)
  kToReturneeResponse,  // given to the returnee, written to its response queue
  kToReturneeRequest,   // given to the returnee, written to its request queue
  kShutdown,            // the shutdown sequence; the loop ends
};

struct RequestEntry {
  RequestId id = 0;
  const char* name = "";  // as the logs and the design name it; "" when none
  RequestRoute route = RequestRoute::kUnknown;
  // Copy senderPid and senderRole into returneePid and returneeRole before
  // forwarding, so that the answer finds the asker.
  bool sets_returnee = false;
  // The request's buffer goes back to the pool once the service has acted
  // on it. A forwarded buffer is given on instead (and released only when
  // the forward fails); the shutdown ids and 112 keep theirs.
  bool released = true;
};

// The entry of `id`; for an unknown id an entry with that id, no name and
// route kUnknown.
RequestEntry LookUpRequest(RequestId id);

// The role a forwarding route addresses (2, 4 or 10); 0 for other routes.
Role RouteTargetRole(RequestRoute route);

}  // namespace olm

#endif  // SERVICE_REQUEST_CATALOGUE_H_
