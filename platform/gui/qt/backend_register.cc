// Compiled into every program that links platform_gui_qt (an interface
// source of that library): makes the Qt backend the program's backend
// before main() runs. Kept out of the library itself, where nothing would
// pull it into the program.
#include "platform/gui/core/backend.h"
#include "platform/gui/qt/backend_qt.h"

namespace {
const bool kQtBackendRegistered = [] {
  gui::SetBackendFactory(&gui::qt::MakeQtBackend);
  return true;
}();
}  // namespace
