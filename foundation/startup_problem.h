// Why the organizer cannot start here, in one line for the person who
// starts it.
//
// A service that cannot start says why in its log only; whoever started
// it (startolm, the client) would wait out the whole start-up and say
// "will not start!". The checks here look, before a start and after a
// failed one, at what the service needs of the machine, and name the
// first thing that is wrong:
//  - the runtime directory (the check every queue's creation makes);
//  - the database directory as the service finds it ("ZORVELDB", else the
//    program directory, then "WHERE.OLM"): missing, a dangling link, not a
//    directory, or not writable or on a full file system while it holds no
//    database yet (a database that is there is served: read-only, or
//    storing what fits and saying what does not); a "WHERE.OLM" or
//    "OLMSERVE.INI" there that is no regular file (a named pipe, a device,
//    ...), which the programs would refuse as missing;
//  - the service's queue name: a file that is not the queue's, or a lock
//    held by a process that serves no queue, blocks its creation.
//
// Promises:
//  - "" when none of these is wrong; otherwise one sentence without a
//    final stop, naming the path or process concerned.
//  - Leaves the current directory as it found it.
#ifndef FOUNDATION_STARTUP_PROBLEM_H_
#define FOUNDATION_STARTUP_PROBLEM_H_

#include <string>

#include "foundation/roles.h"

namespace olm {

std::string FindStartupProblem(Role serviceRole = kRoleService);

// True when the service's queue exists (a service runs, or something holds
// its name).
bool ServiceQueuePresent(Role serviceRole = kRoleService);

}  // namespace olm

#endif  // FOUNDATION_STARTUP_PROBLEM_H_
