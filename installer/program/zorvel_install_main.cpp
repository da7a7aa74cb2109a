// zorvel-install: the installer. See installer/install_main.h.
#include <string>
#include <vector>

#include "installer/install_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  return olm::InstallMain(arguments);
}
