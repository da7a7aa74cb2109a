#include "builder/builder_main.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "builder/build_report.h"
#include "builder/build_state.h"
#include "builder/builder_options.h"
#include "builder/builder_write_policy.h"
#include "builder/database_layout.h"
#include "builder/definition_file.h"
#include "builder/full_check.h"
#include "foundation/database_turn.h"
#include "foundation/database_open_report.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/help_option.h"
#include "foundation/time_arithmetic.h"
#include "notedb/isam/file_header.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace builder {

namespace {

const char kUsage[] =
    "Usage: olmbuild [-net] [-nocompact] [-cd] [-h]\n"
    "Creates the note database in $ZORVELDB (or where its WHERE.OLM points) when\n"
    "it is missing, else checks, repairs and compacts it; run it while the\n"
    "service is stopped (the keeper runs it by itself when a file needs repair).\n"
    "  -net        work as the network builder\n"
    "  -nocompact  do not compact large files\n"
    "  -cd         work in the current directory, not in $ZORVELDB\n"
    "  -h          only the help-information step (which does nothing here)\n"
    "The exit code is 0 when the database is in order; what was done goes to\n"
    "OLMBuild.LOG in $ZORVEL_LOGDIR.\n";

// Says on the terminal what the run did, or why it failed (the log holds
// every step).
void PrintSummary(int result) {
  char here[4096];
  const std::string directory = getcwd(here, sizeof here) != nullptr ? here : ".";
  const std::string text = BuildSummary(result, directory);
  std::fputs(text.c_str(), result == 0 ? stdout : stderr);
  // Kept for the keeper that ran the builder, which tells the person.
  olm::WriteBuilderSummary(TheBuild().role, Summary(result));
}

int32_t Clamped(int64_t ms) { return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX)); }

// A keeper has the database open: the organizer runs (in this session or
// another). Its files are left alone; the person learns what to do, and a
// keeper that ran this builder passes the same words on.
void TellOrganizerRuns() {
  char here[4096];
  const std::string directory = getcwd(here, sizeof here) != nullptr ? here : ".";
  const std::string cause = "the organizer is running and has the database in \"" + directory +
                            "\" open, so nothing was checked or changed; stop it with \"stopolm -w\", "
                            "then run olmbuild again";
  std::fputs(("olmbuild: " + cause + "\n").c_str(), stderr);
  olm::BuilderSummary summary;
  summary.failure = cause;
  olm::WriteBuilderSummary(TheBuild().role, summary);
}

}  // namespace

int RunBuilder(const std::vector<std::string>& arguments) {
  BuildState& b = TheBuild();
  ReadBuilderOptions(arguments, &b);
  InstallBuilderWritePolicy();
  olm::SetFixedTimeZone();
  // Another run (of this database or of another with the same log
  // directory) may write the log: its log is left whole, and this run
  // waits for it, as for the database's turn below; the person is told
  // once.
  bool told = false;
  const auto tellWait = [&told] {
    if (!told) {
      std::fputs("olmbuild: another build is running; waiting for it to end\n", stderr);
      std::fflush(stderr);
    }
    told = true;
  };
  const int64_t logWaitBegan = sys::MonotonicMilliseconds();
  olm::OpenLog(b.role);
  while (olm::LogOpenResult() == sys::kErrorSharingViolation) {
    tellWait();
    sys::SleepMilliseconds(olm::kDatabaseTurnPollMs);
    olm::OpenLog(b.role);
  }
  const int64_t logWaitedMs = told ? sys::MonotonicMilliseconds() - logWaitBegan : 0;
  olm::LogMessage("Build Startup!\n");
  if (logWaitedMs > 0) olm::LogMessage("Waited for the log of another build, ms: %d\n", Clamped(logWaitedMs));
  if (!b.stayInCurrentDirectory) {
    // The builder's own flags whatever its role, as the keeper's.
    const int rc = olm::ChangeToDatabaseDirectory(olm::kDatabaseDirFromEnvironment | olm::kDatabaseDirFollowWhere);
    if (rc != 0) {
      olm::LogMessage("FATAL ERROR! Can't change to home directory: %d\n", rc);
      // Whoever ran it by hand learns it here, not only from the log.
      const char* named = std::getenv("ZORVELDB");
      if (named == nullptr) named = std::getenv("zorveldb");
      std::fprintf(stderr, "olmbuild: can't enter the database directory %s (error %d)\n",
                   named != nullptr ? named : "(ZORVELDB is not set)", rc);
      return 1;
    }
  }
  // The database's turn, held until the run's end: a run under way (one
  // whose keeper was killed, one from another session) is left to finish
  // first; a keeper that has the files open keeps them
  // (foundation/database_turn.h).
  std::optional<olm::DatabaseTurn> turn;
  if (!b.helpUpdateOnly) {
    turn.emplace(".", olm::DatabaseTurn::Kind::kBuild, tellWait);
    if (turn->waitedMs() > 0) {
      olm::LogMessage("Waited for another build to end, ms: %d\n", Clamped(turn->waitedMs()));
    }
    if (turn->markerError() != 0) olm::LogMessage("Can't mark the build as running: %d\n", turn->markerError());
    if (turn->keeperHoldsFiles()) {
      olm::LogMessage("Database is open in a keeper; nothing done.\n");
      TellOrganizerRuns();
      olm::LogMessage("Build Shutdown!\n");
      return kOrganizerRunsExitCode;
    }
  }
  int result;
  if (b.helpUpdateOnly) {
    olm::LogMessage("Help update only...\n");
    result = RebuildHelpInfo(b.role);
  } else {
    olm::LogMessage("Full database check...\n");
    result = FullDatabaseCheck();
  }
  FreeBuildMemory();
  if (!b.helpUpdateOnly) PrintSummary(result);
  olm::LogMessage("Build Shutdown!\n");
  return result;
}

void BuilderMain(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (olm::IsHelpWord(argv[i])) {
      std::fputs(kUsage, stdout);
      std::fflush(stdout);
      std::exit(0);
    }
    arguments.emplace_back(argv[i]);
  }
  const int result = RunBuilder(arguments);
  std::fflush(stdout);
  std::exit(result);
}

}  // namespace builder
