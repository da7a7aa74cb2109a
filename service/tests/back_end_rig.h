// A rig for tests that run the back end as real processes: a temporary
// installation (a program directory holding copies of the programs, with a
// blank in its path on purpose), a database directory, a log directory and
// a record directory for olmprobe stand-ins, all the test's own.
//
// The runtime directory is one per test process (the test's own 16-bit id
// is taken from it once); every process a test causes to run lives in it,
// so the clean-up ends them all: a ShutServer to the service, then a kill
// of every process that still holds an id of that directory.
#ifndef SERVICE_TESTS_BACK_END_RIG_H_
#define SERVICE_TESTS_BACK_END_RIG_H_

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/transport.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "service/tests/service_test_support.h"

namespace olm::testing {

// A record line of an olmprobe ("element id=12 from=3 len=520 ... payload=HEX").
struct ProbeElement {
  int id = 0;
  int from = 0;
  int returneePid = 0;
  int count = 0;
  std::string payloadHex;
  NoteRecord Note() const {
    uint8_t bytes[kNoteRecordSize] = {};
    for (size_t i = 0; i < kNoteRecordSize && 2 * i + 1 < payloadHex.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(std::stoi(payloadHex.substr(2 * i, 2), nullptr, 16));
    }
    return DecodeNoteRecord(bytes);
  }
};

inline std::string FieldOf(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size() + 2;
  const size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class BackEndRig : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_RUNTIME", ProcessRuntimeDirectory().c_str(), 1);
    setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
    setenv("ZORVELDB", db_.path().c_str(), 1);
    setenv("OLMPROBE_RECORD", records_.path().c_str(), 1);
    setenv("OLMPROBE_LIFETIME", "60", 1);
    for (const char* name : {"ZorvelStartupWait", "ZORVELSTARTUPWAIT", "zorvelstartupwait", "ZorvelResponseWait",
                             "ZORVELRESPONSEWAIT", "zorvelresponsewait", "OLMPROBE_SCRIPT", "OLMPROBE_MODE"}) {
      unsetenv(name);
    }
    programDir_ = programs_.path() + "/prog dir";
    std::filesystem::create_directory(programDir_);
    sys::SetProgramDirectoryForTesting(programDir_);
    ResetServiceConnectionForTesting();
    SetSpawnFlags(1);
    OpenLog(kRoleClient);
  }

  void TearDown() override {
    if (GetServiceConnection().open) CloseServiceConnection();
    StopEverything();
    CloseLog();
    ResetServiceConnectionForTesting();
    sys::SetProgramDirectoryForTesting("");
    for (const char* name : {"OLMPROBE_RECORD", "OLMPROBE_LIFETIME", "ZORVEL_LOGDIR", "ZORVELDB"}) unsetenv(name);
    for (const std::string& name : envSet_) unsetenv(name.c_str());
  }

  void SetEnv(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    envSet_.push_back(name);
  }

  // Copies a program of the build into the program directory as `file`.
  void Install(const std::string& buildFile, const std::string& file) {
    std::filesystem::copy_file(BuildProgram(buildFile), ProgramDir() + "/" + file,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The service for real, olmprobe as keeper and as reporter ("zorvel -r").
  void InstallServiceWithProbes() {
    Install("olmserve", "olmserve");
    Install("olmprobe", "olmkeep");
    Install("olmprobe", "zorvel");
  }

  // A script for the probes of one program ("zorvel", "olmkeep").
  void ScriptFor(const std::string& program, const std::string& text) {
    const std::string path = records_ / ("script." + program);
    std::ofstream(path) << text;
    std::string key = "OLMPROBE_SCRIPT_";
    for (char c : program) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    SetEnv(key, path);
  }

  // Opens the test's own connection as an interactive client, which
  // starts the whole back end when the service is missing.
  int ConnectAsClient() { return OpenServiceConnection(kRoleClient); }

  bool QueueExists(const std::string& name) {
    sys::QueueHandle q = sys::kNoQueue;
    sys::ProcessId owner = 0;
    if (sys::OpenQueue(name, &q, &owner) != 0) return false;
    sys::CloseQueue(q);
    return true;
  }

  // The real pid of a queue's owner; 0 when the queue does not exist.
  int QueueOwnerRealPid(const std::string& name) {
    sys::QueueHandle q = sys::kNoQueue;
    sys::ProcessId owner = 0;
    if (sys::OpenQueue(name, &q, &owner) != 0) return 0;
    sys::CloseQueue(q);
    int32_t real = 0;
    return sys::RealPidOfProcessId(owner, &real) == 0 ? real : 0;
  }

  // Elements the probes of `program` recorded, in order, with id `id` (0: all).
  std::vector<ProbeElement> ProbeElements(const std::string& program, int id = 0) const {
    std::vector<ProbeElement> found;
    for (const auto& entry : std::filesystem::directory_iterator(records_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(program + ".", 0) != 0 || entry.path().extension() != ".rec") continue;
      std::istringstream in(ReadWholeFile(entry.path().string()));
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("element ", 0) != 0) continue;
        ProbeElement e;
        e.id = std::atoi(FieldOf(line, "id").c_str());
        if (id != 0 && e.id != id) continue;
        e.from = std::atoi(FieldOf(line, "from").c_str());
        e.returneePid = std::atoi(FieldOf(line, "returneePid").c_str());
        e.count = std::atoi(FieldOf(line, "count").c_str());
        e.payloadHex = FieldOf(line, "payload");
        found.push_back(e);
      }
    }
    return found;
  }

