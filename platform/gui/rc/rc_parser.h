// Reads a resource file (the project's readable form of dialogs, menus,
// accelerator tables, string tables, pointers, icons and data blocks) into
// the model of rc_model.h. The form is described in platform/gui/rc/README.md.
#ifndef PLATFORM_GUI_RC_RC_PARSER_H_
#define PLATFORM_GUI_RC_RC_PARSER_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/rc/rc_model.h"
#include "platform/gui/rc/rc_symbols.h"

namespace rc {

struct ParseOptions {
  std::vector<std::string> include_dirs;  // searched after the including file's directory
  SymbolTable defines;                    // -D NAME=VALUE, on top of the built-in names
};

struct ParseResult {
  bool ok = false;
  std::string error;                      // "file:line: message" when !ok
  std::vector<std::string> dependencies;  // every file read, the main file first
};

ParseResult ParseResourceFile(const std::string& path, const ParseOptions& options, ResourceFile* out);

// Parses `text` as if it were the file `name` (includes resolve against the
// include directories and the current directory).
ParseResult ParseResourceText(std::string_view text, const std::string& name, const ParseOptions& options,
                              ResourceFile* out);

}  // namespace rc

#endif  // PLATFORM_GUI_RC_RC_PARSER_H_
