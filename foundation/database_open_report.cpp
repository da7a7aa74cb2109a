/*
 * Passes the outcome of a database open, and a builder run's summary, between processes through
 * small text files, one of each kind per role. Writers lay out state or scope words and free text
 * line by line and replace the file in one step; readers split the text again and fall back to an
 * empty result when it is missing or not understood. The wait combines polling the report with a
 * look at whether the keeper's queue still exists, so it relies on the keeper writing before it
 * gives up that queue.
 */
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

// The empty path that PathFor gives on failure becomes -1 here; other results come from the file
// replacement.
int WriteText(const std::string& path, const std::string& text) {
  if (path.empty()) return -1;
  return sys::ReplaceFileAtomically(path, text.data(), text.size());
}

// A file that cannot be opened reads as empty text, so callers cannot tell it from an empty file.
std::string ReadText(const std::string& path) {
  if (path.empty()) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// These words are the first line of the report file, and the reader matches against them too, so
// writer and reader stay in step. A state added here must also join the list in
// ReadDatabaseOpenReport.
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

// Opens the queue only as a probe and closes it at once. Every failure to open counts as absent,
// whatever the error.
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

// "A\nB" becomes "A.\nB."; empty text stays empty rather than turning into a lone stop.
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
  // Without a line end there is no complete state word, so the result is kNone. "repaired\nA\nB"
  // gives kRepaired with the text "A\nB"; an unknown word leaves kNone and drops the text.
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

// Reads at least once, even with a deadline already past. The second read after the queue is found
// gone catches a report written between the first read and the probe. At the deadline the result
// still says kOpening.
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

// The summary's file: the failure, the census and the scope's word on
// the first three lines, then a line for each sentence.
constexpr const char* kScopeWords[] = {"", "definition", "database", "memos"};

// The scope's number indexes kScopeWords, so that table must follow the order of RepairScope.
// Failure and census must hold no line end, or the later lines shift: an empty failure, census
// "C", kDatabase and one line "A" give "\nC\ndatabase\nA".
int WriteBuilderSummary(Role builderRole, const BuilderSummary& summary) {
  std::string text = summary.failure + "\n" + summary.census + "\n" + kScopeWords[static_cast<int>(summary.scope)];
  for (const std::string& line : summary.lines) text += "\n" + line;
  return WriteText(PathFor("BUILT", builderRole), text);
}

BuilderSummary ReadBuilderSummary(Role builderRole) {
  const std::string text = ReadText(PathFor("BUILT", builderRole));
  std::vector<std::string> lines;
  size_t from = 0;
  // Empty lines are kept because position gives meaning: "\n\n" yields three empty lines, which is
  // a summary with nothing to say.
  for (size_t end = text.find('\n'); !text.empty(); end = text.find('\n', from)) {
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  BuilderSummary summary;
  if (lines.size() > 0) summary.failure = lines[0];
  if (lines.size() > 1) summary.census = lines[1];
  if (lines.size() > 2) {
    for (int scope = 0; scope < static_cast<int>(std::size(kScopeWords)); ++scope) {
      if (lines[2] == kScopeWords[scope]) summary.scope = static_cast<RepairScope>(scope);
    }
  }
  if (lines.size() > 3) summary.lines.assign(lines.begin() + 3, lines.end());
  return summary;
}

// The census follows a colon, with no final stop, which ReportSentences would add.
std::string RepairHeadline(const std::string& directory, RepairScope scope, const std::string& census) {
  const std::string database = "database in \"" + directory + "\"";
  std::string text;
  switch (scope) {
    case RepairScope::kNothing: text = "The " + database + " is in order"; break;
    case RepairScope::kDefinitionFile: text = "The definition file of the " + database + " was damaged and has been made anew"; break;
    case RepairScope::kDatabase: text = "The " + database + " was damaged and has been repaired"; break;
    case RepairScope::kMemosMissing: text = "The " + database + " is in order, but memos are missing"; break;
  }
  return census.empty() ? text : text + ": " + census;
}

void ForgetBuilderSummary(Role builderRole) {
  const std::string path = PathFor("BUILT", builderRole);
  if (!path.empty() && sys::PathExists(path)) sys::DeleteFile(path);
}

}  // namespace olm
