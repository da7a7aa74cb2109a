/*
 * Turns the argument vector into a role and a comma-separated text into three waits. Parsing
 * gathers the numbers in a local array and writes the result only once the whole text has passed,
 * so a bad third number cannot leave the first two changed.
 */
#include "notedb/keeper_options.h"

#include <cstdlib>
#include <string_view>

namespace notedb {

olm::Role ParseKeeperCommandLine(int argc, const char* const* argv) {
  olm::Role role = olm::kRoleKeeper;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i] != nullptr ? argv[i] : "";
    if (a == "-net" || a == "/net" || a == "-NET" || a == "/NET") role = olm::kRoleNetKeeper;
    if (a == "-local" || a == "/local" || a == "-LOCAL" || a == "/LOCAL") role = olm::kRoleKeeper;
  }
  return role;
}

bool ParseKeeperWaits(const char* text, KeeperWaits* waits) {
  if (text == nullptr) return false;
  int values[3];
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    // strtol would also take leading spaces and a sign, so the first character must be a digit.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // On overflow strtol returns LONG_MAX, which this range refuses too.
    if (v < 1 || v > 3600) return false;
    values[i] = static_cast<int>(v);
    p = end;
    if (i < 2) {
      if (*p != ',') return false;
      ++p;
    }
  }
  if (*p != '\0') return false;
  waits->idle = values[0];
  waits->idleWithViews = values[1];
  waits->hold = values[2];
  return true;
}

KeeperWaits ReadKeeperWaits() {
  KeeperWaits waits;
  // The result can be ignored: on failure waits still holds its defaults.
  ParseKeeperWaits(std::getenv(kKeeperWaitsVariable), &waits);
  return waits;
}

}  // namespace notedb
