/*
 * Gives each test a set of scratch directories, points the environment at them, runs programs
 * there and clears up after them. SetUp has to run before anything is installed or started,
 * because it creates the program directory and sets the variables. Tests then learn what happened
 * from outside the programs: from probe records, log files, queues and the PID files of the
 * runtime directory. TearDown closes the test's own connection, stops the processes in steps from
 * a polite request to a kill, and then takes the settings back. The environment belongs to the
 * whole process, so two rigs cannot be active in one process at the same time.
 */
#include "tests/support/installation_rig.h"

#include <errno.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <utility>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "platform/system/runtime_dir.h"
#include "tests/support/test_timeout.h"

namespace olm::testing {
namespace {

// Settings a test may have left behind that change how programs start,
// wait or behave; every test begins and ends without them.
constexpr const char* kInheritedSettings[] = {
    "ZorvelStartupWait", "ZORVELSTARTUPWAIT", "zorvelstartupwait", "ZorvelResponseWait", "ZORVELRESPONSEWAIT",
    "zorvelresponsewait", "OLMPROBE_SCRIPT",  "OLMPROBE_MODE",     "OLMPROBE_EXIT_CODE"};

// How long the programs a ShutServer reaches have, in the normal build, to
// end by themselves before the clean-up kills them.
constexpr int kShutdownGraceSeconds = 5;

}  // namespace

InstallationRig::InstallationRig(InstallationOptions options) : options_(std::move(options)) {
  // Made here and not in SetUp, so that RuntimeDir gives the same answer from construction on.
  if (options_.runtimePerTest) runtime_ = std::make_unique<sys::testing::ScratchDirectory>();
}

InstallationRig::~InstallationRig() = default;

const std::string& InstallationRig::RuntimeDir() const {
  return runtime_ ? runtime_->path() : ProcessRuntimeDirectory();
}

void InstallationRig::SetUp() {
  setenv("ZORVEL_RUNTIME", RuntimeDir().c_str(), 1);
  setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
  setenv("ZORVELDB", db_.path().c_str(), 1);
  setenv("OLMPROBE_RECORD", records_.path().c_str(), 1);
  setenv("OLMPROBE_LIFETIME", options_.probeLifetime.c_str(), 1);
  if (const char* home = getenv("XDG_CONFIG_HOME")) {
    hadConfigHome_ = true;
    // Kept as a string of its own, since the pointer from getenv may not outlive the setenv below.
    // The flag tells a variable that was set but empty from one that was not set, which TearDown
    // has to remove.
    configHomeBefore_ = home;
  }
  setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  for (const char* name : kInheritedSettings) unsetenv(name);
  programDir_ = programs_.path() + "/prog dir";  // a blank in the path on purpose
  std::filesystem::create_directory(programDir_);
  sys::SetProgramDirectoryForTesting(programDir_);
  ResetServiceConnectionForTesting();
  SetSpawnFlags(1);
  if (options_.openClientLog) OpenLog(kRoleClient);
}

void InstallationRig::TearDown() {
  // Closed while the service is still running; StopEverything shuts the service down next.
  if (GetServiceConnection().open) CloseServiceConnection();
  StopEverything();
  // The runtime directory shared by the tests of one process keeps no
  // clipboard from test to test: under a display-less Qt the clipboard is a
  // file there, and the next test would find this one's note on it.
  if (!runtime_) {
    std::string clipboard;
    std::error_code ignored;
    if (sys::RuntimeObjectPath("\\CLIPBOARD", ".data", &clipboard) == 0) std::filesystem::remove(clipboard, ignored);
  }
  CloseLog();
  ResetServiceConnectionForTesting();
  sys::SetProgramDirectoryForTesting("");
  for (const char* name : {"OLMPROBE_RECORD", "OLMPROBE_LIFETIME", "ZORVEL_LOGDIR", "ZORVELDB"}) unsetenv(name);
  for (const char* name : kInheritedSettings) unsetenv(name);
  for (const std::string& name : envSet_) unsetenv(name.c_str());
  envSet_.clear();
  if (hadConfigHome_) {
    setenv("XDG_CONFIG_HOME", configHomeBefore_.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

void InstallationRig::SetEnv(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
  // Remembered so that TearDown unsets it; a value the variable had before the test is not put
  // back. Setting one name twice is harmless, as unsetting an absent variable does nothing.
  envSet_.push_back(name);
}

std::string InstallationRig::InstallFile(const std::string& source, const std::string& file, const std::string& dir) {
  const std::string target = (dir.empty() ? programDir_ : dir) + "/" + file;
  // Copies the permission bits too, so a program stays executable. An earlier copy under the same
  // name is replaced, and a missing source throws.
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

void InstallationRig::Install(const std::string& buildFile, const std::string& file) {
  InstallFile(options_.buildProgramDir + "/" + buildFile, file);
}

void InstallationRig::InstallPrograms(const std::vector<std::string>& programs) {
  for (const std::string& program : programs) Install(program, program);
}

int InstallationRig::Run(const std::string& file, const std::vector<std::string>& args) {
  int code = -100;
  // The check does not end the test, so the caller may still get the -100 set above.
  EXPECT_EQ(sys::RunProgram(programDir_ + "/" + file, args, &code), 0) << file;
  return code;
}

// In the shell "sh" is $0 and the two capture files are $1 and $2; after "shift 2" only the
// program and its arguments are left in "$@". The quotes keep each one whole, which the blank in
// "prog dir" needs. The exec puts timeout in the shell's place, so no shell stands between its end
// and RunProgram.
InstallationRig::Ran InstallationRig::RunCapturing(const std::string& file, const std::vector<std::string>& args) {
  // The number keeps the files of several runs in one test apart: the second run writes
  // captured-stdout.2 and captured-stderr.2.
  const std::string run = std::to_string(++capturedRuns_);
  const std::string out = (records_ / ("captured-stdout." + run));
  const std::string err = (records_ / ("captured-stderr." + run));
  // The shell only redirects; the program gets its arguments one by one.
  std::vector<std::string> shell = {
      "-c",
      "o=$1; e=$2; shift 2; exec timeout -s KILL " + std::to_string(kWaitSeconds) + " \"$@\" >\"$o\" 2>\"$e\" </dev/null",
      "sh", out, err, programDir_ + "/" + file};
  shell.insert(shell.end(), args.begin(), args.end());
  Ran ran;
  EXPECT_EQ(sys::RunProgram("/bin/sh", shell, &ran.exitCode), 0) << file;
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  ran.out = read(out);
  ran.err = read(err);
  return ran;
}

int InstallationRig::RunObeyingFileModes(const std::string& file, const std::vector<std::string>& args) {
  const std::string path = programDir_ + "/" + file;
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, which must not change after this. The list is
  // built before the fork because allocating memory in the child could deadlock on a lock that
  // another thread held.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what is async-signal-safe from here to the exec.
    if (geteuid() == 0) {
      for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // Dropping from the bounding set takes effect at the execv below, where root's
        // capabilities are worked out anew within that set. Without root there is nothing to drop.
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) _exit(126);
      }
    }
    // A signal mask survives an exec, so signals the test process has blocked would stay blocked
    // in the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Leaves only standard input, output and error open, so the program does not hold on to
    // sockets or files of the test process.
    close_range(3, ~0U, 0);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  EXPECT_GT(pid, 0) << file;
  if (pid <= 0) return -100;
  int status = 0;
  // A signal handled by the test process can interrupt the wait; only then is it tried again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status)) << file;
  // 126 and 127 are the child's own codes for a failure before the program ran, so a program that
  // ends with either of them fails the test as well.
  EXPECT_NE(WEXITSTATUS(status), 126) << file << ": the capabilities could not be dropped";
  EXPECT_NE(WEXITSTATUS(status), 127) << file << ": not run";
  // A program ended by a signal has no exit code and gives -100, after the failed check above.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -100;
}

uintmax_t InstallationRig::LogBytes() const {
  uintmax_t bytes = 0;
  std::error_code ignored;
  for (const auto& file : std::filesystem::directory_iterator(Logs().path(), ignored)) {
    bytes += file.file_size(ignored);
  }
  return bytes;
}

uint32_t InstallationRig::Now() { return static_cast<uint32_t>(sys::Now()); }

bool InstallationRig::KeeperReceived(int id) const {
  // The log entry keeps the format text as written, "%d" included, with the number apart as its
  // value, so the text is compared unformatted.
  return HasLogEntry(Log("OLMKeep.LOG"), "Request received, code: %d\n", id);
}

void InstallationRig::InstallServiceWithProbes() {
  Install("olmserve", "olmserve");
  Install("olmprobe", "olmkeep");
  Install("olmprobe", "zorvel");
}

void InstallationRig::ScriptFor(const std::string& program, const std::string& text) {
  const std::string path = records_ / ("script." + program);
  // The unnamed stream is closed at the end of this statement, so the script is complete on disk
  // before the variable names it.
  std::ofstream(path) << text;
  std::string key = "OLMPROBE_SCRIPT_";
  // "olmkeep" gives OLMPROBE_SCRIPT_OLMKEEP. A running process does not see later changes to the
  // test's environment, so the script has to be set before the probe starts.
  for (char c : program) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  SetEnv(key, path);
}

void InstallationRig::StartChild(const std::string& file, const std::vector<std::string>& args) {
  sys::ChildProcess child;
  // A failed start leaves the function here, so children_ holds only children that were started.
  ASSERT_EQ(sys::StartProgram(programDir_ + "/" + file, args, &child), 0) << file;
  children_.push_back(child);
}

bool InstallationRig::QueueExists(const std::string& name) {
  sys::QueueHandle q = sys::kNoQueue;
  sys::ProcessId owner = 0;
  if (sys::OpenQueue(name, &q, &owner) != 0) return false;
  sys::CloseQueue(q);
  return true;
}

int InstallationRig::QueueOwnerRealPid(const std::string& name) {
  sys::QueueHandle q = sys::kNoQueue;
  sys::ProcessId owner = 0;
  if (sys::OpenQueue(name, &q, &owner) != 0) return 0;
  sys::CloseQueue(q);
  int32_t real = 0;
  // 0 also stands for an owner whose id no longer leads to a real pid.
  return sys::RealPidOfProcessId(owner, &real) == 0 ? real : 0;
}

std::vector<int> InstallationRig::LiveProcesses() {
  std::vector<int> live;
  const int32_t self = sys::OwnRealPid();
  for (const auto& entry : std::filesystem::directory_iterator(RuntimeDir())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("PID.", 0) != 0) continue;
    int32_t real = 0;
    const int id = std::atoi(name.substr(4).c_str());
    // The number after "PID." is the id: "PID.12" gives 12. Ids without a real pid are passed
    // over, and so is the test process, which KillRuntimeProcesses would otherwise kill.
    if (sys::RealPidOfProcessId(static_cast<sys::ProcessId>(id), &real) != 0 || real == self) continue;
    live.push_back(real);
  }
  return live;
}

std::string InstallationRig::LogText() const {
  std::string all;
  // Directory order is unspecified, so the text of one file may come before older text of another.
  for (const auto& entry : std::filesystem::directory_iterator(logs_.path())) all += ReadWholeFile(entry.path());
  return all;
}

std::vector<ProbeElement> InstallationRig::ProbeElements(const std::string& program, int id) const {
  return ReadProbeElements(records_.path(), program, id);
}

std::vector<int> InstallationRig::ProbeIds(const std::string& program) const {
  std::vector<int> ids;
  for (const ProbeElement& e : ProbeElements(program)) ids.push_back(e.id);
  return ids;
}

bool InstallationRig::ProbeRan(const std::string& prefix) const {
  return !RecordFilesWithPrefix(records_.path(), prefix).empty();
}

int InstallationRig::LentBuffersInDump() {
  const auto serviceLog = [&] { return Log("OLMServe.LOG"); };
  const int before = CountLogEntries(serviceLog(), "  status\n");
  if (SendCodeToService(kDumpBufferList) != 0) return -1;
  // Waits for 100 new status entries, counted from what the log held before the request: with 100
  // already there, it waits for 200.
  if (!PollUntil([&] { return CountLogEntries(serviceLog(), "  status\n") >= before + 100; })) return -1;
  const std::vector<LogEntry> log = serviceLog();
  int seen = 0, lent = 0;
  // Reads from the end, so the 100 status entries it looks at are the newest and those of earlier
  // dumps do not count.
  for (auto it = log.rbegin(); it != log.rend() && seen < 100; ++it) {
    if (it->text != "  status\n") continue;
    ++seen;
    lent += it->value == 2 ? 1 : 0;
  }
  return lent;
}

void InstallationRig::ShutServices(const std::vector<std::string>& queues, bool waitUntilGone) {
  for (const std::string& name : queues) {
    sys::QueueHandle q = sys::kNoQueue;
    sys::ProcessId owner = 0;
    if (sys::OpenQueue(name, &q, &owner) != 0) continue;
    sys::WriteQueue(q, kShutServer, 0, nullptr, 15);
    sys::CloseQueue(q);
    // The result is not checked: a queue still there after the wait is left to the later steps of
    // the clean-up.
    if (waitUntilGone) PollUntil([&] { return !QueueExists(name); }, 5);
  }
}

void InstallationRig::KillRuntimeProcesses() {
  // A process may start another one between the listing and its own end, so each round lists them
  // afresh; a round that finds nothing to watch ends the loop.
  for (int round = 0; round < 3; ++round) {
    std::vector<sys::ProcessWatch> watches;
    for (int real : LiveProcesses()) {
      sys::ProcessWatch watch;
      // The watch is taken before the kill, so that there is something to wait on however fast the
      // process ends.
      if (watch.WatchRealPid(real) != 0) continue;
      kill(real, SIGKILL);
      watches.push_back(std::move(watch));
    }
    for (sys::ProcessWatch& w : watches) w.WaitForEnd(5000);
    if (watches.empty()) break;
  }
}

void InstallationRig::EndChildren() {
  for (sys::ChildProcess& child : children_) {
    int code = 0;
    // A child gets this time to end by itself; the second Wait below collects one that had to be
    // killed.
    if (child.Wait(&code, int64_t{2000} * TestTimeFactor()) != 0) child.Kill();
    child.Wait(&code, 5000);
  }
  children_.clear();
}

void InstallationRig::WaitForRuntimeProcessesToEnd(int64_t timeoutMs) {
  std::vector<sys::ProcessWatch> watches;
  for (int real : LiveProcesses()) {
    sys::ProcessWatch watch;
    if (watch.WatchRealPid(real) == 0) watches.push_back(std::move(watch));
  }
  const int64_t deadline = sys::DeadlineAfter(timeoutMs);
  // All the waits share one deadline: with 5000 ms in all, a first process that takes 3000 leaves
  // 2000 for the rest. Once it has passed, the remaining ones get 0 and not a negative time.
  for (sys::ProcessWatch& w : watches) w.WaitForEnd(std::max<int64_t>(0, deadline - sys::MonotonicMilliseconds()));
}

void InstallationRig::StopEverything() {
  ShutServices({"\\QUEUES\\OLMSERVE", "\\QUEUES\\OLMSERVE\\NET"}, true);
  // The service passes the ShutServer on (keeper, reporter, clients), and
  // each ends by itself after its queue is gone: its exit routines run, and
  // in the sanitizer build the leak check of its whole heap. Killed in the
  // middle of that, a program's leaks would go unreported.
  WaitForRuntimeProcessesToEnd(int64_t{kShutdownGraceSeconds} * 1000 * TestTimeFactor());
  // Has to come after the wait above; it is meant for whatever did not end in time.
  KillRuntimeProcesses();
  EndChildren();
}

}  // namespace olm::testing
