/*
 * Reads the environment at each call to decide whether windows can open; an empty variable counts
 * as unset.
 */
#include "platform/gui/core/display_presence.h"

#include <cstdlib>

namespace gui {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool HaveDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

bool CanOpenWindows() { return HaveDisplay() || IsSet("QT_QPA_PLATFORM"); }

}  // namespace gui
