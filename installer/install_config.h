// The installer's settings, filled once before its window exists: the
// configuration file ("INSTALL.CFG", or "INSTALL.CUP" for an update) read
// by position into twelve lines, the command line, and the keyword response
// files of an unattended ("CID enabled") installation, with their
// `Include=` chains.
//
// Promises:
//  - Values are bounded as the files' fields are: a configuration line
//    holds at most 99 characters (a longer line continues into the next
//    entry), a response value at most 299.
//  - The last line of a file is read whether or not it ends with a line end.
//  - An option is recognised with "/" or "-" and its letter in either case;
//    "/l" needs a digit or ":" after it, and the others their ":", so a
//    Linux path such as /tmp/x is never taken for an option.
//  - `Include=` nests at most six files below the top one; a seventh is not
//    opened and its line counts as unrecognised.
//  - One reading of a response file reads each file at most once: an
//    `Include=` of a file already read is passed over (and recognised); one
//    of a file still being read (a cycle) counts as unrecognised, and that
//    file is named in `kResponseIncludeCycle`. So no set of files costs more
//    than one reading of each.
//  - Nothing is written here but these settings; reading never changes a
//    file.
#ifndef INSTALLER_INSTALL_CONFIG_H_
#define INSTALLER_INSTALL_CONFIG_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace olm {

constexpr int kConfigLineCount = 12;
constexpr int kConfigLineWidth = 100;    // 99 characters and the terminating zero
constexpr int kResponseValueWidth = 300; // 299 characters and the terminating zero
constexpr int kMaxIncludeDepth = 6;

// Lines of the configuration table.
enum ConfigLine : int {
  kConfigProductTitle = 0,
  kConfigListFile = 1,
  kConfigSpaceNeeded = 2,
  kConfigSpaceNeededSameDirectory = 3,
  kConfigSpaceText = 4,
  kConfigDesktopIconWording = 5,
  kConfigObjectTitle = 6,
  kConfigObjectProgram = 7,
  kConfigDisketteMode = 8,
  kConfigOptionBits = 9,
  kConfigNewVersion = 10,
  kConfigOldestVersion = 11,
};

// Fields of the response values, in their order.
enum ResponseField : int {
  kResponseTarget = 0,
  kResponseSource = 1,
  kResponseUpdateStartup = 2,
  kResponseLogFile = 3,
  kResponseAllowUpdate = 4,
  kResponseAllowSameAsSource = 5,
  kResponseAllowLowSpace = 6,
  kResponseSpecificFile = 7,
  kResponseGeneralFile = 8,
  kResponseLastUnrecognised = 9,
  kResponseWindowTitle = 10,
  // The file whose Include= chain led back to itself (the last one met).
  kResponseIncludeCycle = 11,
  kResponseFieldCount = 12,
};

// Option bits (line 9 of the configuration replaces the whole word).
enum InstallOptionBit : uint32_t {
  kOptionStartupUpdate = 0x02,
  kOptionBuildDatabase = 0x08,
  kOptionStartService = 0x10,
  kOptionProgramObject = 0x20,
  kOptionDesktopObjects = 0x80,
};
constexpr uint32_t kDefaultOptionBits = 255;

// The design's exit codes of an unattended installation (16 bits; the
// process ends with their mapped form, install_exit_codes.h).
constexpr int kExitNoDrive = 0x0800;
constexpr int kExitNoSpace = 0x1208;
constexpr int kExitBadInput = 0x1600;
constexpr int kExitFailed = 0x1604;

using InstallConfigTable = std::array<std::string, kConfigLineCount>;
using ResponseValues = std::array<std::string, kResponseFieldCount>;

struct InstallSettings {
  bool unattendedMode = false;
  bool updateMode = false;
  bool disketteMode = true;
  bool desktopIconWording = false;
  uint32_t optionBits = kDefaultOptionBits;
  int exitCode = 0;  // the design's 16-bit code
};

// The process's settings. Written by the main thread before the worker
// thread starts, read only afterwards.
InstallConfigTable& ConfigTable();
ResponseValues& Responses();
InstallSettings& Settings();
// Puts the tables and settings back to their initial values (tests, and
// the start of InstallMain).
void ResetInstallSettings();

const std::string& GetConfigLine(int n);
const std::string& GetResponseValue(int n);

// Reads `fileName` into `table` by position (keywordMode false: at most
// `count` lines of at most `width` - 1 characters) or into `values` by
// keyword (keywordMode true, as ReadResponseFile). Result 0, the open error
// (logged "Can't open configuration file: %d"), a read error, or -1 when
// `depth` is over 6.
int ReadInstallFile(std::string* table, int width, int count, const std::string& fileName, bool keywordMode,
                    int depth, ResponseValues* values);
// Reads a response file and the files its `Include=` lines name, each once.
int ReadResponseFile(const std::string& fileName, int depth, ResponseValues* values);

// Removes every white-space character before the first "=" and the white
// space right after it; a line without "=" loses all its white space.
void SqueezeKeywordLine(std::string* line);

// Reads the arguments from the second on into the response values and
// sets unattendedMode for each recognised option. Result: the index of the
// last unrecognised argument, 0 when all were recognised.
int ParseInstallCommandLine(const std::vector<std::string>& arguments, ResponseValues* values,
                            InstallSettings* settings);

// The program directory joined with `name` (no doubled separator), logged,
// then read into the configuration table. A missing file keeps the initial
// values; the result is the read's.
int ReadInstallConfig(const std::string& name);

// Applies configuration lines 5, 8 and 9 to the settings.
void ApplyConfigLines(const InstallConfigTable& table, InstallSettings* settings);

// True when `text` begins with `prefix`, letters compared in either case.
bool StartsWithNoCase(const std::string& text, const char* prefix);

// Decimal value of a configuration line; 0 when it holds no number.
uint64_t ConfigNumber(const std::string& line);

}  // namespace olm

#endif  // INSTALLER_INSTALL_CONFIG_H_
