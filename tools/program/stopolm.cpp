// STOPOLM: the stop tool. Everything it does is in the tools library; see
// tools/stop_tool.h. Its texts and its log tell the outcome; its exit code
// is not 0 when the stop failed.
#include <string>
#include <vector>

#include "tools/stop_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return olm::StopToolMain(arguments, olm::DefaultToolRuntime());
}
