/*
 * Keeps the one installation log of the process behind the handle g_log, which is used only inside
 * the critical section. Until OpenInstallLog succeeds, written text is dropped and counts as
 * success, so callers need not test for an open log. The pair, start and end writers build their
 * lines from WriteInstallLogText, and ReportInstallMessage also sends its text to the diagnostic
 * log.
 */
#include "installer/install_log.h"

#include "foundation/diagnostic_log.h"
#include "installer/install_config.h"
#include "installer/install_strings.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"
#include "platform/system/exit_list.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

constexpr char kLineEnd[] = "\n\r";

sys::FileHandle g_log = sys::kNoFile;

// Serves as the exit routine and as the body of CloseInstallLog; clearing the handle makes a
// second call harmless.
void CloseInstallLogOnExit() {
  sys::CriticalSection lock;
  if (g_log != sys::kNoFile) {
    sys::CloseFile(g_log);
    g_log = sys::kNoFile;
  }
}

std::string StampOfNow() { return FormatLogTimestamp(static_cast<uint32_t>(sys::Now())); }

}  // namespace

int OpenInstallLog(const std::string& path) {
  int rc = 0;
  {
    sys::CriticalSection lock;
    // Opening again replaces an earlier log, whose handle would otherwise be lost.
    if (g_log != sys::kNoFile) sys::CloseFile(g_log);
    g_log = sys::kNoFile;
    rc = sys::OpenFile(path, sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenWriteThrough | sys::kOpenDenyWrite,
                       &g_log);
    if (rc != sys::kOk) {
      // Whatever a failed open left in the handle, the log counts as closed from here.
      g_log = sys::kNoFile;
    } else {
      // Text of earlier installations is kept; new text goes after it.
      sys::Seek(g_log, 0, sys::kSeekEnd, nullptr);
    }
  }
  sys::AddExitRoutine(&CloseInstallLogOnExit);
  return rc;
}

bool IsInstallLogOpen() {
  sys::CriticalSection lock;
  return g_log != sys::kNoFile;
}

int WriteInstallLogText(const std::string& text) {
  sys::CriticalSection lock;
  if (g_log == sys::kNoFile) return 0;
  return sys::Write(g_log, text.data(), text.size());
}

// The lock spans all four writes so that no other thread's text lands inside the line.
// WriteInstallLogText enters the same critical section again, so it must allow nested entry by one
// thread. The first failing write ends the pair and gives the result.
int WriteInstallLogPair(const std::string& key, const std::string& value) {
  sys::CriticalSection lock;
  int rc = WriteInstallLogText("  ");
  if (rc == 0) rc = WriteInstallLogText(key);
  if (rc == 0) rc = WriteInstallLogText(value);
  if (rc == 0) rc = WriteInstallLogText(kLineEnd);
  return rc;
}

// The value goes to the diagnostic log only; the installation log gets the bare text.
void ReportInstallMessage(const std::string& text, int32_t value) {
  LogWithValue(text, value);
  if (!Settings().unattendedMode) return;
  sys::CriticalSection lock;
  if (g_log == sys::kNoFile) return;
  WriteInstallLogText(text);
  WriteInstallLogText(kLineEnd);
}

void ReportCidMessage(const std::string& text, int32_t value) {
  if (Settings().unattendedMode) ReportInstallMessage(text, value);
}

int CloseInstallLog() {
  CloseInstallLogOnExit();
  sys::RemoveExitRoutine(&CloseInstallLogOnExit);
  return 0;
}

void LogInstallOptions() {
  ReportCidMessage(InstallString(IDS_CID_OPTIONS), 0);
  // WriteInstallLogPair does not look at the mode itself, so the test is made here.
  if (Settings().unattendedMode) {
    WriteInstallLogPair("SourcePath=", GetResponseValue(kResponseSource));
    WriteInstallLogPair("TargetPath=", GetResponseValue(kResponseTarget));
    WriteInstallLogPair("Log1PathAndFile=", GetResponseValue(kResponseLogFile));
    WriteInstallLogPair("AllowTargetUpdate=", GetResponseValue(kResponseAllowUpdate));
    WriteInstallLogPair("AllowTargetSpaceTooLow=", GetResponseValue(kResponseAllowLowSpace));
    WriteInstallLogPair("UpdateStartupCmd=", GetResponseValue(kResponseUpdateStartup));
  }
  ReportCidMessage("", 0);
  ReportCidMessage(GetResponseValue(kResponseWindowTitle), 0);
}

void WriteInstallLogStart() {
  sys::CriticalSection lock;
  WriteInstallLogText(InstallString(IDS_CID_STARTED));
  WriteInstallLogText(StampOfNow());
  WriteInstallLogText(kLineEnd);
  WriteInstallLogText(kLineEnd);
}

// The caller decides which line is written; InstallMain passes true for any non-zero exit code.
void WriteInstallLogEnd(bool aborted) {
  sys::CriticalSection lock;
  WriteInstallLogText(kLineEnd);
  WriteInstallLogText(InstallString(aborted ? IDS_CID_ABORTED : IDS_CID_COMPLETED));
  WriteInstallLogText(StampOfNow());
  WriteInstallLogText(kLineEnd);
  WriteInstallLogText(kLineEnd);
}

}  // namespace olm
