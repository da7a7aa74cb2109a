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
// not), its census of the database (empty when it has none), and what it
// mended and could not read, each on a line of its own behind a line end.
struct BuilderWords {
  std::string failure;
  std::string census;
  std::string mends;
};

BuilderWords BuilderSaid(int role) {
  const std::string said = olm::ReadBuilderSummary(BuilderRoleOf(role));
  BuilderWords words;
  const size_t first = said.find('\n');
  words.failure = said.substr(0, first);
  if (first == std::string::npos) return words;
  const size_t second = said.find('\n', first + 1);
  words.census = said.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) words.mends = said.substr(second);
  return words;
}

long NotesHeld() {
  const isam::FileControlBlock* file = isam::FileSlot(kNoteFile);
  return file != nullptr ? static_cast<long>(file->header.ActiveCount) : -1;
}

// The repair in words: what was kept and lost, what the keeper found, and
// what the builder mended and could not read.
std::string RepairText(const std::string& database, int role) {
  const BuilderWords builder = BuilderSaid(role);
  std::string text = database + " was damaged and has been repaired";
  if (!builder.census.empty()) {
    text += ": " + builder.census;
  } else if (const long notes = NotesHeld(); notes >= 0) {
    text += ": " + std::to_string(notes) + (notes == 1 ? " note is in it" : " notes are in it");
  }
  const std::string found = LastDamageFound();
  if (!found.empty()) text += "\nThe keeper found " + found;
  return text + builder.mends;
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
    const BuilderWords builder = BuilderSaid(role);
    report.text = database + " cannot be opened: ";
    if (LastOpenRepair() == OpenRepair::kCutOff) {
      // Nothing the builder found is wrong with it: its repair was cut off.
      report.text = database + " was not repaired: the builder was ended by signal " +
                    std::to_string(LastBuilderCutOff()) +
                    " before it finished, each time it ran\nStarting the organizer again repairs it";
    } else if (LastOpenRepair() == OpenRepair::kFailed && !builder.failure.empty()) {
      report.text += "the builder could not repair it: " + builder.failure;
    } else {
      report.text += "error " + std::to_string(openResult);
    }
  } else {
    report.state = olm::DatabaseOpenState::kOpened;
    if (LastOpenRepair() == OpenRepair::kRepaired) {
      report.state = olm::DatabaseOpenState::kRepaired;
      report.text = RepairText(database, role);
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
  report.text = RepairText("The database in \"" + DatabaseDirectory() + "\"", role);
  olm::LogMessage(report.text);
  // What no window has told yet stays, before this.
  const olm::DatabaseOpenReport untold = olm::ReadDatabaseOpenReport(olm::ServiceRoleFor(role));
  if (untold.state != olm::DatabaseOpenState::kNone && !untold.text.empty()) {
    report.text = untold.text + "\n" + report.text;
  }
  if (const int rc = olm::WriteDatabaseOpenReport(olm::ServiceRoleFor(role), report)) olm::LogMessage("Can't write the open report: %d\n", rc);
}

}  // namespace notedb
