#include "client/app/run_client.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "client/app/analysis_window.h"
#include "client/app/background_thread.h"
#include "client/app/client_context.h"
#include "client/app/client_window.h"
#include "client/app/reporter_posting.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/print_options_profile.h"
#include "client/toolkit/saved_state.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/views/client_views.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/task_list.h"
#include "client/toolkit/window_titles.h"
#include "foundation/context_file.h"
#include "foundation/database_open_report.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/help_option.h"
#include "foundation/note_record.h"
#include "foundation/queue_names.h"
#include "foundation/service_connection.h"
#include "foundation/startup_problem.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/display_presence.h"
#include "platform/gui/core/stacking.h"
#include "platform/system/clock.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

constexpr int kQueueOfSixteenBitProgram = 341;
constexpr ULONG kMainFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX |
                                  FCF_SHELLPOSITION | FCF_ICON | FCF_ACCELTABLE;  // 0xC43F

ClientState g_state;
NoteRecord g_processNotes[3];

const char kUsage[] =
    "Usage: zorvel [-n | -d | -w | -m | -p | -t | -o | -k | -f] [-ov]\n"
    "       zorvel -r\n"
    "The organizer's window. It starts the service, the keeper and the reporter\n"
    "when they are not running (as startolm does). -n, -d, -w, -m, -p, -t, -o,\n"
    "-k, -f open it on today, the day, week, month, a period, the to-do list,\n"
    "the overdue list, the phone book or the floating notes; -ov (after the view\n"
    "option) sets the task-list title option. \"zorvel -r\" is the reporter, which\n"
    "the service starts to pop up due reminders. The window needs a display\n"
    "(DISPLAY or WAYLAND_DISPLAY), or a platform chosen by QT_QPA_PLATFORM.\n";

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == '\0';
}

int ConnectionError(int rc) { return rc == kQueueOfSixteenBitProgram ? kErrorSixteenBitService : kErrorServiceWillNotStart; }

// The real pid of the process holding the reporter's queue; 0 when none
// does or it cannot be told.
int32_t ReporterRealPid() {
  std::string name;
  MakeQueueName(&name, kRequestQueue, kRoleReporter, 0);
  int32_t pid = 0;
  return sys::QueueHolderRealPid(name, &pid) == 0 ? pid : 0;
}

}  // namespace

ClientArguments ParseClientArguments(const std::vector<std::string>& arguments) {
  ClientArguments out;
  for (const std::string& a : arguments) {
    if (a == "-ov" || a == "-Ov" || a == "-OV") out.taskTitleOption = true;
    if (IsHelpOption(a)) out.showUsage = true;
  }
  if (!arguments.empty() && (arguments[0] == "-r" || arguments[0] == "-R")) out.role = 4;
  if (out.role == 5 && !arguments.empty()) {
    static const struct {
      const char* option;
      ULONG command;
    } kViews[] = {{"-N", IDM_VIEW_TODAY}, {"-D", IDM_VIEW_DAY},     {"-W", IDM_VIEW_WEEK},
                  {"-M", IDM_VIEW_MONTH}, {"-P", IDM_VIEW_PERIOD},  {"-T", IDM_VIEW_TODO},
                  {"-O", IDM_VIEW_OVERDUE}, {"-K", IDM_VIEW_PHONEBOOK}, {"-F", IDM_VIEW_FLOATING}};
    for (const auto& v : kViews) {
      if (SameIgnoringCase(arguments[0], v.option)) out.command = v.command;
    }
  }
  return out;
}

int StartupExitCode(int errorId) {
  switch (errorId) {
    case kErrorServiceWillNotStart:
    case kErrorNoContext:
    case kErrorNoBackgroundThread:
    case kErrorNoMemory:
    case kErrorSixteenBitService:
      return -errorId - 500;
    default:
      return 1;
  }
}

