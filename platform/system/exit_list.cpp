#include "platform/system/exit_list.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/system/result_codes.h"

namespace sys {
namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Routines in registration order. `g_listMutex` guards the list and the
// `ran` and `running` flags; it is recursive so that a routine which calls
// exit() (and thereby the atexit hook) on the running thread does not
// deadlock: it goes on with the routines still in the list.
struct ExitList {
  std::recursive_mutex mutex;
  std::vector<ExitRoutine> routines;
  bool ran = false;
  bool running = false;  // the routines are being run (on the thread that holds `mutex`)
  bool installed = false;
  bool interruptsIgnored = false;  // SIGINT keeps SIG_IGN when the handlers go in
};

// Never destroyed: the atexit hook and the watcher may use it while static
// objects are being torn down.
ExitList& List() {
  static ExitList* list = new ExitList;
  return *list;
}

// The self-pipe of the signal handlers; written only by them.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_running = 0;  // routines are running on a signal's behalf
// The terminating signal that arrived first (0: none). Once set, the
// process ends by that signal, whichever thread gets to end it.
volatile sig_atomic_t g_endingSignal = 0;

void OnExitSignal(int sig) {
  if (g_running) {
    // The routines hang or take too long for the user: end now.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  if (g_endingSignal == 0) g_endingSignal = sig;
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  ssize_t ignored = write(g_signalPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// Ends the process the way `sig` would have ended it, without running the
// routines again (they are spent) and without static destructors racing
// the other threads.
[[noreturn]] void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // only when the signal could not end us
}

// exit() on any thread. When a terminating signal came first, its end
// wins: a thread that exits meanwhile (a server whose queue a routine has
// just closed returns from main) must not turn a terminated process into
// one that ended with its own exit code.
void RunAtNormalExit() {
  RunExitRoutines();
  if (const int sig = g_endingSignal; sig != 0) EndBySignal(sig);
}

void WatcherMain() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = read(g_signalPipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    g_running = 1;
    RunExitRoutines();
    EndBySignal(g_endingSignal != 0 ? g_endingSignal : byte);
  }
}

// A child made by fork without exec has no watcher thread: it gets the
// default actions back, so that a terminating signal still ends it.
void RestoreDefaultsInForkedChild() {
  for (int sig : kExitSignals) signal(sig, SIG_DFL);
}

// Called with the list's mutex held.
int InstallLocked(ExitList& list) {
  if (list.installed) return kOk;
  if (pipe2(g_signalPipe, O_CLOEXEC) != 0) return ResultFromErrno(errno, kErrorNotEnoughMemory);
  try {
    std::thread(WatcherMain).detach();
  } catch (const std::system_error&) {
    close(g_signalPipe[0]);
    close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
    return kErrorNotEnoughMemory;
  }
  if (atexit(RunAtNormalExit) != 0) return kErrorNotEnoughMemory;
  pthread_atfork(nullptr, nullptr, RestoreDefaultsInForkedChild);
  struct sigaction action = {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kExitSignals) sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESTART;
  for (int sig : kExitSignals) {
    if (sig == SIGINT && list.interruptsIgnored) continue;
    sigaction(sig, &action, nullptr);
  }
  list.installed = true;
  return kOk;
}

}  // namespace

int AddExitRoutine(ExitRoutine routine) {
  if (routine == nullptr) return kErrorInvalidParameter;
  ExitList& list = List();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  if (int rc = InstallLocked(list); rc != kOk) return rc;
  if (std::find(list.routines.begin(), list.routines.end(), routine) == list.routines.end()) {
    list.routines.push_back(routine);
  }
  return kOk;
}

int RemoveExitRoutine(ExitRoutine routine) {
  ExitList& list = List();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  auto it = std::find(list.routines.begin(), list.routines.end(), routine);
  if (it == list.routines.end()) return kErrorInvalidParameter;
  list.routines.erase(it);
  return kOk;
}

void RunExitRoutines() {
  ExitList& list = List();
  // A second caller (the main thread's exit() while a signal's run is
  // under way) waits here until the first has finished.
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  // A routine that calls exit() comes back here on its own thread: the
  // routines after it still run before the process ends.
  if (list.ran && !list.running) return;
  list.ran = true;
  list.running = true;
  // Routines may remove themselves or others while the list runs; each is
  // taken off before it is called.
  while (!list.routines.empty()) {
    const ExitRoutine routine = list.routines.back();
    list.routines.pop_back();
    routine();
  }
  list.running = false;
}

void IgnoreInterruptSignals() {
  ExitList& list = List();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  list.interruptsIgnored = true;
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
}

}  // namespace sys
