// Compiled into every program that links platform_gui (an interface source
// of that target): hooks the libraries above the core into it before main()
// runs, so WinInitialize registers their classes and the queues run their
// filters. Kept out of the libraries, where nothing would pull it into the
// program; installing twice is harmless.
#include "platform/gui/controls/control_classes.h"
#include "platform/gui/frames/frame_classes.h"
#include "platform/gui/services/install.h"

namespace {
const bool kLayersInstalled = [] {
  gui::InstallServices();
  gui::InstallControls();
  gui::InstallFrames();
  return true;
}();
}  // namespace
