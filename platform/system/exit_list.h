// The process's exit list: routines that run when the process ends, in
// the reverse order of their registration.
//
// Promises:
//  - The routines run once: at normal exit (return from main or exit()),
//    or when SIGTERM, SIGINT or SIGHUP arrives. A signal handler only
//    writes the signal's number to a pipe; a watcher thread runs the
//    routines and then ends the process by the same signal, so the parent
//    still sees death by that signal, also when another thread (or a
//    routine) calls exit() meanwhile. A second such signal while the
//    routines run ends the process at once.
//  - SIGKILL (and any other fatal signal) skips them; the kernel frees
//    what they would have closed (locks, queues, buffers).
//  - Registering a routine again does not add it twice.
//  - The signal handlers are installed with the first registration; a
//    process that registers nothing keeps the default actions, and so does
//    a child made by fork without exec (its list does not run).
#ifndef PLATFORM_SYSTEM_EXIT_LIST_H_
#define PLATFORM_SYSTEM_EXIT_LIST_H_

namespace sys {

using ExitRoutine = void (*)();

// 0, or kErrorNotEnoughMemory when the watcher could not be set up.
int AddExitRoutine(ExitRoutine routine);
// 0, or kErrorInvalidParameter when the routine is not in the list.
int RemoveExitRoutine(ExitRoutine routine);

// Runs the routines now (newest first) unless they have run already; the
// list is then spent. For programs that end by another way than exit().
void RunExitRoutines();

// From now on Ctrl+C (SIGINT) and the terminal's break key (SIGQUIT) are
// ignored, also after routines are registered later; SIGTERM and SIGHUP still
// run the list. For a program that must not be left half done by a key.
// Programs it starts get the default actions back (StartProgram resets them).
void IgnoreInterruptSignals();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_EXIT_LIST_H_
