#include "builder/build_report.h"

#include <map>

namespace builder {
namespace {

// What could not be read of one data file.
struct Unread {
  long setAside = 0;
  std::string aside;  // where the records set aside are kept
  long cutShort = 0;
  uint64_t damagedBytes = 0;
};

struct Report {
  std::vector<std::string> mends;
  std::map<std::string, Unread> unread;  // by the data file's name
  Census census;
  std::string failedFile;
  std::string failure;
};

Report& TheReport() {
  static Report report;
  return report;
}

// A file of the database directory by its name ("./NOTE.OLM" as "NOTE.OLM").
std::string Named(const std::string& file) { return file.rfind("./", 0) == 0 ? file.substr(2) : file; }

// "1 note", "2 notes".
std::string Count(long n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// "N things are in it", and ", L are lost" when fewer than `before`.
std::string KeptAndLost(long kept, long before, const char* thing) {
  std::string text = Count(kept, thing) + (kept == 1 ? " is" : " are") + " in it";
  if (before > kept) text += ", " + std::to_string(before - kept) + (before - kept == 1 ? " is" : " are") + " lost";
  return text;
}

}  // namespace

void NoteMend(const std::string& file, const std::string& what) { TheReport().mends.push_back(Named(file) + what); }

void NoteFailure(const std::string& file, const std::string& cause) {
  Report& r = TheReport();
  if (!r.failure.empty()) return;
  r.failedFile = Named(file);
  r.failure = cause;
}

void NoteRecordSetAside(const std::string& file, const std::string& aside) {
  Unread& u = TheReport().unread[Named(file)];
  ++u.setAside;
  u.aside = Named(aside);
}

void NoteRecordCutShort(const std::string& file) { ++TheReport().unread[Named(file)].cutShort; }

void NoteDamagedStretch(const std::string& file, uint64_t bytes) {
  TheReport().unread[Named(file)].damagedBytes += bytes;
}

void NoteCensus(const Census& census) { TheReport().census = census; }

std::vector<std::string> Mends() {
  const Report& r = TheReport();
  std::vector<std::string> mends = r.mends;
  for (const auto& [file, u] : r.unread) {
    if (u.setAside > 0) {
      mends.push_back(file + ": " + Count(u.setAside, "damaged record") + (u.setAside == 1 ? " is" : " are") +
                      " kept in " + u.aside);
    }
    if (u.cutShort > 0) {
      mends.push_back(file + ": " + Count(u.cutShort, "record") + " cut short by the end of the file " +
                      (u.cutShort == 1 ? "is" : "are") + " lost");
    }
    if (u.damagedBytes > 0) {
      mends.push_back(file + ": " + std::to_string(u.damagedBytes) + " damaged bytes held no record that could be read");
    }
  }
  return mends;
}

std::string FailureCause(int result) {
  const Report& r = TheReport();
  std::string cause = r.failure.empty() ? std::string() : r.failedFile + " " + r.failure + " ";
  return cause + "(error " + std::to_string(result) + ")";
}

std::string CensusText() {
  const Report& r = TheReport();
  const Census& c = r.census;
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  if (c.notes >= 0) add(KeptAndLost(c.notes, c.notesBefore, "note"));
  if (c.memosNamed > 0 && c.memos >= 0) add(KeptAndLost(c.memos, c.memosNamed, "memo"));
  long unreadable = 0;
  for (const auto& [file, u] : r.unread) unreadable += u.setAside + u.cutShort;
  if (unreadable > 0) add(Count(unreadable, "record") + " could not be read");
  return text;
}

std::string BuildSummary(int result, const std::string& directory) {
  std::string text;
  if (result != 0) {
    text = "olmbuild: the database in \"" + directory + "\" could not be repaired: " + FailureCause(result) + "\n";
  } else {
    const std::string census = CensusText();
    text = "olmbuild: the database in \"" + directory + "\" is in order" + (census.empty() ? "" : ": " + census) + "\n";
  }
  for (const std::string& mend : Mends()) text += "olmbuild: " + mend + "\n";
  return text;
}

void ResetBuildReport() { TheReport() = Report{}; }

}  // namespace builder
