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
constexpr const char kStartToolUsage[] =
    "Usage: startolm [-c] [-n | -l] [-e] [-d] [-s SECONDS] [DELAY] [stop]\r\n"
    "Starts the organizer's service (and with it the keeper and the reporter).\r\n"
    "  -c          print the banner\r\n"
    "  -n, net     the network service; -l, local: the local one (the default)\r\n"
    "  -e          print the error number of a failure\r\n"
    "  -d, -r      start the client afterwards\r\n"
    "  -s N, -h N  hold reminders for N seconds (45 to 600)\r\n"
    "  DELAY       wait that many seconds first\r\n"
    "  stop        stop the service instead\r\n"
    "Its log is OLMStart.LOG in $ZORVEL_LOGDIR.\r\n";
constexpr const char kStopToolUsage[] =
    "Usage: stopolm [-c] [-n] [-w] [-i]\r\n"
    "Stops the organizer's service (which stops the keeper and the reporter).\r\n"
    "  -c      print the banner\r\n"
    "  -n      the network service\r\n"
    "  -w, -p  wait until the service, the keeper and the reporter have ended\r\n"
    "  -i, -v  interlock mode: notify the service's listed processes first\r\n"
    "Its log is OLMShut.LOG in $ZORVEL_LOGDIR.\r\n";
constexpr const char kSnoozeOutOfRangeText[] = "Sorry, snooze must be between 45 and 600 seconds.\r\n\n";
constexpr const char kSnoozeErrorText[] = "Error setting snooze!\r\n\n";
constexpr const char kSnoozeSetText[] = "Setting snooze...\r\n\n";
constexpr const char kSnoozeLaterText[] = "Snooze already set to a later time...\r\n\n";
constexpr const char kStartingClientText[] = "Starting Zorvel...";
constexpr const char kStartingAltClientText[] = "Starting OLM User Process...";
constexpr const char kClientWillNotStartText[] = "\r\n\nZorvel will not start!";
constexpr const char kAltClientWillNotStartText[] = "\r\n\nOLM User Process will not start!";
// A running service without a reporter: the start tool starts one.
constexpr const char kStartingReporterText[] = "\r\nStarting the reminder reporter...";
constexpr const char kReporterWillNotStartText[] = "\r\nThe reminder reporter will not start!";

}  // namespace olm

#endif  // TOOLS_TOOL_TEXTS_H_
