#include "builder/build_report.h"

namespace builder {
namespace {

struct Report {
  std::vector<std::string> mends;
  std::string failedFile;
  std::string failure;
};

Report& TheReport() {
  static Report report;
  return report;
}

// A file of the database directory by its name ("./NOTE.OLM" as "NOTE.OLM").
std::string Named(const std::string& file) { return file.rfind("./", 0) == 0 ? file.substr(2) : file; }

}  // namespace

void NoteMend(const std::string& file, const std::string& what) { TheReport().mends.push_back(Named(file) + what); }

void NoteFailure(const std::string& file, const std::string& cause) {
  Report& r = TheReport();
  if (!r.failure.empty()) return;
  r.failedFile = Named(file);
  r.failure = cause;
}

const std::vector<std::string>& Mends() { return TheReport().mends; }

std::string FailureCause(int result) {
  const Report& r = TheReport();
  std::string cause = r.failure.empty() ? std::string() : r.failedFile + " " + r.failure + " ";
  return cause + "(error " + std::to_string(result) + ")";
}

std::string BuildSummary(int result, const std::string& directory, long notes) {
  const Report& r = TheReport();
  std::string text;
  if (result != 0) {
    text = "olmbuild: the database in \"" + directory + "\" could not be repaired: " + FailureCause(result) + "\n";
  } else {
    text = "olmbuild: the database in \"" + directory + "\" is in order";
    if (notes >= 0) text += ", " + std::to_string(notes) + (notes == 1 ? " note" : " notes");
    text += "\n";
  }
  for (const std::string& mend : r.mends) text += "olmbuild: " + mend + "\n";
  return text;
}

void ResetBuildReport() { TheReport() = Report{}; }

}  // namespace builder
