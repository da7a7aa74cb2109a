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

long NotesHeld() {
  const isam::FileControlBlock* file = isam::FileSlot(kNoteFile);
  return file != nullptr ? static_cast<long>(file->header.ActiveCount) : -1;
}

// The repair in words: what the builder saw damaged, kept and lost, and
// what it mended. Damage the keeper found is a damaged database whatever
// the builder saw (its index rebuilds are routine); the keeper's words of
// it are in its log.
std::string RepairText(int role) {
  const olm::BuilderSummary builder = olm::ReadBuilderSummary(BuilderRoleOf(role));
  std::string census = builder.census;
  if (census.empty()) {
    if (const long notes = NotesHeld(); notes >= 0) {
      census = std::to_string(notes) + (notes == 1 ? " note is in it" : " notes are in it");
    }
  }
  const std::string found = LastDamageFound();
  if (!found.empty()) olm::LogPair("Repaired damage found:", found);
  olm::RepairScope scope = builder.scope;
  if (scope != olm::RepairScope::kDefinitionFile || !found.empty()) scope = olm::RepairScope::kDatabase;
  std::string text = olm::RepairHeadline(DatabaseDirectory(), scope, census);
  for (const std::string& line : builder.lines) text += "\n" + line;
  return text;
}

}  // namespace

void ReportStartupOpening(int role) {
  olm::DatabaseOpenReport report;
  report.state = olm::DatabaseOpenState::kOpening;
  if (const int rc = olm::WriteDatabaseOpenReport(olm::ServiceRoleFor(role), report)) {
    olm::LogMessage("Can't write the open report: %d\n", rc);
  }
}

void ReportStartupOpen(int role, int openResult, const std::string& notice) {
  const std::string database = "The database in \"" + DatabaseDirectory() + "\"";
  olm::DatabaseOpenReport report;
  if (openResult != 0) {
    report.state = olm::DatabaseOpenState::kFailed;
    const olm::BuilderSummary builder = olm::ReadBuilderSummary(BuilderRoleOf(role));
    report.text = database + " cannot be opened: ";
    if (LastOpenRepair() == OpenRepair::kCutOff) {
      // Nothing the builder found is wrong with it: its repair was cut off.
      report.text = database + " was not repaired: the builder was ended by signal " +
                    std::to_string(LastBuilderCutOff()) +
                    " before it finished, each time it ran\nStarting the organizer again repairs it";
    } else if (LastOpenRepair() == OpenRepair::kHeldElsewhere) {
      // This session's service runs one keeper: the one that has the
      // files is another session's (su, cron, another runtime directory).
      report.text += "another organizer, started in another session, has it open; stop that one first "
                     "(\"stopolm -w\" in that session), then start this one again";
    } else if (LastOpenRepair() == OpenRepair::kFailed && !builder.failure.empty()) {
      report.text += "the builder could not repair it: " + builder.failure;
    } else {
      report.text += "error " + std::to_string(openResult);
    }
  } else {
    report.state = olm::DatabaseOpenState::kOpened;
    if (LastOpenRepair() == OpenRepair::kRepaired) {
      report.state = olm::DatabaseOpenState::kRepaired;
      report.text = RepairText(role);
    }
    if (!notice.empty()) report.text += (report.text.empty() ? "" : "\n") + notice;
  }
  if (!report.text.empty()) olm::LogMessage(report.text);
  if (const int rc = olm::WriteDatabaseOpenReport(olm::ServiceRoleFor(role), report)) olm::LogMessage("Can't write the open report: %d\n", rc);
}

void ReportRepairSinceStart(int role) {
  if (LastOpenRepair() != OpenRepair::kRepaired) return;
  olm::DatabaseOpenReport report;
  report.state = olm::DatabaseOpenState::kRepaired;
  report.text = RepairText(role);
  olm::LogMessage(report.text);
  // What no window has told yet stays, before this.
  const olm::DatabaseOpenReport untold = olm::ReadDatabaseOpenReport(olm::ServiceRoleFor(role));
  if (untold.state != olm::DatabaseOpenState::kNone && !untold.text.empty()) {
    report.text = untold.text + "\n" + report.text;
  }
  if (const int rc = olm::WriteDatabaseOpenReport(olm::ServiceRoleFor(role), report)) olm::LogMessage("Can't write the open report: %d\n", rc);
}

}  // namespace notedb
