// A rig for tests that run the connection between real processes: a
// program directory of the test's own holding copies of olmprobe under the
// programs' file names, a record directory where every probe writes what
// it received, a log directory, and the clean-up that stops every probe
// the test caused to run.
//
// The runtime directory is one per test process (the process's 16-bit id
// is taken from it once and kept); each test stops its probes before it
// ends, so the next test of the process finds no queue left.
#ifndef FOUNDATION_TESTS_PROBE_RIG_H_
#define FOUNDATION_TESTS_PROBE_RIG_H_

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {

inline const std::string& ProcessRuntimeDirectory() {
  static sys::testing::ScratchDirectory runtime;
  return runtime.path();
}

// Polls `condition` until it holds or `seconds` have passed.
inline bool PollUntil(const std::function<bool()>& condition, int seconds = 15) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProbeRig : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_RUNTIME", ProcessRuntimeDirectory().c_str(), 1);
    setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
    setenv("OLMPROBE_RECORD", records_.path().c_str(), 1);
    setenv("OLMPROBE_LIFETIME", "60", 1);
    for (const char* name : {"ZorvelStartupWait", "ZORVELSTARTUPWAIT", "zorvelstartupwait", "ZorvelResponseWait",
                             "ZORVELRESPONSEWAIT", "zorvelresponsewait"}) {
      unsetenv(name);
    }
    program_dir_ = programs_.path() + "/prog dir";  // a blank in the path on purpose
    std::filesystem::create_directory(program_dir_);
    sys::SetProgramDirectoryForTesting(program_dir_);
    ResetServiceConnectionForTesting();
    SetSpawnFlags(1);
    OpenLog(kRoleClient);
  }

  void TearDown() override {
    if (GetServiceConnection().open) CloseServiceConnection();
    StopProbes();
    CloseLog();
    ResetServiceConnectionForTesting();
    sys::SetProgramDirectoryForTesting("");
    for (const char* name : {"OLMPROBE_RECORD", "OLMPROBE_LIFETIME", "OLMPROBE_SCRIPT", "OLMPROBE_MODE",
                             "OLMPROBE_EXIT_CODE", "ZORVEL_LOGDIR"}) {
      unsetenv(name);
    }
    for (const std::string& name : env_set_) unsetenv(name.c_str());
  }

  // Sets an environment variable for this test only.
  void SetEnv(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    env_set_.push_back(name);
  }

  // Copies the probe into the program directory as `file` (or into `dir`).
  std::string InstallProbe(const std::string& file, const std::string& dir = "") {
    const std::string target = (dir.empty() ? program_dir_ : dir) + "/" + file;
    std::filesystem::copy_file(OLMPROBE_PATH, target, std::filesystem::copy_options::overwrite_existing);
    return target;
  }

  // Starts a probe (installed first) as a child of the test.
  void StartProbe(const std::string& file, const std::vector<std::string>& args) {
    sys::ChildProcess child;
    ASSERT_EQ(sys::StartProgram(program_dir_ + "/" + file, args, &child), 0) << file;
    children_.push_back(child);
  }

  // Record files whose names begin with `prefix` ("olmserve.1.").
  std::vector<std::string> RecordFiles(const std::string& prefix) const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(records_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) files.push_back(entry.path().string());
    }
    return files;
  }

  // All records of the probes whose files begin with `prefix`.
  std::string Records(const std::string& prefix) const {
    std::string all;
    for (const std::string& file : RecordFiles(prefix)) all += ReadWholeFile(file);
    return all;
  }

  // Lines of those records that contain every one of `parts`.
  std::vector<std::string> RecordLines(const std::string& prefix, const std::vector<std::string>& parts) const {
    std::vector<std::string> found;
    std::istringstream in(Records(prefix));
    std::string line;
    while (std::getline(in, line)) {
      bool all = true;
      for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
      if (all) found.push_back(line);
    }
    return found;
  }

  bool WaitForRecord(const std::string& prefix, const std::vector<std::string>& parts, int seconds = 15) {
    return PollUntil([&] { return !RecordLines(prefix, parts).empty(); }, seconds);
  }

  std::string LogText() const {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(logs_.path())) all += ReadWholeFile(entry.path());
    return all;
  }

  // Ends every probe that recorded itself, gently first: ShutServer to the
  // service queue (the service passes it on), then a kill of what remains.
  void StopProbes() {
    sys::QueueHandle service = sys::kNoQueue;
    sys::ProcessId owner = 0;
    for (const char* name : {"\\QUEUES\\OLMSERVE", "\\QUEUES\\OLMSERVE\\NET", "\\QUEUES\\OLMKEEP",
                             "\\QUEUES\\OLMREP", "\\QUEUES\\OLMPRINT"}) {
      if (sys::OpenQueue(name, &service, &owner) == 0) {
        sys::WriteQueue(service, 4, 0, nullptr, 15);
        sys::CloseQueue(service);
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator(records_.path())) {
      const std::string name = entry.path().stem().string();  // file.role.pid
      const int pid = std::atoi(name.substr(name.find_last_of('.') + 1).c_str());
      // A probe that serves a queue ends on ShutServer; any other is killed.
      const bool serving = ReadWholeFile(entry.path().string()).find("connect rc=0") != std::string::npos;
      sys::ProcessWatch watch;
      if (watch.WatchRealPid(pid) != 0) continue;
      if (!serving || watch.WaitForEnd(5000) != 0) {
        kill(pid, SIGKILL);
        watch.WaitForEnd(5000);
      }
    }
    for (sys::ChildProcess& child : children_) {
      int code = 0;
      if (child.Wait(&code, 2000) != 0) child.Kill();
      child.Wait(&code, 5000);
    }
    children_.clear();
  }

  const std::string& ProgramDir() const { return program_dir_; }
  const std::string& RecordDir() const { return records_.path(); }

 private:
  sys::testing::ScratchDirectory programs_;
  sys::testing::ScratchDirectory records_;
  sys::testing::ScratchDirectory logs_;
  std::string program_dir_;
  std::vector<sys::ChildProcess> children_;
  std::vector<std::string> env_set_;
};

}  // namespace olm::testing

#endif  // FOUNDATION_TESTS_PROBE_RIG_H_
