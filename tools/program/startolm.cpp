// STARTOLM: starts, snoozes or stops the service from the command line; see
// tools/start_tool.h.
#include <string>
#include <vector>

#include "tools/start_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return olm::StartToolMain(arguments, olm::DefaultToolRuntime());
}
