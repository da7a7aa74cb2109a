/*
 * Turns environment variables into directories, and drive-letter paths into Linux ones.
 * MapDrivePath checks the shape with IsDrivePath, takes the root from DriveDirectory and joins the
 * rest to it. The file system is not consulted, so a returned directory need not exist.
 */
#include "foundation/port_paths.h"

#include <cctype>
#include <cstdlib>

#include "platform/system/result_codes.h"

namespace olm {
namespace {

// Unset and set to nothing both come back empty, so callers test for empty alone.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string LogDirectoryPath() {
  std::string directory = Environment("ZORVEL_LOGDIR");
  if (!directory.empty()) return directory;
  directory = Environment("XDG_STATE_HOME");
  if (!directory.empty()) return directory + "/vexmoor/olmlog";
  directory = HomeDirectoryPath();
  if (!directory.empty()) return directory + "/.local/state/vexmoor/olmlog";
  return std::string();
}

std::string HomeDirectoryPath() { return Environment("HOME"); }

bool IsDrivePath(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

std::string DriveDirectory(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  // Keeps any other letter a locale's isalpha accepts out of the variable name.
  if (upper < 'A' || upper > 'Z') return std::string();
  const std::string variable = std::string("ZORVEL_DRIVE_") + upper;
  std::string directory = Environment(variable.c_str());
  if (directory.empty() && upper == 'C') directory = HomeDirectoryPath();
  return directory;
}

int MapDrivePath(const std::string& path, std::string* mapped) {
  if (!IsDrivePath(path)) {
    *mapped = path;
    return sys::kOk;
  }
  std::string root = DriveDirectory(path[0]);
  if (root.empty()) {
    mapped->clear();
    return sys::kErrorInvalidDrive;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // Drops letter, colon and one separator: with root "/data/", "D:\OLM\x" leaves "OLM/x" and gives
  // "/data/OLM/x".
  std::string rest = path.substr(3);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  // A bare "D:\" maps to the root itself, with no slash added.
  if (rest.empty()) {
    *mapped = root;
  } else {
    *mapped = root == "/" ? "/" + rest : root + "/" + rest;
  }
  return sys::kOk;
}

}  // namespace olm
