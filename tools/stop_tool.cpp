#include "tools/stop_tool.h"

#include <string>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "platform/system/result_codes.h"
#include "tools/server_interlock.h"
#include "tools/service_control.h"
#include "tools/stop_tool_options.h"
#include "tools/tool_texts.h"

namespace olm {

namespace {

// The wait mode looks at once, and then every tenth of a second, for the
// service and its partners to have gone: the tool returns as soon as they
// have, and gives up after 30 s of naps.
constexpr int64_t kStopPollMs = 100;
constexpr int64_t kStopWaitMs = 30000;
constexpr int kInterlockWaitSeconds = 30;
constexpr int64_t kFinalPauseMs = 500;

// The partners the service stops with itself, by the service's role.
struct Partner {
  Role role;
  const char* name;
};
std::vector<Partner> PartnersOf(Role serviceRole) {
  if (serviceRole == kRoleNetService) return {{kRoleNetKeeper, "keeper"}};
  return {{kRoleKeeper, "keeper"}, {kRoleReporter, "reporter"}};
}

bool PartnersPresent(Role serviceRole) {
  for (const Partner& p : PartnersOf(serviceRole)) {
    if (IsRoleQueuePresent(p.role)) return true;
  }
  return false;
}

// What still runs of the partners, one line each, naming the process.
std::string PartnersStillRunning(Role serviceRole) {
  std::string lines;
  for (const Partner& p : PartnersOf(serviceRole)) {
    QueueHolder holder;
    if (!FindRoleQueueHolder(p.role, &holder)) continue;
    std::string line = std::string("The ") + p.name + " is still running";
    if (holder.realPid != 0) {
      line += " (process " + std::to_string(holder.realPid);
      if (!holder.program.empty()) line += ", " + holder.program;
      line += ")";
    }
    lines += line + "!\r\n";
    LogWithValue(p.role == kRoleReporter ? "Reporter still running after wait, PID: %d"
                                         : "Keeper still running after wait, PID: %d",
                 holder.realPid);
  }
  return lines;
}

// Waits for the service's queue, and then its partners' queues, to go.
// True when the service's queue went; *partnersGone says whether the
// partners' went as well.
bool WaitForServiceToEnd(Role serviceRole, const ToolRuntime& runtime, bool* partnersGone) {
  bool serviceGone = false;
  *partnersGone = false;
  for (int64_t napped = 0;; napped += kStopPollMs) {
    serviceGone = !IsServiceRunning(serviceRole);
    *partnersGone = !PartnersPresent(serviceRole);
    if ((serviceGone && *partnersGone) || napped >= kStopWaitMs) break;
    if (runtime.sleep) runtime.sleep(kStopPollMs);
  }
  if (!serviceGone) {
    LogWithValue("Service still running after wait: %d", serviceRole);
  } else if (!*partnersGone) {
    LogWithValue("Keeper or reporter still running after wait: %d", serviceRole);
  }
  return serviceGone;
}

}  // namespace

int StopToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime) {
  const StopToolOptions options = ParseStopToolArguments(arguments);
  if (options.showUsage) {
    runtime.print(kStopToolUsage);
    return 0;
  }
  for (int i = 0; i < options.banners; ++i) {
    runtime.print("STOPOLM  (Produced at ");
    runtime.print(BuildTimeText());
    runtime.print(")\r\n");
    runtime.print("\r\n\n");
  }

  OpenLog(kRoleStopTool);
  LogMessage("Startup!");
  const StopToolTexts& texts = GetStopToolTexts(options.serviceRole == kRoleNetService);

  int running = 0;
  int result = 0;
  bool shutSent = false;
  if (options.interlock) {
    SendServiceNotification(kServiceInterlock, options.serviceRole, &running);
    result = SendServiceNotification(kNotifyListed, options.serviceRole, &running);
  } else {
    result = SendShutServer(options.serviceRole, &running);
    shutSent = result == 0 && running != 0;
  }
  const bool failed = result != 0;

  // A queue error still counts as running (only a missing queue does
  // not), so the waits below still happen, under an empty stopping text.
  const char* stopping = "";
  if (failed) {
    if (runtime.beep) runtime.beep();
  } else if (running != 0) {
    stopping = texts.stopping;
  }

  bool stoppingPrinted = false;
  bool stillRunning = false;
  // The service stopped but a partner it stops with it outlived the wait
  // (its program hangs): said after "stopped", and the stop failed.
  std::string partnersLeft;
  if (options.wait && running != 0) {
    runtime.print(stopping);
    runtime.print("\r\n");
    runtime.print("\r\n");
    stoppingPrinted = true;
    bool partnersGone = false;
    const bool gone = WaitForServiceToEnd(options.serviceRole, runtime, &partnersGone);
    // Only a wait that followed a sent stop can tell that the stop failed.
    stillRunning = shutSent && !gone;
    if (shutSent && gone && !partnersGone) partnersLeft = PartnersStillRunning(options.serviceRole);
  }

  if (options.interlock && running != 0) {
    runtime.print(stoppingPrinted ? "" : stopping);  // the stopping text once
    runtime.print("\r\n");
    runtime.print("\r\n");
    result = WaitServerInterlock(kInterlockWaitSeconds, runtime);
    if (result != 0) {
      // Someone holds on for longer than we wait: stop the service anyway.
      shutSent = SendShutServer(options.serviceRole, nullptr) == 0;
      result = WaitServerInterlock(kInterlockWaitSeconds, runtime);
    }
  }

  // "Stopped" only when the stop was sent and, in wait mode, the service
  // then went away.
  const char* final = texts.notRunning;
  if (failed) {
    final = texts.error;
  } else if (running != 0) {
    final = !shutSent ? texts.notified : stillRunning ? texts.stillRunning : texts.stopped;
  }
  const bool partial = !partnersLeft.empty();
  if (stillRunning || partial) {
    if (runtime.beep) runtime.beep();
    result = sys::kErrorTimeout;
  }
  runtime.print(final);
  runtime.print("\r\n");
  runtime.print(partnersLeft);

  LogWithValue("Shutdown!", result);
  CloseLog();
  if (runtime.sleep) runtime.sleep(kFinalPauseMs);
  return failed || stillRunning || partial ? kStopToolFailed : 0;
}

}  // namespace olm
