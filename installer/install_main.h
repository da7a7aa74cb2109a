// The installer program: reads its configuration, command line and
// response files, shows its main window (or, unattended, starts the run at
// once on Qt's offscreen platform when there is no display), and ends with
// the exit code of the installation (install_exit_codes.h).
#ifndef INSTALLER_INSTALL_MAIN_H_
#define INSTALLER_INSTALL_MAIN_H_

#include <string>
#include <vector>

namespace olm {

int InstallMain(const std::vector<std::string>& arguments);

}  // namespace olm

#endif  // INSTALLER_INSTALL_MAIN_H_
