/*
 * Finds the processes registered in the runtime directory through its PID. files, and signals them
 * until a scan finds none. Each scan turns the number in a file name into a real pid and reads the
 * name from /proc. Nothing is kept between rounds, so processes that register during the shutdown
 * are caught too.
 */
#include "platform/system/bench/runtime_processes.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system/process_id.h"
#include "platform/system/runtime_dir.h"

namespace sys {

namespace {

// Streams to the end because /proc files report no useful size. A file that cannot be opened gives
// an empty string, as when the process has just ended.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The command line: arguments separated by zero bytes; the program's file
// name and its arguments name it.
std::string NameOf(int pid) {
  const std::string cmdline = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
  std::string name;
  for (size_t at = 0; at < cmdline.size();) {
    const size_t end = cmdline.find('\0', at);
    std::string word = cmdline.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Only the first word loses its directory: "/opt/bin/zorvel", "-r" becomes "zorvel -r".
    if (name.empty()) word = std::filesystem::path(word).filename().string();
    name += (name.empty() ? "" : " ") + word;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return name;
}

}  // namespace

std::vector<RuntimeProcess> ProcessesOfRuntimeDirectory() {
  std::vector<RuntimeProcess> live;
  std::string runtime;
  // An empty list is also the result when the directory cannot be determined or opened.
  if (GetRuntimeDirectory(&runtime) != 0) return live;
  const int32_t self = OwnRealPid();
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(runtime, failed)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("PID.", 0) != 0) continue;
    int32_t real = 0;
    const int id = std::atoi(file.c_str() + 4);
    // A suffix that is not a number parses as 0 and is dropped, and the upper bound is checked
    // before the cast. Leaving out this process keeps the caller from signalling itself.
    if (id <= 0 || id > 65535 || RealPidOfProcessId(static_cast<ProcessId>(id), &real) != 0 || real == self) continue;
    live.push_back({real, NameOf(real)});
  }
  std::sort(live.begin(), live.end(), [](const RuntimeProcess& a, const RuntimeProcess& b) { return a.pid < b.pid; });
  return live;
}

bool EndProcessesOfRuntimeDirectory() {
  for (int round = 0; round < 50; ++round) {
    const std::vector<RuntimeProcess> left = ProcessesOfRuntimeDirectory();
    if (left.empty()) return true;
    // Rounds 0 to 9, 100 ms apart, give about a second of SIGTERM; rounds 10 to 49 use SIGKILL.
    for (const RuntimeProcess& p : left) kill(p.pid, round < 10 ? SIGTERM : SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The last round's signals have not been checked yet, so one more scan decides.
  return ProcessesOfRuntimeDirectory().empty();
}

}  // namespace sys
