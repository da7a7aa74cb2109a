// Forcing the context on the processes that hold views: each process's
// main view (view number 0) is sent a ForceContext (20) through the
// service, which answers that process with the live context settings.
// Done on ForceContext from the service and after every SetContext.
#ifndef NOTEDB_CONTEXT_FORCING_H_
#define NOTEDB_CONTEXT_FORCING_H_

#include "notedb/monitor_table.h"

namespace notedb {

// 0 (failures are logged and the next process is tried).
int HandleForceContext();
// One process: a one-note buffer whose header names the viewer (the
// payload is left as it comes). 0 or the failure (logged).
int SendForceContext(const MonitorEntry& entry);

}  // namespace notedb

#endif  // NOTEDB_CONTEXT_FORCING_H_
