// The organizer as the benchmarks of the client program run it: installed
// from the build into a temporary root of their own (program, database,
// runtime, profile and log directories, and the view record the client
// writes at each refill of its summary pane), filled with notes through
// the real service and keeper, its processes found through the runtime
// directory and their memory read from /proc.
//
// Promises: every directory lies under one root that Remove() deletes;
// the environment this process sets is inherited by every program it
// starts, so the whole organizer of one benchmark shares one runtime
// directory and touches nothing of the user's. Stop() ends every process
// of that runtime directory but this one: first the stop tool, then a
// kill of those still holding a process id after its wait.
#ifndef CLIENT_APP_BENCH_BENCH_ORGANIZER_H_
#define CLIENT_APP_BENCH_BENCH_ORGANIZER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace olm::bench {

struct BenchOrganizer {
  std::string root, runtime, programs, db, config, logs, viewRecord;
};

// Makes the directories under /tmp/olm-<name>-<pid>, copies the programs
// of the build (the directory of this benchmark) into the program
// directory under their own names, and sets ZORVEL_RUNTIME, ZORVELDB,
// ZORVEL_LOGDIR, XDG_CONFIG_HOME, ZORVEL_VIEW_RECORD and, unless set,
// QT_QPA_PLATFORM=offscreen. With `keepLogs` (the environment variable
// BENCH_KEEP) the log directory exists, so every program logs, and
// Remove() keeps the root.
BenchOrganizer MakeBenchOrganizer(const std::string& name, const std::vector<std::string>& programs);
void RemoveBenchOrganizer(const BenchOrganizer& organizer);

// Stores `count` appointments through the service, spread evenly from
// `from` to `to` (records' seconds), each with a "who" of its own and
// `what`, never posted (`from` lies ahead: the service posts a note whose
// time has come to the reporter at once); this process connects as a client (which starts
// the back end) and disconnects after the keeper has stored the last one.
// With `viewsAskNothing` the context's setting that views open without
// their View dialog is set first, as a person sets it in the setup (a
// client started with "-w" or "-m" then shows its view at once). The
// stores the service refused; -1 when no connection could be opened.
int StoreNotes(int count, uint32_t from, uint32_t to, const std::string& what, bool viewsAskNothing);

// Runs the stop tool with "-w", then kills whatever still holds a process
// id of the runtime directory (this process left out).
void StopOrganizer(const BenchOrganizer& organizer);

struct OrganizerProcess {
  int pid = 0;
  std::string name;  // "olmserve", "olmkeep", "zorvel -r" (the reporter), "zorvel" ...
};
// The live processes holding a process id of the runtime directory, this
// one left out, named by their command lines.
std::vector<OrganizerProcess> OrganizerProcesses();

// Memory of a process in kB from /proc: resident now (VmRSS), its peak
// (VmHWM) and the proportional share (Pss, shared pages divided among the
// processes that map them). Zero each when the process is gone.
struct ProcessMemory {
  long rssKb = 0, peakKb = 0, pssKb = 0;
};
ProcessMemory ReadProcessMemory(int pid);

// The lines of the view record: one per refill of the client's pane.
struct ShownView {
  int kind = 0, unit = 0, count = 0;
  uint32_t start = 0, end = 0;
};
std::vector<ShownView> ReadShownViews(const std::string& viewRecord);

// Milliseconds on the steady clock, for intervals.
double NowMs();

// The median and the largest of `values` (sorted in place); 0 when empty.
double Median(std::vector<double>* values);
double Largest(const std::vector<double>& values);

}  // namespace olm::bench

#endif  // CLIENT_APP_BENCH_BENCH_ORGANIZER_H_
