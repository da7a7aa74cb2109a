#include "tests/support/log_entries.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace olm::testing {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // In bulk: tests poll files every few milliseconds, and a character at a
  // time costs many times more in the unoptimised sanitizer build.
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

std::vector<LogEntry> ReadLogEntries(const std::string& path) {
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

bool HasLogEntry(const std::vector<LogEntry>& entries, const std::string& text, long long value) {
  for (const LogEntry& e : entries) {
    if (e.text == text && e.value == value) return true;
  }
  return false;
}

int CountLogEntries(const std::vector<LogEntry>& entries, const std::string& text) {
  int n = 0;
  for (const LogEntry& e : entries) n += e.text == text ? 1 : 0;
  return n;
}

}  // namespace olm::testing
