// OLMKEEP: the keeper program. Everything it does is in the notedb library;
// see notedb/keeper_program.h.
#include <cstdio>

#include "foundation/help_option.h"
#include "notedb/keeper_program.h"

namespace {

const char kUsage[] =
    "Usage: olmkeep [-net | -local]\n"
    "The organizer's keeper: owns the note database in $ZORVELDB and answers the\n"
    "service's note and item requests. The service starts it; it is not run by\n"
    "hand. -net runs it as the network keeper, -local (the default) as the local\n"
    "one. Its log is OLMKeep.LOG in $ZORVEL_LOGDIR.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (olm::IsHelpOption(argv[i])) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  return notedb::KeeperMain(argc, argv);
}
