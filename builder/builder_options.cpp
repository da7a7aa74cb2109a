/*
 * Folds the arguments into the option fields in one pass; each form sets its own field to a fixed
 * value, so order and repeats make no difference.
 */
#include "builder/builder_options.h"

#include "foundation/roles.h"

namespace builder {

void ReadBuilderOptions(const std::vector<std::string>& arguments, BuildState* state) {
  for (const std::string& argument : arguments) {
    if (argument == "-net" || argument == "-NET") state->role = olm::kRoleNetBuilder;
    if (argument == "-nocompact" || argument == "-NOCOMPACT") state->compactionEnabled = false;
    if (argument == "-cd" || argument == "-CD") state->stayInCurrentDirectory = true;
    if (argument == "-h" || argument == "-H") state->helpUpdateOnly = true;
  }
}

}  // namespace builder
