#include "builder/builder_main.h"

#include <cstdio>
#include <cstdlib>

#include "builder/build_state.h"
#include "builder/builder_options.h"
#include "builder/builder_write_policy.h"
#include "builder/full_check.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/time_arithmetic.h"

namespace builder {

int RunBuilder(const std::vector<std::string>& arguments) {
  BuildState& b = TheBuild();
  ReadBuilderOptions(arguments, &b);
  InstallBuilderWritePolicy();
  olm::SetFixedTimeZone();
  olm::OpenLog(b.role);
  olm::LogMessage("Build Startup!\n");
  if (!b.stayInCurrentDirectory) {
    // The builder's own flags whatever its role, as the keeper's.
    const int rc = olm::ChangeToDatabaseDirectory(olm::kDatabaseDirFromEnvironment | olm::kDatabaseDirFollowWhere);
    if (rc != 0) {
      olm::LogMessage("FATAL ERROR! Can't change to home directory: %d\n", rc);
      return 1;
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
  olm::LogMessage("Build Shutdown!\n");
  return result;
}

void BuilderMain(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const int result = RunBuilder(arguments);
  std::fflush(stdout);
  std::exit(result);
}

}  // namespace builder
