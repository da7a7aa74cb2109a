// A rig for tests that run the connection between real processes: the
// shared installation rig with copies of olmprobe under the programs' file
// names, reading what the probes recorded, and a clean-up of its own that
// finds the probes by their record files.
//
// The runtime directory is one per test process (the process's 16-bit id
// is taken from it once and kept); each test stops its probes before it
// ends, so the next test of the process finds no queue left.
#ifndef FOUNDATION_TESTS_PROBE_RIG_H_
#define FOUNDATION_TESTS_PROBE_RIG_H_

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "tests/support/installation_rig.h"
#include "tests/support/test_timeout.h"

namespace olm::testing {

class ProbeRig : public InstallationRig {
 protected:
  ProbeRig() : InstallationRig({.buildProgramDir = std::filesystem::path(OLMPROBE_PATH).parent_path().string()}) {}

  // Copies the probe into the program directory as `file` (or into `dir`).
  std::string InstallProbe(const std::string& file, const std::string& dir = "") {
    return InstallFile(OLMPROBE_PATH, file, dir);
  }

  // Starts a probe (installed first) as a child of the test.
  void StartProbe(const std::string& file, const std::vector<std::string>& args) { StartChild(file, args); }

  // Record files whose names begin with `prefix` ("olmserve.1.").
  std::vector<std::string> RecordFiles(const std::string& prefix) const {
    return RecordFilesWithPrefix(RecordDir(), prefix);
  }

  // Lines of the records of the probes whose files begin with `prefix`
  // that contain every one of `parts`.
  std::vector<std::string> RecordLines(const std::string& prefix, const std::vector<std::string>& parts) const {
    return RecordLinesWithPrefix(RecordDir(), prefix, parts);
  }

  bool WaitForRecord(const std::string& prefix, const std::vector<std::string>& parts, int seconds = kWaitSeconds) {
    return PollUntil([&] { return !RecordLines(prefix, parts).empty(); }, seconds);
  }

  // Ends every probe that recorded itself, gently first: ShutServer to the
  // service queues (the service passes it on), then a kill of what remains.
  // A probe that serves a queue is given time to end on ShutServer (more in
  // the sanitizer build, whose leak check at exit takes a while).
  void StopEverything() override {
    ShutServices({"\\QUEUES\\OLMSERVE", "\\QUEUES\\OLMSERVE\\NET", "\\QUEUES\\OLMKEEP", "\\QUEUES\\OLMREP",
                    "\\QUEUES\\OLMPRINT"},
                   false);
    for (const auto& entry : std::filesystem::directory_iterator(RecordDir())) {
      const std::string name = entry.path().stem().string();  // file.role.pid
      const int pid = std::atoi(name.substr(name.find_last_of('.') + 1).c_str());
      const bool serving = ReadWholeFile(entry.path().string()).find("connect rc=0") != std::string::npos;
      sys::ProcessWatch watch;
      if (watch.WatchRealPid(pid) != 0) continue;
      if (!serving || watch.WaitForEnd(int64_t{5000} * TestTimeFactor()) != 0) {
        kill(pid, SIGKILL);
        watch.WaitForEnd(5000);
      }
    }
    EndChildren();
  }

  const std::string& RecordDir() const { return RecordDirectory().path(); }
};

}  // namespace olm::testing

#endif  // FOUNDATION_TESTS_PROBE_RIG_H_
