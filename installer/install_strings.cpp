/*
 * Gives the installer's English texts by number from one constant table, for status lines, message
 * boxes and logs. The table is searched from the top at each call, so its order is free, and a
 * number entered twice would yield the first text. The texts are literals: the returned pointer
 * stays good for the whole process and must not be freed.
 */
#include "installer/install_strings.h"

namespace olm {

namespace {

struct StringEntry {
  int id;
  const char* text;
};

// Spaces at either end are part of the text: 38, 39 and 40 end in one, which leaves a gap before a
// name put after them. The tilde in 7 marks the mnemonic key in Presentation Manager. Numbers 202,
// 204 and 206 are the update wording of 2, 4 and 6.
constexpr StringEntry kStrings[] = {
    {1, "Install"},
    {2, "Zorvel Installation"},
    {3, "Introduction"},
    {4, "Installation Directory"},
    {5, "Startup Options"},
    {6, "Installation Complete"},
    {7, "~Drive and directory:"},
    {8, "Automatically start OLM Service Process:"},
    {9, "To use Zorvel, change to the"},
    {10, "  Checking drive and directory for Zorvel installation..."},
    {11, "  Preparing Zorvel database and help information..."},
    {12, "  Updating STARTUP file..."},
    {13, "  Starting OLM Service Process..."},
    {14, "Unable to create or access specified directory."},
    {15, "Unable to copy Zorvel programs and files."},
    {16, "Error preparing Zorvel database."},
    {17, "Error updating STARTUP.CMD file."},
    {18, "OLM Service Process will not start."},
    {19, "Sorry, no such disk drive."},
    {20, "Sorry, not enough space on specified disk drive."},
    {21, "Install over existing copy of Zorvel?"},
    {22, "May not be enough free disk space -- continue?"},
    {25, "  Adding program to main group of Desktop Manager..."},
    {26, "  Adding program icon to desktop..."},
    {29, "Install over existing copy of Zorvel or OLM?"},
    {30, "Install in same directory as installation program?"},
    {31, "Insert second diskette."},
    {33, "  May not be enough free disk space - continuing."},
    {34, "Sorry, cannot install in same directory as installation program."},
    {35, "  Installing in same directory as installation program."},
    {36, "Sorry, cannot install over existing copy of Zorvel."},
    {37, "  Installing over existing copy of Zorvel."},
    {38, "  Copying "},
    {39, "  File not found in source directory: "},
    {40, "  Sorry, cannot copy "},
    {41, "Sorry, cannot find a copy of Zorvel to update."},
    {80, "CID enabled installation started at "},
    {81, "CID enabled installation completed at "},
    {82, "CID enabled installation aborted at "},
    {83, "Installation options:"},
    {84, "Invalid parameter found in command line:"},
    {85, "Invalid keyword or value found in response file:"},
    {86, "Sorry, cannot access general response file:"},
    {87, "Sorry, cannot access specific response file:"},
    {88, "Response file includes itself:"},
    {202, "Zorvel Update Installation"},
    {204, "Update Directory"},
    {206, "Update Complete"},
    {209, "The update has been installed in"},
    {502, " Installation"},
    {909, "The Zorvel programs have been installed in"},
};

}  // namespace

const char* InstallString(int id) {
  for (const StringEntry& entry : kStrings) {
    if (entry.id == id) return entry.text;
  }
  // An unknown number gives an empty text and not null, because callers such as Fail build a
  // std::string straight from the result.
  return "";
}

}  // namespace olm
