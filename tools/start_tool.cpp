#include "tools/start_tool.h"

#include <cstdint>
#include <string>

#include "foundation/context_record.h"
#include "foundation/database_open_report.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/queue_names.h"
#include "foundation/spawn_by_role.h"
#include "foundation/spawn_role_table.h"
#include "foundation/startup_poll.h"
#include "foundation/startup_problem.h"
#include "foundation/transport.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/mutex_marker.h"
#include "platform/system/program_names.h"
#include "platform/system/queue.h"
#include "platform/system/runtime_dir.h"
#include "tools/service_control.h"
#include "tools/start_tool_options.h"
#include "tools/tool_texts.h"

namespace olm {

namespace {

constexpr char kDownMarkerFile[] = "OLMDOWN.TXT";
constexpr char kServiceEndedDuringStartText[] =
    "The service ended during its start, while its keeper opened the database";
constexpr int64_t kFinalPauseMs = 500;
constexpr unsigned kSpawnFlagsClientAsSession = 0x11;
constexpr unsigned kSpawnFlagsAltClient = 0x01;

void Sleep(const ToolRuntime& runtime, int64_t ms) {
  if (runtime.sleep) runtime.sleep(ms);
}

// Pauses while the system is marked unavailable. True when the marker is
// gone (at once, or after some pauses); false after the last pause.
bool PauseWhileUnavailable(const StartToolTexts& texts, const ToolRuntime& runtime) {
  for (int pause = 0; pause < kMostUnavailablePauses; ++pause) {
    if (!FileExistsInProgramDirectory(kDownMarkerFile)) return true;
    PrintAndLog(runtime, texts.pausing, 0);
    Sleep(runtime, kUnavailablePauseMs);
  }
  // A marker removed during the last pause does not stop the start.
  return !FileExistsInProgramDirectory(kDownMarkerFile);
}

enum class SnoozeOutcome {
  kSent,          // SetContext went to the service (the buffer is gone)
  kAlreadyLater,  // the context holds reminders at least that long
  kNoContext,     // the buffer does not hold a context record
};

// Raises the hold-until time of the context in `buffer` (the answer to
// GetContext) to `end` and sends it back as SetContext, whose result goes
// to *sendResult. A sent buffer belongs to the service, whatever the
// send's result; any other outcome leaves it with the caller.
SnoozeOutcome SetSnooze(void* buffer, size_t length, uint32_t end, int* sendResult) {
  uint8_t record[kContextRecordSize];
  if (CopyFromPayload(buffer, 0, record, sizeof record) != 0) return SnoozeOutcome::kNoContext;
  const int16_t version = sys::LoadI16(record + kContextVersionOffset);
  if (version < kContextOldestVersion || version > kContextNewestVersion) return SnoozeOutcome::kNoContext;
  if (sys::LoadU32(record + kContextHoldUntilOffset) >= end) return SnoozeOutcome::kAlreadyLater;
  // Only the hold-until time changes; every other byte goes back as the
  // service sent it.
  sys::StoreU32(record + kContextHoldUntilOffset, end);
  if (CopyToPayload(buffer, 0, record, sizeof record) != 0) return SnoozeOutcome::kNoContext;
  *sendResult = SendBufferToService(kSetContext, buffer, length);
  return SnoozeOutcome::kSent;
}

// The talk with a started service: fetch the context, snooze, give the
// buffer back when it was not sent.
int TalkToStartedService(const StartToolOptions& options, const ToolRuntime& runtime) {
  void* buffer = nullptr;
  size_t length = 0;
  int rc = RequestServiceBuffer(kGetContext, &buffer, &length);

  if (options.snoozeOutOfRange) PrintBeepAndLog(runtime, kSnoozeOutOfRangeText, 0);

  bool sent = false;
  if (rc == 0 && options.snoozeSeconds > 0) {
    const uint32_t end = static_cast<uint32_t>(sys::Now() + options.snoozeSeconds);
    switch (SetSnooze(buffer, length, end, &rc)) {
      case SnoozeOutcome::kSent:
        sent = true;
        if (rc != 0) {
          PrintBeepAndLog(runtime, kSnoozeErrorText, rc);
        } else {
          PrintAndLog(runtime, kSnoozeSetText, 0);
        }
        break;
      case SnoozeOutcome::kAlreadyLater:
        PrintBeepAndLog(runtime, kSnoozeLaterText, 0);
        break;
      case SnoozeOutcome::kNoContext:
        LogMessage("Service sent no context record");
        rc = -1;
        break;
    }
  }
  if (buffer != nullptr && !sent) {
    const int returned = ReturnServiceBuffer(buffer, length);
    if (rc == 0) rc = returned;
  }
  return rc;
}

// Asks the service that holds its queue for the context and gives the
// buffer back: 0 when it answered.
int AskRunningService(Role ownRole) {
  // A caller that holds a connection already asks through it.
  const bool open = GetServiceConnection().request_queue.handle == sys::kNoQueue;
  int rc = open ? OpenServiceConnection(ownRole) : 0;
  if (rc != 0) return rc;
  void* buffer = nullptr;
  size_t length = 0;
  rc = RequestServiceBuffer(kGetContext, &buffer, &length);
  if (rc == 0) rc = ReturnServiceBuffer(buffer, length);
  if (open) CloseServiceConnection();
  return rc;
}

// A service's queue that exists may be held by a process that is not the
// service, or by one that does not answer: every request would then wait
// and fail. Gives "" when the service holding it answers, else why not.
std::string CheckRunningService(Role serviceRole, Role ownRole) {
  QueueHolder holder;
  if (!FindRoleQueueHolder(serviceRole, &holder)) return "";  // gone meanwhile: checked again below
  const std::string who = holder.realPid == 0 ? std::string("a process the system does not name")
                                             : "process " + std::to_string(holder.realPid) +
                                                   (holder.program.empty() ? std::string() : " (" + holder.program + ")");
  const std::string service = sys::ProgramFileName("OLMSERVE.EXE");
  if (!holder.program.empty() && holder.program != service) {
    return "The service's queue is held by " + who + ", which is not " + service;
  }
  const int rc = AskRunningService(ownRole);
  if (rc != 0) return "The service's queue is held by " + who + ", which does not answer (" + std::to_string(rc) + ")";
  return "";
}

// Starts the reporter for a service that runs without one, and waits for
// its queue. 0 or the error (said on the terminal).
int StartReporter(const ToolRuntime& runtime) {
  PrintAndLog(runtime, kStartingReporterText, 0);
  ReadWaitEnvironment();
  const unsigned saved = GetSpawnFlags();
  SetSpawnFlags(saved | kSpawnReporterIsZorvel);
  int rc = SpawnRole(kRoleReporter);
  SetSpawnFlags(saved);
  if (rc == 0) {
    std::string name;
    MakeQueueName(&name, kRequestQueue, kRoleReporter, 0);
    rc = PollForStartedQueue(
             GetStartupWait(), false,
             [&] {
               sys::QueueHandle queue = sys::kNoQueue;
               sys::ProcessId owner = 0;
               const int opened = sys::OpenQueue(name, &queue, &owner);
               if (opened == 0) sys::CloseQueue(queue);
               return opened;
             },
             NapUntilQueueChanges(name))
             .result;
  }
  if (rc != 0) PrintBeepAndLog(runtime, kReporterWillNotStartText, rc);
  return rc;
}

// The service answers before its keeper has opened the database (and had
// the builder mend it, where it must): the start is told as it ends there,
// `talked` being the result of the talk with the service. A database that
// cannot be opened ends the start (the service ends with its keeper, maybe
// before it answered); so does a service that ended meanwhile, or that no
// longer answers: "started" is said only of a service that runs and
// answers once the database is open. A repair, or a settings file that
// could not be used, is said after the started text. 0, 1 when the
// database cannot be opened or the service ended, or the talk's error.
int SayHowTheDatabaseOpened(Role serviceRole, Role ownRole, int talked, const StartToolTexts& texts,
                            const ToolRuntime& runtime) {
  const DatabaseOpenReport report = AwaitDatabaseOpenReport(serviceRole, int64_t{GetStartupWait()} * 1000 * 4);
  std::string told;
  for (const char c : ReportSentences(report.text)) told += c == '\n' ? std::string("\r\n") : std::string(1, c);
  if (report.state == DatabaseOpenState::kFailed) {
    PrintBeepAndLog(runtime, texts.willNotStart, 0);
    runtime.print("\r\n" + told + "\r\n");
    LogMessage(report.text);
    return 1;
  }
  if (talked != 0) {
    PrintBeepAndLog(runtime, texts.communicationError, talked);
    return talked;
  }
  const std::string ended = !IsServiceRunning(serviceRole) ? std::string(kServiceEndedDuringStartText)
                                                           : CheckRunningService(serviceRole, ownRole);
  if (!ended.empty()) {
    PrintBeepAndLog(runtime, texts.willNotStart, 0);
    runtime.print("\r\n" + ended + ".\r\n");
    LogMessage(ended);
    // What the keeper found is true all the same.
    if (!report.text.empty()) {
      runtime.print(told + "\r\n");
      LogMessage(report.text);
    }
    return 1;
  }
  PrintAndLog(runtime, texts.started, 0);
  // A repair, or a settings file that could not be used.
  if (!report.text.empty()) {
    runtime.print("\r\n" + told + "\r\n");
    LogMessage(report.text);
  }
  return 0;
}

// Holds the start-up marker (service_connection.h) for its life, when no
// one else holds it.
class StartUnderWay {
 public:
  StartUnderWay() {
    if (sys::CreateMutexMarker(kStartupMarkerName, &marker_) != 0) marker_ = sys::kNoMarker;
  }
  ~StartUnderWay() {
    if (marker_ != sys::kNoMarker) sys::CloseMutexMarker(marker_);
  }
  StartUnderWay(const StartUnderWay&) = delete;
  StartUnderWay& operator=(const StartUnderWay&) = delete;

