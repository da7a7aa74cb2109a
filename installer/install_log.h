// The installation log of an unattended installation: a text file the
// administrator names (or "Zorvel.Log" in the program directory), kept
// beside the diagnostic log. It holds the start line, the errors of the
// start-up, the options, the texts of the run and the completed or aborted
// line, each ended by "\n\r" as the diagnostic log's entries are.
//
// Promises:
//  - A message and its line end are written inside the process's critical
//    section, so the main thread's and the worker thread's lines never mix.
//  - An installation log that cannot be opened is no error: the texts then
//    go to the diagnostic log only.
//  - The file is closed by CloseInstallLog, or by the exit list when the
//    process ends early.
#ifndef INSTALLER_INSTALL_LOG_H_
#define INSTALLER_INSTALL_LOG_H_

#include <cstdint>
#include <string>

namespace olm {

// Opens (creating, else appending to) the file. Result 0 or the open error.
int OpenInstallLog(const std::string& path);
bool IsInstallLogOpen();
// Writes the text without a line end; 0 when the log is closed.
int WriteInstallLogText(const std::string& text);
// Two blanks, the key, the value and "\n\r".
int WriteInstallLogPair(const std::string& key, const std::string& value);
// The text and value to the diagnostic log; in unattended mode with the
// log open, the text and "\n\r" to the installation log.
void ReportInstallMessage(const std::string& text, int32_t value);
// ReportInstallMessage in unattended mode; nothing otherwise.
void ReportCidMessage(const std::string& text, int32_t value);
int CloseInstallLog();
// "Installation options:", the values, an empty line and the window title.
void LogInstallOptions();

// The start (80), completed (81) or aborted (82) line with the time stamp
// of now, an empty line before it where the design puts one.
void WriteInstallLogStart();
void WriteInstallLogEnd(bool aborted);

}  // namespace olm

#endif  // INSTALLER_INSTALL_LOG_H_
