#include "notedb/startup_open_report.h"

#include <string>

#include "foundation/database_open_report.h"
#include "foundation/diagnostic_log.h"
#include "foundation/roles.h"
#include "notedb/isam/engine.h"
#include "notedb/keeper_database.h"
#include "notedb/note_keys.h"
#include "notedb/person_message.h"

namespace notedb {
namespace {

olm::Role BuilderRoleOf(int role) { return role == olm::kRoleNetKeeper ? olm::kRoleNetBuilder : olm::kRoleBuilder; }

// What the builder said of its last run: why it failed (empty when it did
// not), and what it mended, each mend on a line of its own behind a line
// end.
struct BuilderWords {
  std::string failure;
  std::string mends;
};

BuilderWords BuilderSaid(int role) {
  const std::string said = olm::ReadBuilderSummary(BuilderRoleOf(role));
  const size_t end = said.find('\n');
  BuilderWords words;
  words.failure = said.substr(0, end);
  if (end != std::string::npos) words.mends = said.substr(end);
  return words;
}

long NotesHeld() {
  const isam::FileControlBlock* file = isam::FileSlot(kNoteFile);
  return file != nullptr ? static_cast<long>(file->header.ActiveCount) : -1;
}

}  // namespace

void ReportStartupOpening(int role) {
  olm::DatabaseOpenReport report;
  report.state = olm::DatabaseOpenState::kOpening;
  if (const int rc = olm::WriteDatabaseOpenReport(olm::ServiceRoleFor(role), report)) {
    olm::LogMessage("Can't write the open report: %d\n", rc);
  }
}

void ReportStartupOpen(int role, int openResult) {
  const std::string database = "The database in \"" + DatabaseDirectory() + "\"";
  olm::DatabaseOpenReport report;
  if (openResult != 0) {
    report.state = olm::DatabaseOpenState::kFailed;
    const BuilderWords builder = BuilderSaid(role);
    report.text = database + " cannot be opened: ";
    if (LastOpenRepair() == OpenRepair::kFailed && !builder.failure.empty()) {
      report.text += "the builder could not repair it: " + builder.failure;
    } else {
      report.text += "error " + std::to_string(openResult);
    }
  } else if (LastOpenRepair() == OpenRepair::kRepaired) {
    report.state = olm::DatabaseOpenState::kRepaired;
    const long notes = NotesHeld();
    report.text = database + " was damaged and has been repaired";
    if (notes >= 0) report.text += ": " + std::to_string(notes) + (notes == 1 ? " note is in it" : " notes are in it");
    report.text += BuilderSaid(role).mends;
  } else {
    report.state = olm::DatabaseOpenState::kOpened;
  }
  if (!report.text.empty()) olm::LogMessage(report.text);
  if (const int rc = olm::WriteDatabaseOpenReport(olm::ServiceRoleFor(role), report)) olm::LogMessage("Can't write the open report: %d\n", rc);
}

}  // namespace notedb
