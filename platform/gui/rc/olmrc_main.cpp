// olmrc: the project's resource compiler.
//
//   olmrc --name NAME -o OUT.cpp [-d OUT.d] [-I DIR]... [-D NAME=VALUE]... FILE.rc
//
// Reads FILE.rc (see README.md in this folder) and writes OUT.cpp, a C++
// source with the resources as constant tables registered as one resource
// module of the program. -d writes a make-style dependency file listing every
// file read. Errors go to standard error as "file:line: message"; the exit
// code is then 1 and no output is written.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/gui/rc/rc_emitter.h"
#include "platform/gui/rc/rc_parser.h"

namespace {

int Usage() {
  std::cerr << "usage: olmrc --name NAME -o OUT.cpp [-d OUT.d] [-I DIR]... [-D NAME=VALUE]... FILE.rc\n";
  return 2;
}

// Writes beside the target and renames, so a failed run never leaves a
// half-written source for the build to compile.
bool WriteFileReplacing(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string EscapeForDepfile(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name, output, depfile, input;
  rc::ParseOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&](std::string* value) {
      if (i + 1 >= argc) return false;
      *value = argv[++i];
      return true;
    };
    std::string value;
    if (arg == "--name") {
      if (!next(&name)) return Usage();
    } else if (arg == "-o") {
      if (!next(&output)) return Usage();
    } else if (arg == "-d") {
      if (!next(&depfile)) return Usage();
    } else if (arg == "-I") {
      if (!next(&value)) return Usage();
      options.include_dirs.push_back(value);
    } else if (arg == "-D") {
      if (!next(&value)) return Usage();
      const auto eq = value.find('=');
      const std::string symbol = value.substr(0, eq);
      long long number = 1;
      if (eq != std::string::npos) {
        char* end = nullptr;
        number = std::strtoll(value.c_str() + eq + 1, &end, 0);
        if (end == nullptr || *end != '\0') {
          std::cerr << "olmrc: -D " << value << ": the value must be a number\n";
          return 2;
        }
      }
      options.defines[symbol] = number;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (input.empty()) {
      input = arg;
    } else {
      return Usage();
    }
  }
  if (name.empty() || output.empty() || input.empty()) return Usage();
  if (!rc::IsValidModuleName(name)) {
    std::cerr << "olmrc: --name " << name << ": must be a C identifier\n";
    return 2;
  }

  rc::ResourceFile file;
  const rc::ParseResult result = rc::ParseResourceFile(input, options, &file);
  if (!result.ok) {
    std::cerr << result.error << "\n";
    return 1;
  }
  std::string source_name = input;
  if (const auto slash = source_name.rfind('/'); slash != std::string::npos) source_name.erase(0, slash + 1);
  if (!WriteFileReplacing(output, rc::EmitCpp(file, name, source_name))) {
    std::cerr << "olmrc: cannot write " << output << "\n";
    return 1;
  }
  if (!depfile.empty()) {
    std::string text = EscapeForDepfile(output) + ":";
    for (const auto& d : result.dependencies) text += " \\\n  " + EscapeForDepfile(d);
    text += "\n";
    if (!WriteFileReplacing(depfile, text)) {
      std::cerr << "olmrc: cannot write " << depfile << "\n";
      return 1;
    }
  }
  return 0;
}
