// The client's tests never need a display: Qt's offscreen platform is chosen
// before main() makes any application object (a value set by the caller's
// environment wins).
#include <cstdlib>

namespace {
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();
}  // namespace
