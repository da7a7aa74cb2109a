// The keeper's side of the context settings: SetContext (19) from the
// service, and forwarding a changed context (after the automatic purge)
// to the service.
//
// The keeper keeps its copy of the ContextRecord in the process's record
// (foundation/context_file.h), reads it from "OLMSERVE.INI" at start-up
// and writes that file whenever the service sends a new context; the
// processes that hold views are then forced to take it (context_forcing.h).
// A context whose version word no reader accepts (outside 87..299) is
// refused and logged: the settings on disk stay as they were.
#ifndef NOTEDB_CONTEXT_HANDLERS_H_
#define NOTEDB_CONTEXT_HANDLERS_H_

#include "foundation/context_record.h"
#include "notedb/keeper_request.h"
#include "notedb/keeper_state.h"

namespace notedb {

// SetContext: takes the payload's context, writes "OLMSERVE.INI", forces
// it on the views' processes, and asks for every view to be pushed when a
// setting that views depend on changed.
int HandleSetContextRequest(const KeeperRequest& request, RequestFlags* flags);
// Replaces the keeper's context, writes the file and forces the context.
// 0 or the write's failure.
int HandleSetContext(const olm::ContextRecord& context);
// Sends the context to the service as SetContext (19). 0 or the failure
// (logged).
int ForwardContextToService(const olm::ContextRecord& context);

// Whether two contexts differ in a setting that views depend on (date and
// time formats, flags, workday, the reminder hold and display flags).
bool ViewSettingsDiffer(const olm::ContextRecord& a, const olm::ContextRecord& b);

}  // namespace notedb

#endif  // NOTEDB_CONTEXT_HANDLERS_H_
