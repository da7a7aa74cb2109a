/*
 * Runs an installation from its arguments to the process's exit status. InstallMain resets the
 * settings, fills them from the command line, the general and then the specific response file, and
 * the configuration, and only then makes the window and runs its message loop. Start-up errors are
 * held in a NotedError because the installation log opens only after the response files are read.
 * Once one is noted no window is made, and the logs and the exit code alone tell the outcome.
 */
#include "installer/install_main.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/diagnostic_log.h"
#include "foundation/help_option.h"
#include "foundation/roles.h"
#include "installer/install_config.h"
#include "installer/install_exit_codes.h"
#include "installer/install_log.h"
#include "installer/install_strings.h"
#include "installer/install_window.h"
#include "installer/install_worker.h"
#include "installer/wizard_ids.h"
#include "platform/gui/core/display_presence.h"
#include "platform/gui/pm.h"
#include "platform/system/file.h"

namespace olm {

namespace {

// Limits only the message text from the string table; the argument, file name or keyword reported
// after it is not cut.
constexpr size_t kMaxNotedError = 50;

const char kUsage[] =
    "Usage: zorvel-install [/S:SOURCE] [/T:TARGET] [/R:RESPONSE-FILE] [/G:RESPONSE-FILE] [/L1:LOG-FILE]\n"
    "Installs the organizer from the directory of this program (its INSTALL.CFG\n"
    "and list file). Without options the installation wizard opens (it needs a\n"
    "display). Any option makes the installation unattended, with no window:\n"
    "  /S:SOURCE        the directory to install from\n"
    "  /T:TARGET        the directory to install into\n"
    "  /R:FILE          the specific response file (keyword=value lines)\n"
    "  /G:FILE          the general response file\n"
    "  /L1:FILE         the installation log\n"
    "Options may also start with \"-\" (-t:TARGET).\n";

// A start-up error waiting for the log to open; a stringId of 0 means there is none.
struct NotedError {
  int stringId = 0;
  std::string what;
};

// A later error replaces an earlier one: after a bad argument and an unreadable specific file,
// only the file is reported. The exit code is set at once.
void Note(NotedError* noted, int stringId, const std::string& what) {
  noted->stringId = stringId;
  noted->what = what;
  Settings().exitCode = kExitBadInput;
}

// The default name alone, in either letter case, is placed in the program directory; any other
// value is used as given. The length test is needed because the prefix test by itself would also
// take Zorvel.Log2.
std::string InstallLogPath() {
  const std::string& value = GetResponseValue(kResponseLogFile);
  if (value.size() == 10 && StartsWithNoCase(value, "Zorvel.Log")) return sys::JoinPath(sys::ProgramDirectory(), "Zorvel.Log");
  return value;
}

}  // namespace

int InstallMain(const std::vector<std::string>& arguments) {
  // Help is answered before the settings, the log and the display are touched, so it also works
  // without a display.
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (IsHelpOption(arguments[i])) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  ResetInstallSettings();
  OpenLog(kRoleInstaller);
  LogMessage("Installation startup!", 0);

  // An unattended installation needs no display: it runs on Qt's offscreen
  // platform when there is none. The wizard cannot.
  {
    // A trial parse into throwaway objects: the mode must be known before the window system
    // starts, and the real settings stay untouched until the parse further down.
    ResponseValues scratch;
    InstallSettings probe;
    ParseInstallCommandLine(arguments, &scratch, &probe);
    if (!gui::CanOpenWindows()) {
      if (!probe.unattendedMode) {
        LogMessage("No display for the installation wizard", -1);
        std::fputs(
            "zorvel-install: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the installation\n"
            "wizard cannot open. An unattended installation needs none (zorvel-install --help).\n",
            stderr);
        return 1;
      }
      // Qt reads this variable when its application object is created, so it is set before the
      // window calls below; the 1 replaces a value already in the environment.
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
  }

  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  SetInstallAnchorBlock(hab);

  InstallSettings& settings = Settings();
  std::string configName = "INSTALL.CFG";
  // The presence of this file alone selects the update mode.
  if (sys::PathExists(sys::JoinPath(sys::ProgramDirectory(), "INSTALL.CUP"))) {
    configName = "INSTALL.CUP";
    settings.updateMode = true;
  }

  NotedError noted;
  const int unrecognised = ParseInstallCommandLine(arguments, &Responses(), &settings);
  // Index 0 is the program's own name, so 0 can stand for "all recognised". Without one recognised
  // option the run is not unattended, and a stray argument does not keep the wizard from opening.
  if (unrecognised > 0 && settings.unattendedMode) Note(&noted, IDS_CID_BAD_PARAMETER, arguments[unrecognised]);
  // A copy, not a reference, because reading the file writes into the same table this value comes
  // from.
  const std::string general = GetResponseValue(kResponseGeneralFile);
  if (!general.empty() && ReadResponseFile(general, 0, &Responses()) != 0) {
    Note(&noted, IDS_CID_NO_GENERAL_FILE, general);
  }
  const std::string specific = GetResponseValue(kResponseSpecificFile);
  if (!specific.empty() && ReadResponseFile(specific, 0, &Responses()) != 0) {
    Note(&noted, IDS_CID_NO_SPECIFIC_FILE, specific);
  }

  if (settings.unattendedMode) {
    // The path is taken only now because the response files write into the table that holds it.
    const std::string logPath = InstallLogPath();
    if (!logPath.empty() && OpenInstallLog(logPath) == 0) WriteInstallLogStart();
  }
  if (noted.stringId) {
    ReportInstallMessage(std::string(InstallString(noted.stringId)).substr(0, kMaxNotedError), -1);
    ReportInstallMessage(noted.what, -1);
  }
  if (!GetResponseValue(kResponseLastUnrecognised).empty()) {
    noted.stringId = IDS_CID_BAD_KEYWORD;
    // Replaces a kExitBadInput noted earlier, so the process then ends with 4 instead of 22; the
    // earlier message has already been reported.
    settings.exitCode = kExitFailed;
    ReportInstallMessage(std::string(InstallString(IDS_CID_BAD_KEYWORD)).substr(0, kMaxNotedError), -1);
    ReportInstallMessage(GetResponseValue(kResponseLastUnrecognised), -1);
  }
  // Its Include= line is unrecognised above; this names the file.
  if (!GetResponseValue(kResponseIncludeCycle).empty()) {
    ReportInstallMessage(InstallString(IDS_CID_INCLUDE_CYCLE), -1);
    ReportInstallMessage(GetResponseValue(kResponseIncludeCycle), -1);
  }

  ReadInstallConfig(configName);
  ApplyConfigLines(ConfigTable(), &settings);

  // The window.
  const std::string className = InstallString(IDS_INSTALL_CLASS);
  std::string title;
  if (!GetConfigLine(kConfigProductTitle).empty()) {
    title = GetConfigLine(kConfigProductTitle) + InstallString(IDS_TITLE_SUFFIX);
  } else {
    title = InstallString(settings.updateMode ? IDS_UPDATE_TITLE : IDS_INSTALL_TITLE);
  }
  // Cut before its first use, so message boxes, log, window and switch list show the same title.
  if (title.size() > 80) title.resize(80);
  SetMessageBoxTitle(title);
  // Kept for LogInstallOptions, which writes it as its last line.
  if (settings.unattendedMode) Responses()[kResponseWindowTitle] = title;
  WinRegisterClass(hab, className.c_str(), &ClientProcedure, CS_SIZEREDRAW, 0);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_SHELLPOSITION | FCF_ICON;
  HWND client = 0;
  // After a start-up error nothing is to run: the window, and with it the
  // worker, is not made at all.
  HWND frame = noted.stringId ? 0
                              : WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, className.c_str(),
                                                   title.c_str(), 0, 0, ID_INSTALL_ICON, &client);
  // After a start-up error the frame is 0: the switch entry and the message loop are skipped, and
  // control falls through to the closing log line and the clean-up.
  if (frame) {
    SWCNTRL entry{};
    entry.hwnd = frame;
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    snprintf(entry.szSwtitle, sizeof(entry.szSwtitle), "%s", title.c_str());
    WinAddSwitchEntry(&entry);
  }
  if (frame && !noted.stringId) {
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
  }

  if (settings.unattendedMode) {
    // Start-up errors have set the exit code too, so they also end the log with the aborted line.
    WriteInstallLogEnd(settings.exitCode != 0);
    CloseInstallLog();
  }
  // Comes before the window, the queue and the anchor block are released, and is called even when
  // no window was made.
  StopInstallWorker(InstallWorker());
  if (frame) WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  LogWithValue("Installation exit code: %d", settings.exitCode);
  LogMessage("Installation shutdown!", 0);
  return ProcessExitStatus(settings.exitCode);
}

}  // namespace olm
