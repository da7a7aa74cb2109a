// The builder's command line.
//
// Each argument is compared with each form exactly; anything else is
// ignored, and the options may be combined:
//   "-net" or "-NET"             network role (29) instead of the builder's 3
//   "-nocompact" or "-NOCOMPACT" no compaction of large data files
//   "-cd" or "-CD"               work in the current directory
//   "-h" or "-H"                 run only the help-information step
#ifndef BUILDER_BUILDER_OPTIONS_H_
#define BUILDER_BUILDER_OPTIONS_H_

#include <string>
#include <vector>

#include "builder/build_state.h"

namespace builder {

// Sets the option fields of `state` from the arguments (without the
// program name).
void ReadBuilderOptions(const std::vector<std::string>& arguments, BuildState* state);

}  // namespace builder

#endif  // BUILDER_BUILDER_OPTIONS_H_
