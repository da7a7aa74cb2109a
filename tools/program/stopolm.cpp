// STOPOLM: stops the service from the command line; see tools/stop_tool.h.
#include <string>
#include <vector>

#include "tools/stop_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return olm::StopToolMain(arguments, olm::DefaultToolRuntime());
}