void RunClient(int role, ULONG msg, MPARAM mp1, MPARAM mp2) {
  SetProcessRole(role);
  OpenLog(role);
  LogMessage("Startup!");
  const bool withCommand = msg == WM_COMMAND;
  {
    ContextRecord& context = ProcessContext();
    context.version = 0;
  }
  int error = 0;
  bool connected = false;
  // Why the service will not start, when something says so.
  std::string cause;
  // What the keeper's start found (a repair of the database, a settings
  // file it could not use), to be said in a box once the main window is up.
  std::string repaired;
  if (role == 5) {
    // Said at once when the service is to be started and cannot be.
    const bool starting = !ServiceQueuePresent();
    if (starting) {
      cause = FindStartupProblem();
      ForgetDatabaseOpenReport(kRoleService);
    }
    const int rc = cause.empty() ? OpenServiceConnection(role) : sys::kErrorQueueNameNotExist;
    if (rc != 0) {
      error = ConnectionError(rc);
      if (starting && cause.empty()) {
        // A keeper that could not open the database ends the service, maybe
        // before it was found.
        const DatabaseOpenReport report = ReadDatabaseOpenReport(kRoleService);
        if (report.state == DatabaseOpenState::kFailed) {
          error = kErrorServiceWillNotStart;
          cause = report.text;
        }
      }
      if (cause.empty()) cause = FindStartupProblem();
    } else {
      connected = true;
      const int context = RequestContextRecord();
      // The service answers before its keeper has opened the database:
      // one that cannot be opened ends the start here, with its cause (the
      // service ends with its keeper, maybe before it answered). A repair
      // is said by the first window that comes up after it (also when
      // startolm started the organizer), once: its report goes.
      const DatabaseOpenReport report =
          starting ? AwaitDatabaseOpenReport(kRoleService, int64_t{GetStartupWait()} * 1000 * 4)
                   : ReadDatabaseOpenReport(kRoleService);
      if (starting && report.state == DatabaseOpenState::kFailed) {
        error = kErrorServiceWillNotStart;
        cause = report.text;
      } else if (context != 0) {
        error = kErrorNoContext;
      } else {
        // A repair, or a settings file that could not be used.
        if (report.state != DatabaseOpenState::kFailed && !report.text.empty()) {
          ForgetDatabaseOpenReport(kRoleService);
          repaired = ReportSentences(report.text);
          LogMessage(report.text);
          std::fprintf(stderr, "zorvel: %s\n", repaired.c_str());
        }
      }
    }
  }
  ResetClientState(&g_state, static_cast<uint8_t>(role));

  const HAB hab = GetAnchorBlock();
  const HMQ hmq = WinCreateMsgQueue(hab, 100);
  LoadStringById(hab, 1000);
  RegisterDesktopWindowServices();
  RegisterToolkitStateServices();
  RegisterSummaryServices();
  RegisterPrintStateServices();
  // The print options start from the printing side's defaults, which it
  // has only just registered; saved options replace them when the saved
  // state is read below.
  InitPrintOptionsRecord(&ProcessPrintOptions());
  RegisterGroupServices();
  RegisterNoteEntryDialogs();
  RegisterPhoneBookServices();
  RegisterClientClass(hab);
  RegisterAnalysisClass(hab);

  ULONG flags = kMainFrameFlags;
  HWND parent = HWND_DESKTOP;
  SWP saved{}, restore{};
  bool havePlacement = false;
  if (role == 5) {
    if (withCommand) {
      // Looks and options only: the window takes its place from the shell
      // and shows the view of the command.
      ChangeToProgramDirectory();
      uint32_t restore = 0;
      QuerySavedStateFlags(hab, 3, &restore);
      LoadWindowState(hab, 0, &saved, nullptr,
                      (restore & ~(kStatePartPositions | kStatePartView)) | kStatePartViewOptions |
                          kStatePartPrintOptions);
    } else {
      LoadWindowState(hab, 0, &saved, &restore, 0);
      havePlacement = saved.cx > 0 && saved.cy > 0;
      // A frame saved minimised or maximised without its normal place
      // takes the shell's as the place it returns to.
      const ULONG minMax = SWP_MINIMIZE | SWP_MAXIMIZE;
      const bool normalKnown =
          !(saved.fl & minMax) || (restore.cx > 0 && restore.cy > 0 && !(restore.fl & minMax));
      if (havePlacement && normalKnown) flags &= ~FCF_SHELLPOSITION;
    }
  } else {
    parent = HWND_OBJECT;
  }
  const std::string title = MakeWindowTitle(1000);
  SetMessageTitle(title.c_str());
  HWND client = 0;
  const HWND frame = WinCreateStdWindow(parent, role == 5 ? WS_VISIBLE : 0, &flags, kClientClass, title.c_str(), 0,
                                        0, ID_MAINFRAME, &client);
  if (role == 5 && frame) SubclassClientFrame(frame);
  if (role == 4 && frame) WinSetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER | SWP_DEACTIVATE);
  if (role == 5 && frame) {
    SWP now{};
    WinQueryWindowPos(frame, &now);
    if (now.fl & SWP_MINIMIZE) {
      LogMessage("Minimized on startup...");
      WinUpdateWindow(frame);
      SetCalendarMovesWithOwner(0);
    } else if (now.fl & SWP_MAXIMIZE) {
      LogMessage("Maximized on startup...");
    } else if (!withCommand && havePlacement) {
      ApplySavedPlacement(frame, saved, restore);
    } else if (!withCommand) {
      SaveNormalSize(hab, frame);
    }
  }
  g_state.anchorBlock = hab;
  g_state.mainFrame = frame;
  if (client) WinPostMsg(client, UM_INITCLIENT, MPFROMP(&g_state), nullptr);

  if (IsHelpEnabled() && frame) {
    const std::string helpTitle = LoadStringById(hab, 1090);  // copied: the loader reuses its buffer
    const int rc = CreateHelpInstance(hab, frame, helpTitle, "ZORVEL.HLP");
    if (rc != 0) {
      SetHelpEnabled(false);
      LogMessage("Help Manger init error: %d", rc);
    } else {
      SendHelpMessage(HM_SET_ACTIVE_WINDOW, MPFROMHWND(frame), MPFROMHWND(frame));
    }
  }
  RegisterReminderServices();
  const int chime = StartChimePlayer();
  if (chime != 0) LogMessage("Can't start chime player: %d", chime);
  SetCalendarState(TruncateToUnit(kUnitMonth, static_cast<uint32_t>(sys::Now())), 66);

  // Two starters at once (startolm, and the service after its reporter
  // ended) may each start a reporter: the one that took the reporter's
  // queue is the reporter, and the other ends here, telling the service
  // nothing.
  bool anotherReporter = false;
  if (role == 4 && error == 0) {
    const int rc = OpenServiceConnection(role);
    if (rc == sys::kErrorQueueDuplicate) {
      anotherReporter = true;
      const int32_t holder = ReporterRealPid();
      LogMessage("Reporter already running, PID: %d", holder);
      std::fprintf(stderr, "zorvel: a reporter runs already (process %d); this one ends.\n", holder);
    } else if (rc != 0) {
      error = ConnectionError(rc);
      cause = FindStartupProblem();
    } else {
      connected = true;
    }
  }
  if (error == 0 && !frame) error = kErrorNoMemory;
  if (error == 0 && !anotherReporter) {
    const int rc = StartBackgroundThread(role);
    if (rc != 0) error = rc == 8 ? kErrorNoMemory : kErrorNoBackgroundThread;
  }
  if (anotherReporter) {
    // Nothing to run.
  } else if (error != 0) {
    LogMessage("Startup error: %d", error);
    std::string text = LoadStringById(hab, error);
    if (!cause.empty()) {
      LogMessage(cause);
      cause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cause[0])));
      text += "\n\n" + cause + ".";
    }
    // Also where a person who started it from a terminal looks.
    std::fprintf(stderr, "zorvel: %s\n", text.c_str());
    if (role == 5) ShowErrorMessage(hab, HWND_DESKTOP, 0, error, text.c_str());
  } else {
    if (role == 5) {
      CreateCalendarWindow(hab, client);
      CreateNotePalette(hab, client);
    }
    SetTimeDisplayWindow(client);
    StartTimeDisplayThread();
    if (role == 5) ApplyContextSettings(5);
    CheckDateRollover(role);
    WinSendMsg(client, UM_STARTUPDONE, nullptr, nullptr);
    if (!repaired.empty()) ShowInfoMessage(hab, frame, kBoxNoHelp, 0, repaired.c_str());
    if (withCommand) {
      LogMessage("Startup command: %d", static_cast<int32_t>(SHORT1FROMMP(mp1)));
      WinPostMsg(client, UM_AFTERREQUEST, MPFROMLONG(27), MPFROMLONG(1));
      WinPostMsg(client, msg, mp1, mp2);
      WinPostMsg(client, UM_AFTERREQUEST, MPFROMLONG(27), MPFROMLONG(0));
    }
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
  }
  if (IsHelpEnabled()) DestroyHelpInstance(frame);
  if (frame) WinDestroyWindow(frame);
  if (connected) CloseServiceConnection();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  LogMessage("Shutdown!");
  if (error != 0 || anotherReporter) {
    CloseLog();
    std::exit(anotherReporter ? 1 : StartupExitCode(error));
  }
}

