#include "installer/install_main.h"

namespace olm {

int InstallMain(const std::vector<std::string>&) { return 0; }

}  // namespace olm
