// A rig for the tools' tests: a temporary installation of the test's own
// (runtime directory, program directory with a blank in its path, log,
// database and probe record directories), copies of the built programs in
// the program directory, a ToolRuntime that catches what a tool prints and
// beeps and lets the test act during the tool's waits instead of sleeping,
// a way to run the real tool programs and read what they print, and the
// clean-up that ends every process the test caused to run.
//
// Every test has its own runtime directory, so every queue, marker and
// process id of the test lives there: "every queue is gone" and "every
// process has ended" are questions about that directory alone.
#ifndef TOOLS_TESTS_TOOL_RIG_H_
#define TOOLS_TESTS_TOOL_RIG_H_

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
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
#include "platform/system/tests/scratch_directory.h"
#include "tools/tool_output.h"

namespace olm::testing {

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
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One log entry: its number and its text (the time stamp left off).
struct LogEntry {
  long long value = 0;
  std::string text;
};

// The entries of a log file ("stamp value text\n\r" each).
inline std::vector<LogEntry> ReadLogEntries(const std::string& path) {
  std::vector<LogEntry> entries;
  const std::string all = ReadWholeFile(path);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find("\n\r", at);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(at, end - at);
    at = end + 2;
    if (line.size() < 26) continue;
    const std::string rest = line.substr(25);  // after the 24-character stamp and a blank
    const size_t blank = rest.find(' ');
    LogEntry e;
    e.value = std::atoll(rest.substr(0, blank).c_str());
    e.text = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    entries.push_back(e);
  }
  return entries;
}

inline bool HasLogEntry(const std::vector<LogEntry>& entries, const std::string& text, long long value) {
  for (const LogEntry& e : entries) {
    if (e.text == text && e.value == value) return true;
  }
  return false;
}

inline int CountLogEntries(const std::vector<LogEntry>& entries, const std::string& text) {
  int n = 0;
  for (const LogEntry& e : entries) n += e.text == text ? 1 : 0;
  return n;
}

// An element an olmprobe recorded ("element id=12 from=3 ... payload=HEX").
struct ProbeElement {
  int id = 0;
  int from = 0;
  std::string payloadHex;
  NoteRecord Note() const {
    uint8_t bytes[kNoteRecordSize] = {};
    for (size_t i = 0; i < kNoteRecordSize && 2 * i + 1 < payloadHex.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(std::stoi(payloadHex.substr(2 * i, 2), nullptr, 16));
    }
    return DecodeNoteRecord(bytes);
  }
};

