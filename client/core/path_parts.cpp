/*
 * Cuts and inspects paths purely as text: apart from the length limit, which the system supplies,
 * nothing here asks whether a path exists.
 */
#include "client/core/path_parts.h"

#include <cctype>

#include "platform/system/file.h"

namespace olm {
namespace {

bool BeginsWithDrive(const std::string& path) {
  // The cast keeps characters above 127 from reaching isalpha as negative values, which it does
  // not accept.
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

}  // namespace

int GetMaxPathLength() { return sys::MaxPathLength(); }

void CutAfterDrive(std::string* path) {
  if (BeginsWithDrive(*path)) {
    path->resize(2);
  } else if (path->size() != 1) {
    path->clear();
  }
}

std::optional<std::string> FindDrivePart(const std::string& path) {
  if (BeginsWithDrive(path) || path.size() == 1) return path;
  return std::nullopt;
}

void StripLastPathPart(std::string* path) {
  const size_t last = path->find_last_of("\\/");
  // The separator goes too: "C:\FILE" becomes "C:", and "/etc" becomes empty.
  path->resize(last == std::string::npos ? 0 : last);
}

void StripExtensionPart(std::string* name) {
  const size_t dot = name->rfind('.');
  name->resize(dot == std::string::npos ? 0 : dot);
}

std::optional<size_t> FindExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return dot;
}

}  // namespace olm
