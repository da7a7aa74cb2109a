#include "foundation/database_open_report.h"

#include <fstream>
#include <iterator>

#include "foundation/queue_names.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/queue.h"
#include "platform/system/runtime_dir.h"

namespace olm {
namespace {

constexpr int64_t kPollMs = 50;

// The runtime file of a text kept for role `role`; "" when the runtime
// directory cannot be had.
std::string PathFor(const char* what, Role role) {
  std::string path;
  const std::string name = std::string("\\DATABASE\\") + what + "\\" + std::to_string(role);
  if (sys::RuntimeObjectPath(name, ".txt", &path) != 0) return "";
  return path;
}

int WriteText(const std::string& path, const std::string& text) {
  if (path.empty()) return -1;
  return sys::ReplaceFileAtomically(path, text.data(), text.size());
}

std::string ReadText(const std::string& path) {
  if (path.empty()) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* StateWord(DatabaseOpenState state) {
  switch (state) {
    case DatabaseOpenState::kOpening: return "opening";
    case DatabaseOpenState::kOpened: return "opened";
    case DatabaseOpenState::kRepaired: return "repaired";
    case DatabaseOpenState::kFailed: return "failed";
    case DatabaseOpenState::kNone: break;
  }
  return "";
}

bool KeeperQueuePresent(Role serviceRole) {
  std::string name;
  MakeQueueName(&name, kRequestQueue, serviceRole == kRoleNetService ? kRoleNetKeeper : kRoleKeeper, 0);
  sys::QueueHandle queue = sys::kNoQueue;
  sys::ProcessId owner = 0;
  if (sys::OpenQueue(name, &queue, &owner) != 0) return false;
  sys::CloseQueue(queue);
  return true;
}

}  // namespace

std::string ReportSentences(const std::string& text) {
  if (text.empty()) return text;
  std::string sentences;
  for (const char c : text) sentences += c == '\n' ? std::string(".\n") : std::string(1, c);
  return sentences + ".";
}

int WriteDatabaseOpenReport(Role serviceRole, const DatabaseOpenReport& report) {
  return WriteText(PathFor("OPENED", serviceRole), std::string(StateWord(report.state)) + "\n" + report.text);
}

DatabaseOpenReport ReadDatabaseOpenReport(Role serviceRole) {
  const std::string text = ReadText(PathFor("OPENED", serviceRole));
  const size_t end = text.find('\n');
  DatabaseOpenReport report;
  if (end == std::string::npos) return report;
  const std::string word = text.substr(0, end);
  for (DatabaseOpenState state : {DatabaseOpenState::kOpening, DatabaseOpenState::kOpened,
                                  DatabaseOpenState::kRepaired, DatabaseOpenState::kFailed}) {
    if (word == StateWord(state)) report.state = state;
  }
  if (report.state != DatabaseOpenState::kNone) report.text = text.substr(end + 1);
  return report;
}

void ForgetDatabaseOpenReport(Role serviceRole) {
  const std::string path = PathFor("OPENED", serviceRole);
  if (!path.empty() && sys::PathExists(path)) sys::DeleteFile(path);
}

DatabaseOpenReport AwaitDatabaseOpenReport(Role serviceRole, int64_t deadlineMs) {
  const int64_t end = sys::DeadlineAfter(deadlineMs);
  for (;;) {
    DatabaseOpenReport report = ReadDatabaseOpenReport(serviceRole);
    if (report.state != DatabaseOpenState::kOpening) return report;
    // The keeper holds its queue from before its open until it ends, and
    // writes its report before it lets the queue go: without the queue
    // (ended, or a service that has none here) no report is to come.
    if (!KeeperQueuePresent(serviceRole)) return ReadDatabaseOpenReport(serviceRole);
    if (sys::MonotonicMilliseconds() >= end) return report;
    sys::SleepMilliseconds(kPollMs);
  }
}

int WriteBuilderSummary(Role builderRole, const std::string& text) {
  return WriteText(PathFor("BUILT", builderRole), text);
}

std::string ReadBuilderSummary(Role builderRole) { return ReadText(PathFor("BUILT", builderRole)); }

void ForgetBuilderSummary(Role builderRole) {
  const std::string path = PathFor("BUILT", builderRole);
  if (!path.empty() && sys::PathExists(path)) sys::DeleteFile(path);
}

}  // namespace olm
