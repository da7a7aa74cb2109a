// The installer's exit codes on Linux. The design's codes are 16-bit
// values (0x1600, 0x1604, 0x1208, 0x0800), and a Linux exit status keeps
// only 8 bits: 0x1600 and 0x0800 would read as success. Each design code
// maps to a distinct non-zero status here; the original is logged.
//
//   design code   exit status   meaning
//   0             0             installed (or cancelled in the wizard)
//   0x0800        8             the target's drive or file system does not exist
//   0x1208        18            too little free space
//   0x1600        22            bad command line or unreadable response file
//   0x1604        4             any other failure of an unattended run
//   anything else 1
#ifndef INSTALLER_INSTALL_EXIT_CODES_H_
#define INSTALLER_INSTALL_EXIT_CODES_H_

namespace olm {

int ProcessExitStatus(int designCode);

}  // namespace olm

#endif  // INSTALLER_INSTALL_EXIT_CODES_H_
