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

}  // namespace

void NoteMend(const std::string& what) { TheReport().mends.push_back(what); }

void NoteFailure(const std::string& file, const std::string& cause) {
  Report& r = TheReport();
  if (!r.failure.empty()) return;
  r.failedFile = file;
  r.failure = cause;
}

const std::vector<std::string>& Mends() { return TheReport().mends; }

std::string BuildSummary(int result, const std::string& directory, long notes) {
  const Report& r = TheReport();
  std::string text;
  if (result != 0) {
    text = "olmbuild: the database in \"" + directory + "\" could not be checked";
    if (!r.failure.empty()) text += ": " + r.failedFile + " " + r.failure;
    text += " (error " + std::to_string(result) + ")\n";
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
