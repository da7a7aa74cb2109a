// The diagnostic log: one text file per process, named after the process's
// role, into which failures and events are written as one-line entries of a
// time stamp, one number and a fixed message text.
//
// Promises:
//  - Logging is off until OpenLog (or SetLogOptions) opens the file; every
//    write while it is off does nothing and returns 0. A missing log
//    directory (port_paths.h) simply leaves it off: the directory is never
//    created here.
//  - An entry is the 24-character time stamp of now and a blank, the value
//    in decimal, a blank, the text exactly as given (a "%d" in it is
//    written as it stands) and "\n\r". Message texts are fixed texts, never
//    formats.
//  - Every entry, and every record dump (record_dumps.h), is written whole
//    inside the process's critical section, so entries of different threads
//    never interleave.
//  - Log files are created with mode 0600: they hold personal texts.
//  - Routine entries (LogRoutine: a line for every request a loop takes)
//    cost no system call each: they are kept in memory, in order, and
//    written together by a thread of the log at most a moment later
//    (kRoutineLogDelayMs), before any other entry, when many have gathered,
//    and when the log is closed (also at process exit). Every other entry
//    (failures first of all) is written at once, after the routine entries
//    made before it, so the file keeps the order of the calls. A process
//    killed outright may lose its last moment of routine entries, never a
//    failure.
//  - A failure repeated in a loop does not fill the log: once an entry
//    has come back in a loop (the same value and text among the last few
//    entries, within a minute) its first 20 are written and the rest are
//    counted, and the count is written as an entry of its own ("2500
//    times more: " and the entry's value and text) once the repeats have
//    stopped for a minute, every ten minutes while they go on, and at the
//    close (log_repeats.h). Routine entries, plain text, pairs and the
//    entries of a record dump (made while the caller holds the critical
//    section) are written as they come.
//  - A log file never grows past kLogFileMostBytes: the entry that would
//    pass it starts a new file under the same name, and the full one is
//    kept as the older file (the name and kLogOlderFileSuffix), replacing
//    the older one before. A process's log thus takes at most twice that.
#ifndef FOUNDATION_DIAGNOSTIC_LOG_H_
#define FOUNDATION_DIAGNOSTIC_LOG_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace olm {

// Bits of the log options word.
enum LogOption : uint32_t {
  kLogWanted = 0x01,           // used by SetLogOptions
  kLogWriteThrough = 0x10,     // every write reaches the disk
  kLogAppend = 0x40,           // append to an existing file, else replace it
  kLogNoDirectory = 0x80,      // the file is created in the current directory
  kLogOpenedByOptions = 0x100, // the log was opened through SetLogOptions
};

// The most bytes a log file holds, and what its older file's name adds.
constexpr uint64_t kLogFileMostBytes = 4 * 1024 * 1024;
constexpr const char* kLogOlderFileSuffix = ".1";

// The role the log is named after before any OpenLog: no role word, so the
// file is named after the process id.
constexpr int kLogRoleUnset = 53;

// The file name of the log of `role` for a process with id `pid`, without
// directory: a prefix ("OLM", "Net" for network roles, "Tosk"), the role's
// word or the process id in decimal, and ".LOG" ("OLMServe.LOG",
// "NetKeep.LOG", "OLM123.LOG").
std::string LogFileName(int role, unsigned pid);

// Opens the log of `role` (in the log directory, or the current directory
// with kLogNoDirectory), replacing the file or appending to it as the
// options say, and registers CloseLogOnExit in the exit list. A log that is
// open is closed first. Result: the result of registering; a failed open is
// not reported, it only leaves logging off.
int OpenLog(int role);

// What the last OpenLog's open of the file gave: 0 (open), the platform's
// error (kErrorSharingViolation while another process writes the same
// file), or kErrorFileNotFound when there was no file to open (no log
// directory).
int LogOpenResult();

// Closes the file, marks the log closed and removes CloseLogOnExit from the
// exit list. Result 0.
int CloseLog();

// Exit-list routine: closes the file and marks the log closed.
void CloseLogOnExit();

bool IsLogOpen();

uint32_t GetLogOptions();

// Stores the options word. An open log is closed when the new word lacks
// kLogWanted and the old one had kLogOpenedByOptions; a closed log is
// opened (with kLogNoDirectory and kLogOpenedByOptions added to the stored
// word, for the role last given to OpenLog) when the new word has
// kLogWanted. Result 0.
int SetLogOptions(uint32_t options);

// Writes the text alone (no stamp, no line end). Result: the write's result
// code, 0 when the log is off.
int WriteLogText(std::string_view text);

// Writes the time stamp of now and a blank.
int WriteLogTimestamp();

// One entry each: stamp, value (signed or unsigned decimal), blank, text,
// "\n\r". LogMessage is LogWithValue under the name most callers use.
int LogWithValue(std::string_view text, int32_t value);
int LogMessage(std::string_view text, int32_t value = 0);
int LogWithUnsigned(std::string_view text, uint32_t value);

// The same entry as LogWithValue / LogWithUnsigned, for routine lines
// written for every request: batched as said above.
constexpr int64_t kRoutineLogDelayMs = 100;
int LogRoutine(std::string_view text, int32_t value);
int LogRoutineUnsigned(std::string_view text, uint32_t value);

// Writes the routine entries that wait, now. Result of the write.
int FlushRoutineLog();

// Stamp, "--> ", the first text, a blank, the second text, "\n\r".
int LogPair(std::string_view first, std::string_view second);

// The 24-character date and time text of `t` ("Mon Jan  5 09:03:07 1998"),
// without the blank that follows it in the log.
std::string FormatLogTimestamp(uint32_t t);

}  // namespace olm

#endif  // FOUNDATION_DIAGNOSTIC_LOG_H_
