// What the running process is: its process id, thread ids, process type,
// its program file and the program directory.
//
// The process id is the system's own 16-bit id from the runtime directory
// (platform/system/process_id.h), the one that queue names, buffer headers
// and log names carry. Thread ids are small numbers of this process: the
// thread that runs static initialisation (the main thread) is 1, every
// other thread gets the next number on its first call.
//
// Process types follow the original platform: 0 full-screen text mode, 2
// windowed text mode, 3 Presentation Manager (windowed) program, 4
// detached. Here a process is detached when it leads its own session and
// has no terminal (the form in which detached programs and sessions are
// started); windowed programs declare themselves with SetProcessType at
// start-up, before anything asks; everything else is a windowed text-mode
// program.
//
// The program directory is the directory of the running program file,
// without a trailing slash except for the root; it is where the programs
// look for each other.
#ifndef FOUNDATION_PROCESS_INFO_H_
#define FOUNDATION_PROCESS_INFO_H_

#include <cstdint>
#include <string>

namespace olm {

enum ProcessType : int {
  kProcessFullScreen = 0,
  kProcessWindowedText = 2,
  kProcessPm = 3,
  kProcessDetached = 4,
};

// This process's id; 0 when none could be taken from the runtime directory.
uint16_t GetOwnPid();
// The same as a result code: 0, or the platform's error with *id = 0.
int GetOwnPid(uint16_t* id);

// The calling thread's id (1 for the main thread). Result 0.
uint32_t GetOwnTid();
int GetOwnTid(uint32_t* id);

// The process type (see above). Result 0.
int GetProcessType(int* type);
bool IsDetachedProcess();     // type 4
bool IsWindowedVioProcess();  // type 2
bool IsPmProcess();           // type 3

// Declares the process type for the rest of the process's life (windowed
// programs pass kProcessPm before their first connection). A negative type
// returns to the detected one.
void SetProcessType(int type);

// The full path of the running program file; empty when the process
// information is not available.
std::string GetExecutablePath();

// The program directory (see above); empty when unknown.
std::string GetProgramDirectory();

// True when the program directory lies on a network file system (the
// connection then allows longer waits for remote start-up).
bool IsProgramOnRemoteDrive();

// `base` followed by the own process id in decimal, modulo 1000 when the id
// is 1000 or more: "OLM" with id 1234 gives "OLM234", with id 77 "OLM77".
std::string MakePidSuffixedName(const std::string& base);
// The same for a given process id.
std::string MakePidSuffixedName(const std::string& base, unsigned pid);

}  // namespace olm

#endif  // FOUNDATION_PROCESS_INFO_H_
