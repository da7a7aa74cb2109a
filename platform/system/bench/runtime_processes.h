// The processes of a benchmark's organizer, and their end.
//
// Every program of the organizer holds a process id of the runtime
// directory (process_id.h) for as long as it runs, so the processes a
// benchmark started, directly or through others (the service starts the
// keeper and the reporter), are exactly the holders of the ids of the
// benchmark's own runtime directory. A benchmark ends them all before it
// ends, whatever a program does with a shutdown request.
#ifndef PLATFORM_SYSTEM_BENCH_RUNTIME_PROCESSES_H_
#define PLATFORM_SYSTEM_BENCH_RUNTIME_PROCESSES_H_

#include <string>
#include <vector>

namespace sys {

struct RuntimeProcess {
  int pid = 0;
  std::string name;  // "olmserve", "olmkeep", "zorvel -r" (the reporter), ...
};

// The live processes holding an id of the runtime directory of the
// environment, this one left out, named by their command lines, by pid.
std::vector<RuntimeProcess> ProcessesOfRuntimeDirectory();

// Ends them: SIGTERM first, SIGKILL to those still there after a second,
// until none is left (at most about five seconds). True when none is left.
bool EndProcessesOfRuntimeDirectory();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_BENCH_RUNTIME_PROCESSES_H_
