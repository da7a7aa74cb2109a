// The client's copy of the context record and the routines around it:
// fetching it from the service at start-up, storing it back, applying its
// settings to the client's windows and services, the check for a change of
// date, and the service-level test of the commands that need a newer
// service.
//
// The copy is the process's context record (foundation/context_file.h); the
// background thread replaces it when the service pushes a new one, so every
// reader takes a copy under the process's critical section (ClientContext).
// Settings are applied only on the window thread: a call from another
// thread posts UM_CONTEXTAPPLIED to the client window, which applies them.
#ifndef CLIENT_APP_CLIENT_CONTEXT_H_
#define CLIENT_APP_CLIENT_CONTEXT_H_

#include <cstdint>

#include "client/toolkit/main_window.h"
#include "client/toolkit/context_copy.h"
#include "foundation/context_record.h"
#include "platform/gui/pm.h"

namespace olm {

// The process's anchor block, initialising the window system once.
HAB GetAnchorBlock();

// The client window and its frame: client/toolkit/main_window.h.

// GetContext (18) into the copy, the buffer given back. 0 or the failure,
// logged "Context Request error: %d" / "Context release error: %d".
int RequestContextRecord();
// The copy sent to the service with SetContext (19). 0 or the failure,
// logged "No buffer to send context: %d" / "Context forward error: %d".
int StoreContextRecord();

// Applies the context's settings for roles 4 and 5 (nothing for others).
void ApplyContextSettings(int role);

// The change-of-date check: moves the calendar and the schedule in view to
// the new day. Called at start-up and after each request handled.
void CheckDateRollover(int role);
// Forgets the last tick (for tests).
void ResetDateRolloverForTesting();

// True when the service level (offset 2, signed) is at least `level`;
// otherwise, with `ask`, shows -509 and answers false.
bool RequireServiceLevel(HWND window, int level, bool ask);

bool HasOnlineBook();
int ShowHelpFile();

}  // namespace olm

#endif  // CLIENT_APP_CLIENT_CONTEXT_H_
