// The builder program: reads its options, opens its log, enters the
// database directory and runs the full check (or, with "-h", only the
// help-information step). Its exit code is the result: 0 when the database
// is in order, 1 when the database directory cannot be entered, -99 when an
// index node cannot hold three keys, -1 when the default parameter file
// cannot be written or new files cannot be closed, kOrganizerRunsExitCode
// when a keeper has the database open (the run touches nothing then, and
// says that the organizer runs and how to stop it), otherwise the code of
// the failing step.
#ifndef BUILDER_BUILDER_MAIN_H_
#define BUILDER_BUILDER_MAIN_H_

#include <string>
#include <vector>

#include "foundation/database_turn.h"

namespace builder {

// The files are open in a keeper (foundation/database_turn.h).
constexpr int kOrganizerRunsExitCode = olm::kKeeperHoldsFilesExitCode;

// Runs the builder with the arguments (without the program name) and
// returns its exit code.
int RunBuilder(const std::vector<std::string>& arguments);

// The program's entry: runs the builder and ends the process with its
// result.
[[noreturn]] void BuilderMain(int argc, char** argv);

}  // namespace builder

#endif  // BUILDER_BUILDER_MAIN_H_
