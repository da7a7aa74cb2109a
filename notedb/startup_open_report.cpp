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

// The builder's summary lines without their program name, each on a line
// of its own; its first line (the database in order, or why it failed)
// only with `withVerdict`.
std::string BuilderSaid(int role, bool withVerdict) {
  std::string said = olm::ReadBuilderSummary(BuilderRoleOf(role));
  const std::string prefix = "olmbuild: ";
  std::string lines;
  size_t at = 0;
  while (at < said.size()) {
    size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    std::string line = said.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    if (!line.empty() && (withVerdict || at != 0)) lines += "\n" + line;
    at = end + 1;
  }
  return lines;
}

long NotesHeld() {
  const isam::FileControlBlock* file = isam::FileSlot(kNoteFile);
  return file != nullptr ? static_cast<long>(file->header.ActiveCount) : -1;
}

}  // namespace

void ReportStartupOpen(int role, int openResult) {
  const std::string database = "The database in \"" + DatabaseDirectory() + "\"";
  olm::DatabaseOpenReport report;
  if (openResult != 0) {
    report.state = olm::DatabaseOpenState::kFailed;
    report.text = database + " cannot be opened (error " + std::to_string(openResult) + ")";
    if (LastOpenRepair() == OpenRepair::kFailed) report.text += "; the builder could not repair it:" + BuilderSaid(role, true);
  } else if (LastOpenRepair() == OpenRepair::kRepaired) {
    report.state = olm::DatabaseOpenState::kRepaired;
    const long notes = NotesHeld();
    report.text = database + " was damaged and has been repaired";
    if (notes >= 0) report.text += ": " + std::to_string(notes) + (notes == 1 ? " note is in it" : " notes are in it");
    report.text += BuilderSaid(role, false);
  } else {
    report.state = olm::DatabaseOpenState::kOpened;
  }
  if (!report.text.empty()) olm::LogMessage(report.text);
  if (const int rc = olm::WriteDatabaseOpenReport(olm::ServiceRoleFor(role), report)) olm::LogMessage("Can't write the open report: %d\n", rc);
  if (report.state == olm::DatabaseOpenState::kRepaired) TellPerson(report.text);
}

}  // namespace notedb
