#include "platform/system/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/system/program_names.h"
#include "platform/system/result_codes.h"

extern char** environ;

namespace sys {

// Shared by the ChildProcess copies and the watcher thread. pid is 0 until
// the start succeeded; `ended` is set under `mutex` in the same step that
// reaps the process, so a holder of `mutex` that sees !ended may signal pid
// without hitting a recycled id.
struct ChildProcess::State {
  std::mutex mutex;
  std::condition_variable changed;
  pid_t pid = 0;
  bool startFailed = false;
  bool ownSession = false;
  bool ended = false;
  int exitCode = 0;
  ProgramEndHook onEnd;
};

namespace {

enum class Placement { kChild, kSession };

// posix_spawn's own objects, destroyed on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    actionsOk_ = posix_spawn_file_actions_init(&actions_) == 0;
    attrOk_ = posix_spawnattr_init(&attr_) == 0;
  }
  ~SpawnSetup() {
    if (actionsOk_) posix_spawn_file_actions_destroy(&actions_);
    if (attrOk_) posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int Prepare(Placement placement) {
    if (!actionsOk_ || !attrOk_) return ENOMEM;
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (placement == Placement::kSession) {
      flags |= POSIX_SPAWN_SETSID;
      int rc = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
      if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
      if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions_, 1, 2);
      if (rc != 0) return rc;
    }
    // The child gets its standard streams and nothing else of ours, even
    // descriptors that someone opened without close-on-exec.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3); rc != 0) return rc;

    // Blocked signals and ignored ones would be inherited through exec; the
    // program starts with the defaults whatever its starter did.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ}) {
      sigaddset(&defaults, sig);
    }
    int rc = posix_spawnattr_setflags(&attr_, flags);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr_, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &defaults);
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  bool actionsOk_ = false;
  bool attrOk_ = false;
};

// Finds the program and starts it; gives a result code.
int Spawn(const std::string& program, const std::vector<std::string>& arguments, Placement placement, pid_t* pid) {
  *pid = 0;
  std::string file;
  if (int rc = FindProgramFile(program, &file); rc != kOk) return rc;

  std::vector<std::string> argv;
  std::string executable;
  if (IsCommandFile(file)) {
    executable = "/bin/sh";
    argv.push_back("/bin/sh");
  } else {
    executable = file;
  }
  argv.push_back(file);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  for (std::string& a : argv) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);

  SpawnSetup setup;
  if (int rc = setup.Prepare(placement); rc != 0) return ResultFromErrno(rc, kErrorNotEnoughMemory);
  const int rc = posix_spawn(pid, executable.c_str(), setup.actions(), setup.attr(), argvPointers.data(), environ);
  if (rc != 0) {
    *pid = 0;
    return ResultFromErrno(rc, kErrorOpenFailed);
  }
  return kOk;
}

// Waits for the state's process on a thread of its own, then reaps it and
// reports the end. The thread exists before the process does, so a
// started process always has its reaper.
void WatcherMain(std::shared_ptr<ChildProcess::State> state) {
  pid_t pid;
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    state->changed.wait(lock, [&] { return state->pid != 0 || state->startFailed; });
    if (state->startFailed) return;
    pid = state->pid;
  }
  // Wait without reaping, so that the pid stays ours until `ended` is set.
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  int code;
  ProgramEndHook onEnd;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    code = reaped == pid ? ExitCodeFromWaitStatus(status) : kExitCodeKilled;
    state->ended = true;
    state->exitCode = code;
    onEnd = std::move(state->onEnd);
  }
  state->changed.notify_all();
  if (onEnd) onEnd(static_cast<int>(pid), code);
}

int StartWatched(const std::string& program, const std::vector<std::string>& arguments, Placement placement,
                 ProgramEndHook onEnd, ChildProcess* child) {
  if (child) *child = ChildProcess();
  auto state = std::make_shared<ChildProcess::State>();
  state->ownSession = placement == Placement::kSession;
  state->onEnd = std::move(onEnd);
  try {
    std::thread(WatcherMain, state).detach();
  } catch (const std::system_error&) {
    return kErrorNotEnoughMemory;  // nothing started
  }
  pid_t pid = 0;
  const int rc = Spawn(program, arguments, placement, &pid);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (rc == kOk) {
      state->pid = pid;
    } else {
      state->startFailed = true;
    }
  }
  state->changed.notify_all();
  if (rc == kOk && child) *child = ChildProcess(state);
  return rc;
}

}  // namespace

int ExitCodeFromWaitStatus(int status) {
  if (WIFEXITED(status)) return static_cast<int8_t>(WEXITSTATUS(status));
  return kExitCodeKilled;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, int* exitCode,
               int* killedBySignal) {
  if (exitCode) *exitCode = 0;
  if (killedBySignal) *killedBySignal = 0;
  pid_t pid = 0;
  if (int rc = Spawn(program, arguments, Placement::kChild, &pid); rc != kOk) return rc;
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (reaped != pid) return ResultFromErrno(errno, kErrorNoChildProcess);
  if (exitCode) *exitCode = ExitCodeFromWaitStatus(status);
  if (killedBySignal && WIFSIGNALED(status)) *killedBySignal = WTERMSIG(status);
  return kOk;
}

int StartProgram(const std::string& program, const std::vector<std::string>& arguments, ChildProcess* child) {
  return StartWatched(program, arguments, Placement::kChild, nullptr, child);
}

int StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments,
                         ChildProcess* child) {
  return StartWatched(program, arguments, Placement::kSession, nullptr, child);
}

int StartSessionProgram(const std::string& program, const std::vector<std::string>& arguments, ProgramEndHook onEnd,
                        ChildProcess* child) {
  return StartWatched(program, arguments, Placement::kSession, std::move(onEnd), child);
}

int ChildProcess::pid() const {
  if (!state_) return 0;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->pid;
}

bool ChildProcess::HasEnded() const {
  if (!state_) return false;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ended;
}

int ChildProcess::Wait(int* exitCode, int64_t timeoutMs) const {
  if (exitCode) *exitCode = 0;
  if (!state_) return kErrorInvalidHandle;
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (timeoutMs < 0) {
    state_->changed.wait(lock, [&] { return state_->ended; });
  } else if (!state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state_->ended; })) {
    return kErrorTimeout;
  }
  if (exitCode) *exitCode = state_->exitCode;
  return kOk;
}

int ChildProcess::Signal(int signal) const {
  if (!state_) return kErrorInvalidHandle;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->ended) return kOk;
  const pid_t target = state_->ownSession ? -state_->pid : state_->pid;
  if (kill(target, signal) != 0 && errno != ESRCH) return ResultFromErrno(errno, kErrorAccessDenied);
  return kOk;
}

int ChildProcess::Terminate() const { return Signal(SIGTERM); }
int ChildProcess::Kill() const { return Signal(SIGKILL); }

bool IsSessionLeaderWithoutTerminal() {
  if (getsid(0) != getpid()) return false;
  const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return true;
  close(tty);
  return false;
}

}  // namespace sys
