// The texts the start and stop tools print, for the local service and for
// the network service. They are the system's own texts, printed without an
// added line end and matched by scripts and by the installer's log: change
// none of them.
#ifndef TOOLS_TOOL_TEXTS_H_
#define TOOLS_TOOL_TEXTS_H_

namespace olm {

struct StartToolTexts {
  const char* alreadyRunning;
  const char* starting;
  const char* willNotStart;
  const char* communicationError;
  const char* started;
  const char* stopped;
  const char* notRunning;
  const char* waitingToStart;
  const char* waitingToStop;
  const char* pausing;
  const char* unavailable;
};

struct StopToolTexts {
  const char* stopping;
  const char* stopped;
  const char* notRunning;
  const char* error;
  // The interlock mode found nobody holding the interlock, so it only sent
  // the notifications: the service was told, not stopped.
  const char* notified;
  // The wait mode ran out while the service's queue was still there.
  const char* stillRunning;
};

const StartToolTexts& GetStartToolTexts(bool network);
const StopToolTexts& GetStopToolTexts(bool network);

// Texts of the start tool that do not depend on the mode.
constexpr const char kSnoozeOutOfRangeText[] = "Sorry, snooze must be between 45 and 600 seconds.\r\n\n";
constexpr const char kSnoozeErrorText[] = "Error setting snooze!\r\n\n";
constexpr const char kSnoozeSetText[] = "Setting snooze...\r\n\n";
constexpr const char kSnoozeLaterText[] = "Snooze already set to a later time...\r\n\n";
constexpr const char kStartingClientText[] = "Starting Zorvel...";
constexpr const char kStartingAltClientText[] = "Starting OLM User Process...";
constexpr const char kClientWillNotStartText[] = "\r\n\nZorvel will not start!";
constexpr const char kAltClientWillNotStartText[] = "\r\n\nOLM User Process will not start!";

}  // namespace olm

#endif  // TOOLS_TOOL_TEXTS_H_
