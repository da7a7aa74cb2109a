// STOPOLM: the stop tool. Everything it does is in the tools library; see
// tools/stop_tool.h. Its exit code is always 0: the outcome is told by its
// texts and its log.
#include <string>
#include <vector>

#include "tools/stop_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return olm::StopToolMain(arguments, olm::DefaultToolRuntime());
}
