// The editor's tests never need a display: Qt's offscreen platform is
// chosen before anything makes an application object, and the scriban
// programs the tests start inherit it.
#include <cstdlib>

namespace {
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();
}  // namespace
