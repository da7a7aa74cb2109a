// Support for the service's tests: a runtime directory per test process
// (the process's 16-bit id is taken from it once and kept), a log
// directory per test with the service's log open, polling with deadlines,
// and reading log entries back.
#ifndef SERVICE_TESTS_SERVICE_TEST_SUPPORT_H_
#define SERVICE_TESTS_SERVICE_TEST_SUPPORT_H_

#include <gtest/gtest.h>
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
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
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
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One log entry: its number and its text (the time stamp left off).
struct LogEntry {
  long long value = 0;
  std::string text;
};

// The entries of a log file ("stamp value text\n\r" each; a text may hold
// line feeds of its own, so entries are split at "\n\r").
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

// The program directory of the build (olmserve, olmprobe, ...).
inline std::string BuildProgram(const std::string& file) { return std::string(OLM_PROGRAM_BINARY_DIR) + "/" + file; }

// A process of the runtime directory that does nothing: olmprobe idling,
// with a 16-bit id of its own. Killed when the object goes.
class IdleProcess {
 public:
  IdleProcess() {
    EXPECT_EQ(sys::StartProgram(BuildProgram("olmprobe"), {"--mode", "idle", "--lifetime", "60"}, &child_), 0);
    EXPECT_TRUE(PollUntil([&] { return sys::ProcessIdOfRealPid(child_.pid(), &id_) == 0; }));
  }
  ~IdleProcess() { Kill(); }
  IdleProcess(const IdleProcess&) = delete;
  IdleProcess& operator=(const IdleProcess&) = delete;

  uint16_t id() const { return id_; }
  int realPid() const { return child_.pid(); }
  void Kill() {
    if (!child_.valid()) return;
    child_.Kill();
    int code = 0;
    child_.Wait(&code, 5000);
  }

 private:
  sys::ChildProcess child_;
  sys::ProcessId id_ = 0;
};

// A test with the process's runtime directory, a log directory of its own
// and the service's log open in it.
class ServiceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVEL_RUNTIME", ProcessRuntimeDirectory().c_str(), 1);
    setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
    CloseLog();
    OpenLog(1);
  }
  void TearDown() override {
    CloseLog();
    sys::SetNowSource(nullptr);
    unsetenv("ZORVEL_LOGDIR");
  }
  std::vector<LogEntry> Log() const { return ReadLogEntries(logs_ / "OLMServe.LOG"); }

  sys::testing::ScratchDirectory logs_;
};

}  // namespace olm::testing

#endif  // SERVICE_TESTS_SERVICE_TEST_SUPPORT_H_
