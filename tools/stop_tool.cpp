#include "tools/stop_tool.h"

#include <cctype>

#include "foundation/diagnostic_log.h"
#include "foundation/request_ids.h"
#include "platform/system/mutex_marker.h"
#include "tools/service_control.h"

namespace olm {

namespace {

struct StopToolTexts {
  const char* stopping;
  const char* stopped;
  const char* notRunning;
  const char* notified;
};

const StopToolTexts kLocal = {"Stopping OLM Service Process...", "OLM Service Process stopped.",
                              "No OLM Service Process running.", "OLM Service Process notified."};
const StopToolTexts kNetwork = {"Stopping Zorvel Net Server...", "Zorvel Net Server stopped.",
                                "No Zorvel Net Server running.", "Zorvel Net Server notified."};
constexpr const char* kErrorText = "Error communicating with OLM Service Process!";
constexpr int64_t kEndPauseMs = 500;
constexpr int64_t kInterlockStepMs = 1000;

bool MarkThen(const std::string& a, char letter) {
  return a.size() > 1 && (a[0] == '-' || a[0] == '/') &&
         std::tolower(static_cast<unsigned char>(a[1])) == letter;
}

bool StartsWithNet(const std::string& a) {
  if (a.size() < 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != "net"[i]) return false;
  }
  return true;
}

}  // namespace

StopToolOptions ParseStopToolArguments(const std::vector<std::string>& arguments) {
  StopToolOptions o;
  for (const std::string& a : arguments) {
    if (MarkThen(a, 'c')) ++o.banners;
    if (MarkThen(a, 'n') || StartsWithNet(a)) o.serviceRole = kRoleNetService;
    if (MarkThen(a, 'p') || MarkThen(a, 'w')) o.wait = true;
    if (MarkThen(a, 'i') || MarkThen(a, 'v')) o.interlock = true;
  }
  return o;
}

int WaitServerInterlock(int seconds, const ToolRuntime& runtime) {
  const int64_t limit = (seconds >= 1 && seconds <= 999) ? seconds * int64_t{1000} : kDefaultInterlockWait * int64_t{1000};
  bool waitingLogged = false;
  sys::MarkerHandle marker = sys::kNoMarker;
  int rc = 0;
  for (int64_t waited = 0; waited < limit; waited += kInterlockStepMs) {
    rc = sys::CreateMutexMarker(kServerInterlockName, &marker);
    if (rc == 0) {
      if (waitingLogged) LogMessage("Server interlock cleared...");
      break;
    }
    marker = sys::kNoMarker;
    if (!waitingLogged) {
      LogMessage("Waiting for server interlock to clear...");
      waitingLogged = true;
    }
    runtime.sleep(kInterlockStepMs);
  }
  if (marker != sys::kNoMarker) sys::CloseMutexMarker(marker);
  if (rc != 0) LogWithValue("Service interlock never cleared: %d", rc);
  return rc;
}

int StopToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime) {
  const StopToolOptions o = ParseStopToolArguments(arguments);
  const std::string banner = "STOPOLM  (Produced at " + BuildTimeText() + ")\r\n" + "\r\n\n";
  for (int i = 0; i < o.banners; ++i) runtime.print(banner);

  OpenLog(kRoleStopTool);
  LogMessage("Startup!");
  const StopToolTexts& texts = o.serviceRole == kRoleNetService ? kNetwork : kLocal;

  int running = 0;
  int rc = 0;
  bool stopSent = false;
  if (o.interlock) {
    SendServiceNotification(kServiceInterlock, o.serviceRole, &running);
    rc = SendServiceNotification(kNotifyListed, o.serviceRole, &running);
  } else {
    rc = SendShutServer(o.serviceRole, &running);
    stopSent = rc == 0 && running;
  }

  const char* stopping = "";
  const char* final = texts.notRunning;
  if (rc != 0) {
    runtime.beep();
    final = kErrorText;
  } else if (running) {
    stopping = texts.stopping;
  }

  bool stoppingPrinted = false;
  if (o.wait && running) {
    runtime.print(std::string(stopping) + "\r\n" + "\r\n");
    stoppingPrinted = true;
    for (int test = 0; test < kStopWaitTests; ++test) {
      runtime.sleep(kStopWaitStepMs);
      if (!IsServiceRunning(o.serviceRole)) break;
    }
  }
  if (o.interlock && running) {
    runtime.print(std::string(stoppingPrinted ? "" : stopping) + "\r\n" + "\r\n");
    int waited = WaitServerInterlock(kDefaultInterlockWait, runtime);
    if (waited != 0) {
      // Held for the whole wait: the service is stopped all the same.
      int sent = SendShutServer(o.serviceRole, nullptr);
      stopSent = sent == 0;
      waited = WaitServerInterlock(kDefaultInterlockWait, runtime);
    }
    rc = waited;
  }

  if (final != kErrorText && running) final = stopSent ? texts.stopped : texts.notified;
  runtime.print(std::string(final) + "\r\n");
  LogMessage("Shutdown!", rc);
  CloseLog();
  runtime.sleep(kEndPauseMs);
  return 0;
}

}  // namespace olm