 private:
  sys::MarkerHandle marker_ = sys::kNoMarker;
};

int StartClient(const ToolRuntime& runtime) {
  runtime.print("\r\n\n");
  const bool client = ClientProgramPresent();
  SetSpawnFlags(client ? kSpawnFlagsClientAsSession : kSpawnFlagsAltClient);
  PrintAndLog(runtime, client ? kStartingClientText : kStartingAltClientText, 0);
  const int rc = SpawnRole(kRoleClient);
  if (rc != 0) PrintBeepAndLog(runtime, client ? kClientWillNotStartText : kAltClientWillNotStartText, rc);
  return rc;
}

void Finish(const StartToolOptions& options, int result, const ToolRuntime& runtime) {
  if (options.showErrorCode && result != 0) {
    runtime.print("  Error code: ");
    runtime.print(std::to_string(result));
    runtime.print(".\r\n");
  } else {
    runtime.print("\r\n");
  }
  Sleep(runtime, kFinalPauseMs);
  LogWithValue("Shutdown!", result);
  CloseLog();
}

}  // namespace

int StartToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime) {
  if (ParseStartToolArguments(arguments, false).showUsage) {
    runtime.print(kStartToolUsage);
    return 0;
  }
  OpenLog(kRoleStartTool);
  LogMessage("Startup!");
  const bool implied = NetworkImpliedByName(runtime.programPath);
  if (implied) LogMessage("Network implied from name...");
  const StartToolOptions options = ParseStartToolArguments(arguments, implied);

  Role serviceRole = kRoleService;
  Role ownRole = kRoleStartTool;
  if (options.network) {
    serviceRole = kRoleNetService;
    ownRole = kRoleNetClient2;
    LogMessage("Network mode...");
  }
  const StartToolTexts& texts = GetStartToolTexts(options.network);

  const std::string built = BuildTimeText();
  if (options.banner) {
    runtime.print("STARTOLM  (Produced at ");
    runtime.print(built);
    runtime.print(")\r\n");
    runtime.print("\r\n\n");
  }
  LogMessage(built);

  if (options.delaySeconds != 0) {
    PrintAndLog(runtime, options.stop ? texts.waitingToStop : texts.waitingToStart, options.delaySeconds);
    Sleep(runtime, int64_t{options.delaySeconds} * 1000);
  }

  // Every queue lives in the runtime directory. One the checks refuse
  // (open to others, another user's, a link) makes every queue fail to
  // open with an error other than "does not exist", which would read as a
  // running service: say what is wrong instead.
  std::string runtimeDirectory;
  std::string problem;
  int result = sys::GetRuntimeDirectory(&runtimeDirectory, &problem);
  if (result != 0) {
    PrintBeepAndLog(runtime, options.stop ? texts.communicationError : texts.willNotStart, result);
    const std::string reason = "\r\n" + problem + ".\r\n";
    runtime.print(reason);
    LogMessage(problem);
    Finish(options, result, runtime);
    return kStartToolFailed;
  }

  if (options.stop) {
    int running = 0;
    result = SendShutServer(serviceRole, &running);
    if (result != 0) {
      PrintBeepAndLog(runtime, texts.communicationError, result);
    } else {
      PrintAndLog(runtime, running != 0 ? texts.stopped : texts.notRunning, 0);
    }
    Finish(options, result, runtime);
    return result != 0 ? kStartToolFailed : 0;
  }

  if (IsServiceRunning(serviceRole)) {
    const std::string problem = CheckRunningService(serviceRole, ownRole);
    if (!problem.empty()) {
      PrintBeepAndLog(runtime, texts.willNotStart, 0);
      runtime.print("\r\n" + problem + ".\r\n");
      LogMessage(problem);
      Finish(options, 1, runtime);
      return kStartToolFailed;
    }
    PrintAndLog(runtime, texts.alreadyRunning, 0);
    // The service outlived its reporter (killed, and not started again).
    if (!options.network && !IsRoleQueuePresent(kRoleReporter)) {
      result = StartReporter(runtime);
    }
  } else {
    if (!PauseWhileUnavailable(texts, runtime)) {
      PrintBeepAndLog(runtime, texts.unavailable, 0);
      Sleep(runtime, kFinalPauseMs);
      LogMessage("Shutdown!");
      CloseLog();
      return kStartToolFailed;
    }
    // What would stop the service is said at once, not after the whole
    // start-up wait.
    std::string cause = FindStartupProblem(serviceRole);
    if (!cause.empty()) {
      PrintBeepAndLog(runtime, texts.willNotStart, 0);
      runtime.print("\r\n" + cause + ".\r\n");
      LogMessage(cause);
      Finish(options, 1, runtime);
      return kStartToolFailed;
    }
    PrintAndLog(runtime, texts.starting, 0);
    ForgetDatabaseOpenReport(serviceRole);
    result = OpenServiceConnection(ownRole);
    // The start stays under way until the keeper has opened the database
    // (or failed to): a client that finds no service meanwhile (one that
    // ended with its keeper, or was killed) waits for this start to end
    // rather than start a second back end beside it. The connection holds
    // the marker while it starts the service, and lets it go once the
    // service's queue is there; it is taken again here.
    StartUnderWay underWay;
    if (result != 0) {
      PrintBeepAndLog(runtime, texts.willNotStart, result);
      cause = FindStartupProblem(serviceRole);
      // A keeper that could not open the database ends the service, maybe
      // before it was found.
      const DatabaseOpenReport report = ReadDatabaseOpenReport(serviceRole);
      if (cause.empty() && report.state == DatabaseOpenState::kFailed) cause = report.text;
      if (!cause.empty()) {
        runtime.print("\r\n" + cause + ".\r\n");
        LogMessage(cause);
      }
    } else {
      result = TalkToStartedService(options, runtime);
      CloseServiceConnection();
      result = SayHowTheDatabaseOpened(serviceRole, ownRole, result, texts, runtime);
    }
  }

  if (options.startClient && result == 0) result = StartClient(runtime);
  Finish(options, result, runtime);
  return result != 0 ? kStartToolFailed : 0;
}

}  // namespace olm