  std::vector<int> ProbeIds(const std::string& program) const {
    std::vector<int> ids;
    for (const ProbeElement& e : ProbeElements(program)) ids.push_back(e.id);
    return ids;
  }

  std::vector<LogEntry> ServiceLog() const { return ReadLogEntries(logs_ / "OLMServe.LOG"); }

  // Asks the service for a dump of its buffer list and counts the entries
  // that are lent (status 2) in that dump.
  int LentBuffersInDump() {
    const int before = CountLogEntries(ServiceLog(), "  status\n");
    if (SendCodeToService(kDumpBufferList) != 0) return -1;
    if (!PollUntil([&] { return CountLogEntries(ServiceLog(), "  status\n") >= before + 100; })) return -1;
    const std::vector<LogEntry> log = ServiceLog();
    int seen = 0, lent = 0;
    for (auto it = log.rbegin(); it != log.rend() && seen < 100; ++it) {
      if (it->text != "  status\n") continue;
      ++seen;
      lent += it->value == 2 ? 1 : 0;
    }
    return lent;
  }

  // Ends every process of the runtime directory but this one: ShutServer
  // to the service first, then a kill of whatever still holds an id.
  void StopEverything() {
    sys::QueueHandle q = sys::kNoQueue;
    sys::ProcessId owner = 0;
    if (sys::OpenQueue("\\QUEUES\\OLMSERVE", &q, &owner) == 0) {
      sys::WriteQueue(q, kShutServer, 0, nullptr, 15);
      sys::CloseQueue(q);
      PollUntil([&] { return !QueueExists("\\QUEUES\\OLMSERVE"); }, 5);
    }
    KillRuntimeProcesses();
  }

  void KillRuntimeProcesses() {
    const uint16_t own = GetOwnPid();
    for (int round = 0; round < 3; ++round) {
      std::vector<sys::ProcessWatch> watches;
      for (const auto& entry : std::filesystem::directory_iterator(ProcessRuntimeDirectory())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("PID.", 0) != 0) continue;
        const int id = std::atoi(name.substr(4).c_str());
        int32_t real = 0;
        if (id == own || sys::RealPidOfProcessId(static_cast<sys::ProcessId>(id), &real) != 0) continue;
        sys::ProcessWatch watch;
        if (watch.WatchRealPid(real) != 0) continue;
        kill(real, SIGKILL);
        watches.push_back(std::move(watch));
      }
      for (sys::ProcessWatch& w : watches) w.WaitForEnd(5000);
      if (watches.empty()) break;
    }
  }

  const std::string& ProgramDir() const { return programDir_; }
  const sys::testing::ScratchDirectory& Db() const { return db_; }
  const sys::testing::ScratchDirectory& Records() const { return records_; }
  const sys::testing::ScratchDirectory& Logs() const { return logs_; }

 private:
  sys::testing::ScratchDirectory programs_;
  sys::testing::ScratchDirectory records_;
  sys::testing::ScratchDirectory logs_;
  sys::testing::ScratchDirectory db_;
  std::string programDir_;
  std::vector<std::string> envSet_;
};

}  // namespace olm::testing

#endif  // SERVICE_TESTS_BACK_END_RIG_H_
