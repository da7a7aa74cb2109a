// Writes a parsed resource file as a C++ source: constant tables of
// platform/gui/resource_types.h, registered as one resource module of the
// program before main() runs, and reachable as
//   extern "C" const gui::ResourceModule* olm_resources_<name>();
// (which also lets a static library's consumer pull the tables in).
#ifndef PLATFORM_GUI_RC_RC_EMITTER_H_
#define PLATFORM_GUI_RC_RC_EMITTER_H_

#include <string>

#include "platform/gui/rc/rc_model.h"

namespace rc {

// `name` must be a C identifier; `source_name` is shown in the module and in
// the header comment.
std::string EmitCpp(const ResourceFile& file, const std::string& name, const std::string& source_name);

// True when `name` can be used as the module name.
bool IsValidModuleName(const std::string& name);

}  // namespace rc

#endif  // PLATFORM_GUI_RC_RC_EMITTER_H_
