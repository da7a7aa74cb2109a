/*
 * Answers what a process asks about itself: ids, type, program location and a name suffix. Process
 * and program facts come from the sys layer, while thread numbers and the declared type live here
 * in atomics that threads may share. The type predicates go through GetProcessType, so one
 * SetProcessType call changes their answers together.
 */
#include "foundation/process_info.h"

#include <atomic>
#include <thread>

#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

// Static initialisation runs on the main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();
// Starts at 2 because 1 belongs to the main thread.
std::atomic<uint32_t> g_nextThreadId{2};
// -1 means nothing is declared, and GetProcessType then judges by the session.
std::atomic<int> g_declaredType{-1};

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
  // Initialised once per thread, on its first call, so numbers follow the order of asking, not of
  // creation.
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
    *type = sys::IsSessionLeaderWithoutTerminal() ? kProcessDetached : kProcessWindowedText;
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

// Any negative type withdraws the declaration.
void SetProcessType(int type) { g_declaredType.store(type < 0 ? -1 : type); }

std::string GetExecutablePath() { return sys::ProgramPath(); }

std::string GetProgramDirectory() { return sys::ProgramDirectory(); }

bool IsProgramOnRemoteDrive() {
  const std::string directory = GetProgramDirectory();
  return !directory.empty() && sys::IsOnRemoteFileSystem(directory);
}

std::string MakePidSuffixedName(const std::string& base) { return MakePidSuffixedName(base, GetOwnPid()); }

std::string MakePidSuffixedName(const std::string& base, unsigned pid) {
  // Keeps the last three digits without padding: 12345 gives "345", but 12007 and 7 both give "7".
  return base + std::to_string(pid >= 1000 ? pid % 1000 : pid);
}

}  // namespace olm