void ClientMain(int argc, char** argv) {
  std::signal(SIGINT, SIG_IGN);
  for (NoteRecord& n : g_processNotes) InitNoteRecord(&n);
  SetFixedTimeZone();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const ClientArguments args = ParseClientArguments(arguments);
  if (args.showUsage) {
    std::fputs(kUsage, stdout);
    std::exit(0);
  }
  // Said at once: without a display the window cannot open, and the
  // service it would start first would wait for a reporter in vain.
  if (args.role == 5 && !gui::CanOpenWindows()) {
    std::fputs(
        "zorvel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the window cannot open.\n"
        "To run the back end alone, its reporter on Qt's offscreen platform: QT_QPA_PLATFORM=offscreen startolm\n",
        stderr);
    std::exit(1);
  }
  if (args.taskTitleOption) SetTaskListTitleOverride(true);
  if (FileExistsInProgramDirectory("OLMDOWN.TXT")) std::exit(1);
  if (args.role == 4) {
    std::remove("OLMSHUT.TMP");
    // The reporter's reminders and boxes wait for an answer: they stay in
    // sight above every other window, also those opened after them.
    gui::KeepAboveOtherPrograms();
  }
  if (args.command) {
    RunClient(args.role, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(args.command)), nullptr);
  } else {
    RunClient(args.role, 0, nullptr, nullptr);
  }
  if (args.role == 4) std::remove("OLMSHUT.TMP");
  std::exit(0);
}

}  // namespace olm
