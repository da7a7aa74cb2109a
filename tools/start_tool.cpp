#include "tools/start_tool.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "tools/service_control.h"

namespace olm {

namespace {

const StartToolTexts kLocalTexts = {
    "OLM Service Process already running.",
    "Starting OLM Service Process...\r\n\n",
    "OLM Service Process will not start!",
    "Error communicating with OLM Service Process!",
    "OLM Service Process started.",
    "OLM Service Process stopped.",
    "No OLM Service Process running.",
    "Waiting to start OLM Service Process...\r\n",
    "Waiting to stop OLM Service Process...\r\n",
    "Pausing while Zorvel software is unavailable...\r\n",
    "Zorvel software is unavailable!\r\n",
};

const StartToolTexts kNetworkTexts = {
    "Zorvel Net Server already running.",
    "Starting Zorvel Net Server...\r\n\n",
    "Zorvel Net Server will not start!",
    "Error communicating with Zorvel Net Server!",
    "Zorvel Net Server started.",
    "Zorvel Net Server stopped.",
    "No Zorvel Net Server running.",
    "Waiting to start Zorvel Net Server...\r\n",
    "Waiting to stop Zorvel Net Server...\r\n",
    "Pausing while Zorvel Net Server software is unavailable...\r\n",
    "Zorvel Net Server software is unavailable!\r\n",
};

constexpr int64_t kEndPauseMs = 500;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsMark(char c) { return c == '-' || c == '/'; }

// A mark followed by `word` at the start of the argument (either case).
bool MarkThen(const std::string& lower, const char* word) {
  return lower.size() > 1 && IsMark(lower[0]) && lower.compare(1, std::char_traits<char>::length(word), word) == 0;
}

bool StartsWith(const std::string& lower, const char* word) { return lower.rfind(word, 0) == 0; }

// The decimal number at the start of a text (0 when there is none), read
// without overflowing: anything past six digits is out of every range.
int LeadingNumber(const std::string& text) {
  int value = 0;
  for (size_t i = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (i == 6) return 1000000;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

bool NetworkImpliedByName(const std::string& programPath) {
  const size_t slash = programPath.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  return name.find("NET") != std::string::npos || name.find("net") != std::string::npos;
}

StartToolOptions ParseStartToolArguments(const std::vector<std::string>& arguments, bool networkFromName) {
  StartToolOptions o;
  o.network = networkFromName;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const std::string lower = Lower(a);
    if (MarkThen(lower, "c")) {
      o.banner = true;
    } else if (MarkThen(lower, "n") || StartsWith(lower, "net")) {
      o.network = true;
    } else if (MarkThen(lower, "l") || StartsWith(lower, "local")) {
      o.network = false;
    } else if (MarkThen(lower, "stop") || StartsWith(lower, "stop")) {
      o.stop = true;
    } else if (MarkThen(lower, "e")) {
      o.showErrorCode = true;
    } else if (MarkThen(lower, "d") || MarkThen(lower, "r")) {
      o.startClient = true;
    } else if (MarkThen(lower, "s") || MarkThen(lower, "h")) {
      std::string value = a.substr(2);
      if (!value.empty() && (value[0] == ':' || value[0] == '=')) value.erase(0, 1);
      if (value.empty() && i + 1 < arguments.size()) value = arguments[++i];
      const int seconds = LeadingNumber(value);
      if (seconds < kSnoozeLowest || seconds > kSnoozeHighest) {
        o.snoozeOutOfRange = true;
        o.snoozeSeconds = 0;
      } else {
        o.snoozeOutOfRange = false;
        o.snoozeSeconds = seconds;
      }
    } else if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) {
      o.delaySeconds = LeadingNumber(a);
    }
  }
  return o;
}

const StartToolTexts& StartToolTextsFor(bool network) { return network ? kNetworkTexts : kLocalTexts; }

namespace {

// Asks for the context and raises its hold-until time for a snooze.
// Result 0 or the failing step's error.
int SetSnooze(const StartToolOptions& o, const ToolRuntime& runtime) {
  void* buffer = nullptr;
  size_t length = 0;
  int rc = RequestServiceBuffer(kGetContext, &buffer, &length);
  if (rc != 0) return rc;
  if (o.snoozeOutOfRange) PrintBeepAndLog(runtime, "Sorry, snooze must be between 45 and 600 seconds.\r\n\n", 0);
  bool sent = false;
  if (o.snoozeSeconds > 0) {
    uint8_t bytes[kContextRecordSize];
    if (CopyFromPayload(buffer, 0, bytes, sizeof bytes) != 0) {
      ReturnServiceBuffer(buffer, length);
      return -1;
    }
    ContextRecord context = DecodeContextRecord(bytes);
    const uint32_t end = static_cast<uint32_t>(sys::Now()) + static_cast<uint32_t>(o.snoozeSeconds);
    if (context.holdUntil < end) {
      context.holdUntil = end;
      EncodeContextRecord(context, bytes);
      CopyToPayload(buffer, 0, bytes, sizeof bytes);
      sent = true;
      rc = SendBufferToService(kSetContext, buffer, length);
      if (rc != 0) {
        PrintBeepAndLog(runtime, "Error setting snooze!\r\n\n", rc);
      } else {
        PrintAndLog(runtime, "Setting snooze...\r\n\n", 0);
      }
    } else {
      PrintBeepAndLog(runtime, "Snooze already set to a later time...\r\n\n", 0);
    }
  }
  if (!sent) ReturnServiceBuffer(buffer, length);
  return rc;
}

}  // namespace

int StartToolMain(const std::vector<std::string>& arguments, const ToolRuntime& runtime) {
  OpenLog(kRoleStartTool);
  LogMessage("Startup!");
  const bool implied = NetworkImpliedByName(runtime.programPath);
  if (implied) LogMessage("Network implied from name...");
  const StartToolOptions o = ParseStartToolArguments(arguments, implied);
  const Role serviceRole = o.network ? kRoleNetService : kRoleService;
  const Role ownRole = o.network ? kRoleNetClient2 : kRoleStartTool;
  if (o.network) LogMessage("Network mode...");
  const StartToolTexts& texts = StartToolTextsFor(o.network);

  const std::string build = BuildTimeText();
  if (o.banner) runtime.print("STARTOLM  (Produced at " + build + ")\r\n" + "\r\n\n");
  LogPair("STARTOLM", build);

  if (o.delaySeconds != 0) {
    PrintAndLog(runtime, o.stop ? texts.waitingToStop : texts.waitingToStart, o.delaySeconds);
    runtime.sleep(static_cast<int64_t>(o.delaySeconds) * 1000);
  }

  int rc = 0;
  if (o.stop) {
    int running = 0;
    rc = SendShutServer(serviceRole, &running);
    if (rc != 0) {
      PrintBeepAndLog(runtime, texts.communicationError, rc);
    } else {
      PrintAndLog(runtime, running ? texts.stopped : texts.notRunning, 0);
    }
  } else {
    bool startService = true;
    if (IsServiceRunning(serviceRole)) {
      PrintAndLog(runtime, texts.alreadyRunning, 0);
      startService = false;
    }
    if (startService) {
      for (int pauses = 0; FileExistsInProgramDirectory("OLMDOWN.TXT"); ++pauses) {
        if (pauses == kUnavailablePauses) {
          PrintBeepAndLog(runtime, texts.unavailable, 0);
          runtime.sleep(kEndPauseMs);
          LogMessage("Shutdown!");
          CloseLog();
          return 0;
        }
        PrintAndLog(runtime, texts.pausing, 0);
        runtime.sleep(kUnavailablePauseMs);
      }
      PrintAndLog(runtime, texts.starting, 0);
      rc = OpenServiceConnection(ownRole);
      if (rc != 0) {
        PrintBeepAndLog(runtime, texts.willNotStart, rc);
      } else {
        rc = SetSnooze(o, runtime);
        if (rc != 0) {
          PrintBeepAndLog(runtime, texts.communicationError, rc);
        } else {
          PrintAndLog(runtime, texts.started, 0);
        }
        CloseServiceConnection();
      }
    }
    if (o.startClient && rc == 0) {
      runtime.print("\r\n\n");
      const bool zorvel = ClientProgramPresent();
      SetSpawnFlags(zorvel ? 0x11 : 0x01);
      PrintAndLog(runtime, zorvel ? "Starting Zorvel..." : "Starting OLM User Process...", 0);
      rc = SpawnRole(kRoleClient);
      if (rc != 0) {
        PrintBeepAndLog(runtime, zorvel ? "\r\n\nZorvel will not start!" : "\r\n\nOLM User Process will not start!",
                        rc);
      }
    }
  }

  if (o.showErrorCode && rc != 0) {
    runtime.print("  Error code: " + std::to_string(rc) + ".\r\n");
  } else {
    runtime.print("\r\n");
  }
  runtime.sleep(kEndPauseMs);
  LogMessage("Shutdown!", rc);
  CloseLog();
  return 0;
}

}  // namespace olm
