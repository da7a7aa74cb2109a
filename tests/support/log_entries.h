// Reading back what programs wrote: whole files, and the entries of a
// diagnostic log ("stamp value text\n\r" each; a text may hold line feeds
// of its own, so entries are split at "\n\r").
#ifndef TESTS_SUPPORT_LOG_ENTRIES_H_
#define TESTS_SUPPORT_LOG_ENTRIES_H_

#include <string>
#include <vector>

namespace olm::testing {

// The bytes of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// One log entry: its number and its text (the time stamp left off).
struct LogEntry {
  long long value = 0;
  std::string text;
};

std::vector<LogEntry> ReadLogEntries(const std::string& path);
bool HasLogEntry(const std::vector<LogEntry>& entries, const std::string& text, long long value);
int CountLogEntries(const std::vector<LogEntry>& entries, const std::string& text);

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_LOG_ENTRIES_H_