inline std::string RecordField(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size() + 2;
  const size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class ToolRig : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_RUNTIME", runtime_.path().c_str(), 1);
    setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
    setenv("ZORVELDB", db_.path().c_str(), 1);
    setenv("OLMPROBE_RECORD", records_.path().c_str(), 1);
    setenv("OLMPROBE_LIFETIME", "90", 1);
    for (const char* name : {"ZorvelStartupWait", "ZORVELSTARTUPWAIT", "zorvelstartupwait", "ZorvelResponseWait",
                             "ZORVELRESPONSEWAIT", "zorvelresponsewait", "OLMPROBE_SCRIPT", "OLMPROBE_MODE"}) {
      unsetenv(name);
    }
    programDir_ = programs_.path() + "/prog dir";
    std::filesystem::create_directory(programDir_);
    sys::SetProgramDirectoryForTesting(programDir_);
    ResetServiceConnectionForTesting();
    SetSpawnFlags(1);
  }

  void TearDown() override {
    if (GetServiceConnection().open) CloseServiceConnection();
    StopEverything();
    CloseLog();
    ResetServiceConnectionForTesting();
    sys::SetProgramDirectoryForTesting("");
    for (const char* name : {"OLMPROBE_RECORD", "OLMPROBE_LIFETIME", "ZORVEL_LOGDIR", "ZORVELDB"}) unsetenv(name);
  }

  // --- the installation ---

  // Copies a program of the build into the program directory as `file`.
  void Install(const std::string& buildFile, const std::string& file) {
    std::filesystem::copy_file(std::string(OLM_PROGRAM_BINARY_DIR) + "/" + buildFile, programDir_ + "/" + file,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // The tools themselves.
  void InstallTools() {
    Install("startolm", "startolm");
    Install("stopolm", "stopolm");
  }

  // The real service, with olmprobe as keeper and as reporter.
  void InstallServiceWithProbes() {
    Install("olmserve", "olmserve");
    Install("olmprobe", "olmkeep");
    Install("olmprobe", "zorvel");
  }

  // The real back end: service, keeper and builder, with olmprobe as the
  // reporter ("zorvel -r").
  void InstallBackEnd() {
    Install("olmserve", "olmserve");
    Install("olmkeep", "olmkeep");
    Install("olmbuild", "olmbuild");
    Install("olmprobe", "zorvel");
  }

  // --- running a tool ---

  // A runtime that records instead of printing, beeping and sleeping.
  ToolRuntime Runtime(const std::string& programPath = "/opt/zorvel/startolm") {
    ToolRuntime r;
    r.print = [this](std::string_view text) { output_ += text; };
    r.beep = [this] { ++beeps_; };
    r.sleep = [this](int64_t ms) {
      sleeps_.push_back(ms);
      if (onSleep_) onSleep_(static_cast<int>(sleeps_.size()));
    };
    r.programPath = programPath;
    return r;
  }

  void ClearCaught() {
    output_.clear();
    beeps_ = 0;
    sleeps_.clear();
    onSleep_ = nullptr;
  }

  int CountOf(const std::string& text) const {
    int n = 0;
    for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
    return n;
  }

  // Runs the installed program `file` with `arguments` and waits for it;
  // gives what it printed on standard output, and its exit code.
  std::string RunTool(const std::string& file, const std::vector<std::string>& arguments, int* exitCode = nullptr) {
    const std::string out = records_ / ("stdout." + std::to_string(++runs_));
    // The shell only redirects; the tool gets its arguments one by one.
    std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$@\" >\"$out\"", "sh", out, programDir_ + "/" + file};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    int code = -100;
    EXPECT_EQ(sys::RunProgram("/bin/sh", shell, &code), 0);
    if (exitCode != nullptr) *exitCode = code;
    return ReadWholeFile(out);
  }

  // --- what lives in the runtime directory ---

  bool QueueExists(const std::string& name) {
    sys::QueueHandle q = sys::kNoQueue;
    sys::ProcessId owner = 0;
    if (sys::OpenQueue(name, &q, &owner) != 0) return false;
    sys::CloseQueue(q);
    return true;
  }

  // The queues of the runtime directory whose owners are alive.
  std::vector<std::string> LiveQueues() {
    std::vector<std::string> live;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_.path())) {
      if (entry.path().extension() != ".qlock") continue;
      std::string name = entry.path().stem().string();  // QUEUES.OLMSERVE.NET
      for (char& c : name) c = c == '.' ? '\\' : c;
      name = "\\" + name;
      if (QueueExists(name)) live.push_back(name);
    }
    return live;
  }

  // Real pids of the live processes holding an id of the runtime
  // directory, the test process left out.
  std::vector<int> LiveProcesses() {
    std::vector<int> live;
    const int32_t self = sys::OwnRealPid();
    for (const auto& entry : std::filesystem::directory_iterator(runtime_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("PID.", 0) != 0) continue;
      int32_t real = 0;
      const int id = std::atoi(name.substr(4).c_str());
      if (sys::RealPidOfProcessId(static_cast<sys::ProcessId>(id), &real) != 0 || real == self) continue;
      live.push_back(real);
    }
    return live;
  }

  // ShutServer to the services first, then a kill of every process that
  // still holds an id of the runtime directory.
  void StopEverything() {
    for (const char* name : {"\\QUEUES\\OLMSERVE", "\\QUEUES\\OLMSERVE\\NET"}) {
      sys::QueueHandle q = sys::kNoQueue;
      sys::ProcessId owner = 0;
      if (sys::OpenQueue(name, &q, &owner) == 0) {
        sys::WriteQueue(q, kShutServer, 0, nullptr, 15);
        sys::CloseQueue(q);
        PollUntil([&] { return !QueueExists(name); }, 5);
      }
    }
    for (int round = 0; round < 3; ++round) {
      std::vector<sys::ProcessWatch> watches;
      for (int real : LiveProcesses()) {
        sys::ProcessWatch watch;
        if (watch.WatchRealPid(real) != 0) continue;
        kill(real, SIGKILL);
        watches.push_back(std::move(watch));
      }
      for (sys::ProcessWatch& w : watches) w.WaitForEnd(5000);
      if (watches.empty()) break;
    }
  }

  // --- records and logs ---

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
        e.id = std::atoi(RecordField(line, "id").c_str());
        if (id != 0 && e.id != id) continue;
        e.from = std::atoi(RecordField(line, "from").c_str());
        e.payloadHex = RecordField(line, "payload");
        found.push_back(e);
      }
    }
    return found;
  }

  // True when a probe recorded itself under a record file name beginning
  // with `prefix` ("zorvel.5." for the client program as a client).
  bool ProbeRan(const std::string& prefix) const {
    for (const auto& entry : std::filesystem::directory_iterator(records_.path())) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  std::vector<LogEntry> Log(const std::string& file) const { return ReadLogEntries(logs_ / file); }

  // Asks the service for a dump of its buffer list and counts the buffers
  // that are lent (status 2) in that dump. -1 when no dump came.
  int LentBuffersInDump() {
    const auto serviceLog = [&] { return Log("OLMServe.LOG"); };
    const int before = CountLogEntries(serviceLog(), "  status\n");
    if (SendCodeToService(kDumpBufferList) != 0) return -1;
    if (!PollUntil([&] { return CountLogEntries(serviceLog(), "  status\n") >= before + 100; })) return -1;
    const std::vector<LogEntry> log = serviceLog();
    int seen = 0, lent = 0;
    for (auto it = log.rbegin(); it != log.rend() && seen < 100; ++it) {
      if (it->text != "  status\n") continue;
      ++seen;
      lent += it->value == 2 ? 1 : 0;
    }
    return lent;
  }

  const std::string& ProgramDir() const { return programDir_; }
  const sys::testing::ScratchDirectory& Db() const { return db_; }

  std::string output_;
  int beeps_ = 0;
  std::vector<int64_t> sleeps_;
  std::function<void(int sleepNumber)> onSleep_;

 private:
  sys::testing::ScratchDirectory runtime_;
  sys::testing::ScratchDirectory programs_;
  sys::testing::ScratchDirectory logs_;
  sys::testing::ScratchDirectory db_;
  sys::testing::ScratchDirectory records_;
  std::string programDir_;
  int runs_ = 0;
};

}  // namespace olm::testing

#endif  // TOOLS_TESTS_TOOL_RIG_H_
