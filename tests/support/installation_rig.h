// A temporary installation for tests that start real programs: a runtime
// directory (ZORVEL_RUNTIME, kept short: socket paths over 108 bytes
// fail), a log directory (ZORVEL_LOGDIR), a database directory (ZORVELDB),
// a record directory where every olmprobe writes what it received
// (OLMPROBE_RECORD), and a program directory with a blank in its path on
// purpose, into which the test installs real programs or olmprobe copies
// under the programs' file names. All of it is the test's own.
//
// The clean-up ends every process the test caused to run: a ShutServer to
// the services first, then a kill of every process that still holds an id
// of the runtime directory, and of every child the test started itself.
#ifndef TESTS_SUPPORT_INSTALLATION_RIG_H_
#define TESTS_SUPPORT_INSTALLATION_RIG_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/process.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/log_entries.h"
#include "tests/support/polling.h"
#include "tests/support/probe_records.h"

namespace olm::testing {

struct InstallationOptions {
  // Where the build puts its programs (olmserve, olmprobe, ...).
  std::string buildProgramDir;
  // A runtime directory of the test's own; otherwise the test process's
  // (see ProcessRuntimeDirectory), needed where the test process itself
  // takes part and keeps its 16-bit id from test to test.
  bool runtimePerTest = false;
  // OLMPROBE_LIFETIME: how long an unattended probe lives, in seconds.
  std::string probeLifetime = "60";
  // Opens the diagnostic log of the test process as a client.
  bool openClientLog = true;
};

// The most every log of a test that stops or starves a peer for a while
// may amount to: a failure logged for each element or each retry while the
// peer is stopped would pass it.
inline constexpr uintmax_t kMostLogBytesOfAStop = 2 * 1024 * 1024;

class InstallationRig : public ::testing::Test {
 protected:
  explicit InstallationRig(InstallationOptions options);
  ~InstallationRig() override;

  void SetUp() override;
  void TearDown() override;

  // --- the installation ---

  // Sets an environment variable for this test only.
  void SetEnv(const std::string& name, const std::string& value);

  // Copies the file at `source` into the program directory (or into `dir`)
  // as `file`; gives the path of the copy.
  std::string InstallFile(const std::string& source, const std::string& file, const std::string& dir = "");

  // Copies a program of the build into the program directory as `file`.
  void Install(const std::string& buildFile, const std::string& file);
  // Copies each of `programs` of the build in under its own name.
  void InstallPrograms(const std::vector<std::string>& programs);

  // The real service, with olmprobe as keeper and as reporter ("zorvel -r").
  void InstallServiceWithProbes();

  // A script for the probes of one program ("zorvel", "olmkeep").
  void ScriptFor(const std::string& program, const std::string& text);

  // Starts a program of the program directory as a child of the test;
  // the clean-up ends it.
  void StartChild(const std::string& file, const std::vector<std::string>& args);
  // Runs a program of the program directory to its end: its exit code
  // (-100, and the test fails, when it could not be run).
  int Run(const std::string& file, const std::vector<std::string>& args);
  // Runs it as Run does, but it and every process it starts in turn obey
  // the modes of files and directories as other users do, also when the
  // test runs as root (which they would not stop): the capabilities that
  // override them are dropped from its bounding set, which its children
  // inherit. So a read-only database is read-only to the back end that
  // startolm starts this way.
  int RunObeyingFileModes(const std::string& file, const std::vector<std::string>& args);
  // Runs a program of the program directory to its end with what it wrote
  // to standard output and error; standard input is /dev/null. A program
  // still running at the shared deadline is killed (its exit code reads as
  // an end by a signal, -1).
  struct Ran {
    int exitCode = -100;
    std::string out;
    std::string err;
  };
  Ran RunCapturing(const std::string& file, const std::vector<std::string>& args);
  // The time now, in the seconds the records keep.
  static uint32_t Now();

  const std::string& ProgramDir() const { return programDir_; }
  const std::string& RuntimeDir() const;
  const sys::testing::ScratchDirectory& Db() const { return db_; }
  const sys::testing::ScratchDirectory& Logs() const { return logs_; }
  // What every program's logs amount to, in bytes.
  uintmax_t LogBytes() const;
  const sys::testing::ScratchDirectory& RecordDirectory() const { return records_; }

  // --- what lives in the runtime directory ---

  bool QueueExists(const std::string& name);
  // The real pid of a queue's owner; 0 when the queue does not exist.
  int QueueOwnerRealPid(const std::string& name);
  // Real pids of the live processes holding an id of the runtime
  // directory, the test process left out.
  std::vector<int> LiveProcesses();

  // --- records and logs ---

  std::vector<LogEntry> Log(const std::string& file) const { return ReadLogEntries(logs_ / file); }
  // Whether the keeper logged that it received request `id`.
  bool KeeperReceived(int id) const;
  // The text of every log file of the log directory.
  std::string LogText() const;
  // Elements the probes of `program` recorded, in order, with id `id` (0: all).
  std::vector<ProbeElement> ProbeElements(const std::string& program, int id = 0) const;
  std::vector<int> ProbeIds(const std::string& program) const;
  // True when a probe recorded itself under a record file name beginning
  // with `prefix` ("zorvel.5." for the client program as a client).
  bool ProbeRan(const std::string& prefix) const;

  // Asks the service for a dump of its buffer list and counts the buffers
  // that are lent (status 2) in that dump. -1 when no dump came.
  int LentBuffersInDump();

  // --- the clean-up ---

  // Sends ShutServer to each of `queues` that exists; with `waitUntilGone`
  // waits (a few seconds at most) until its owner has removed it.
  void ShutServices(const std::vector<std::string>& queues, bool waitUntilGone);
  // Waits until every process that holds an id of the runtime directory
  // (but the test process) has ended, `timeoutMs` at most.
  void WaitForRuntimeProcessesToEnd(int64_t timeoutMs);
  // Kills every process that holds an id of the runtime directory but the
  // test process, until none is left (three rounds at most).
  void KillRuntimeProcesses();
  // Ends the children the test started itself: a short wait (longer in the
  // sanitizer build), then a kill.
  void EndChildren();
  // ShutServer to the service first, a while for the programs it reaches
  // to end by themselves, then a kill of every process that still holds an
  // id of the runtime directory; the children last.
  virtual void StopEverything();

 private:
  InstallationOptions options_;
  std::unique_ptr<sys::testing::ScratchDirectory> runtime_;  // only per test
  sys::testing::ScratchDirectory programs_;
  sys::testing::ScratchDirectory records_;
  sys::testing::ScratchDirectory logs_;
  sys::testing::ScratchDirectory db_;
  // The profiles' home ($XDG_CONFIG_HOME) of the test and the programs it
  // starts, so that no test reads or writes the user's own settings.
  sys::testing::ScratchDirectory config_;
  std::string configHomeBefore_;
  bool hadConfigHome_ = false;
  std::string programDir_;
  std::vector<std::string> envSet_;
  std::vector<sys::ChildProcess> children_;
  int capturedRuns_ = 0;
};

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_INSTALLATION_RIG_H_
