#include "builder/definition_file.h"

#include <cstring>

#include "foundation/diagnostic_log.h"
#include "notedb/isam/default_parameter_file.h"
#include "platform/system/file.h"

namespace builder {

int CreateDefinitionFile() {
  const char* text = isam::kDefaultParameterFileText;
  if (sys::ReplaceFileAtomically(kDefinitionFileName, text, std::strlen(text)) != 0) {
    olm::LogMessage("Can't create database definition file\n");
    return -1;
  }
  return 0;
}

}  // namespace builder
