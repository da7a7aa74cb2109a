// Starting programs: synchronously with their exit code, as child
// processes, detached, or as sessions of their own.
//
// Promises:
//  - Programs start with posix_spawn and an argument vector, never through
//    a shell; the file is found through program_names.h (program directory,
//    then PATH, never the current directory). A command file ("x.cmd") runs
//    as `/bin/sh FILE ARGS...`, each argument separate.
//  - A child gets the caller's environment and standard streams, and no
//    other open file of the caller's. A detached program and a session are
//    a new session (setsid) with standard streams on /dev/null: they hold
//    no terminal and no pipe of the starter open.
//  - Exit codes are read as signed 8-bit values, so a program's exit(-99)
//    reads as -99; death by a signal reads as -1.
//  - Only the started child is ever waited for: nothing here reaps or
//    steals the status of other children of the process. Children that are
//    not waited for synchronously are reaped by a watcher of their own, so
//    none is left behind as a zombie.
//
// Failures to start give the result codes of result_codes.h: 2 when the
// program is not found, 3 when its directory is missing, 5 when it may not
// be run, 191 when it is not a program.
#ifndef PLATFORM_SYSTEM_PROCESS_H_
#define PLATFORM_SYSTEM_PROCESS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sys {

// Exit code reported for a program that ended by a signal.
constexpr int kExitCodeKilled = -1;

// Called once, on a thread of the layer's own, when a watched program has
// ended, with its pid and exit code. It must not block for long.
using ProgramEndHook = std::function<void(int pid, int exitCode)>;

// A started program that was not waited for at once. Copies share one
// program. Destroying the last copy neither waits for nor stops it.
class ChildProcess {
 public:
  ChildProcess() = default;

  bool valid() const { return state_ != nullptr; }
  int pid() const;  // the kernel's process id, 0 when not valid

  // True once the program has ended (its exit code is then known).
  bool HasEnded() const;
  // Waits for the end (timeoutMs < 0: without limit) and gives the exit
  // code; kErrorTimeout when the time ran out, kErrorInvalidHandle when not
  // valid.
  int Wait(int* exitCode, int64_t timeoutMs = -1) const;
  // Sends SIGTERM (Terminate) or SIGKILL (Kill): to the whole session when
  // the program was started as a session or detached, else to the program.
  // Does nothing once the program has ended: a recycled pid is never hit.
  int Terminate() const;
  int Kill() const;

  // Made only by the start functions below.
  struct State;
  explicit ChildProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  int Signal(int signal) const;
  std::shared_ptr<State> state_;
};

// Synchronous start: runs the program and waits for that child only.
// Returns 0 with *exitCode set, or the start failure (*exitCode is then 0).
// When `killedBySignal` is given it tells the signal that ended the program
// (0 when the program exited by itself); *exitCode is then -1.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, int* exitCode,
               int* killedBySignal = nullptr);

// Asynchronous child process: keeps the caller's session and streams.
// `child` may be null.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments, ChildProcess* child);

// Detached program: a new session, standard streams on /dev/null.
int StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments,
                         ChildProcess* child);

// A session of its own, as a detached program, whose end is reported to
// `onEnd` (may be empty) with the exit code.
int StartSessionProgram(const std::string& program, const std::vector<std::string>& arguments, ProgramEndHook onEnd,
                        ChildProcess* child);

// Exit code of a waitpid status, as the programs read it.
int ExitCodeFromWaitStatus(int status);

// True when this process leads its own session and has no controlling
// terminal: how a detached program (or a session started by
// StartDetachedProgram / StartSessionProgram) finds itself.
bool IsSessionLeaderWithoutTerminal();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_PROCESS_H_
