#include "foundation/process_info.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

// Static initialisation runs on the main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();
std::atomic<uint32_t> g_nextThreadId{2};
std::atomic<int> g_declaredType{-1};

// A detached program leads its own session and has no controlling
// terminal. /proc/self/stat: "pid (comm) state ppid pgrp session tty ...",
// where comm may itself hold blanks and parentheses.
bool LeadsSessionWithoutTerminal() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long long ppid = 0;
  long long group = 0;
  long long session = 0;
  long long tty = 0;
  if (!(fields >> state >> ppid >> group >> session >> tty)) return false;
  return session == sys::OwnRealPid() && tty == 0;
}

}  // namespace

uint16_t GetOwnPid() { return sys::OwnProcessId(); }

int GetOwnPid(uint16_t* id) {
  sys::ProcessId own = 0;
  const int rc = sys::AcquireProcessId(&own);
  *id = rc == sys::kOk ? own : 0;
  return rc;
}

uint32_t GetOwnTid() {
  if (std::this_thread::get_id() == g_mainThread) return 1;
  thread_local const uint32_t id = g_nextThreadId.fetch_add(1);
  return id;
}

int GetOwnTid(uint32_t* id) {
  *id = GetOwnTid();
  return 0;
}

int GetProcessType(int* type) {
  const int declared = g_declaredType.load();
  if (declared >= 0) {
    *type = declared;
  } else {
    *type = LeadsSessionWithoutTerminal() ? kProcessDetached : kProcessWindowedText;
  }
  return 0;
}

bool IsDetachedProcess() {
  int type = 0;
  GetProcessType(&type);
  return type == kProcessDetached;
}

bool IsWindowedVioProcess() {
  int type = 0;
  GetProcessType(&type);
  return type == kProcessWindowedText;
}

bool IsPmProcess() {
  int type = 0;
  GetProcessType(&type);
  return type == kProcessPm;
}

void SetProcessType(int type) { g_declaredType.store(type < 0 ? -1 : type); }

std::string GetExecutablePath() { return sys::ProgramPath(); }

std::string GetProgramDirectory() { return sys::ProgramDirectory(); }

bool IsProgramOnRemoteDrive() {
  const std::string directory = GetProgramDirectory();
  return !directory.empty() && sys::IsOnRemoteFileSystem(directory);
}

std::string MakePidSuffixedName(const std::string& base) { return MakePidSuffixedName(base, GetOwnPid()); }

std::string MakePidSuffixedName(const std::string& base, unsigned pid) {
  return base + std::to_string(pid >= 1000 ? pid % 1000 : pid);
}

}  // namespace olm
