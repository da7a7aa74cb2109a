// The client program's start-up and end, in its two roles: the interactive
// client (role 5) and the reporter (role 4, "-r"), which shows due
// reminders and never shows a window of its own.
//
// Start-up errors are the negative message ids of the string table; the
// process ends with a distinct 8-bit exit code for each (the id itself does
// not fit an exit status) and the log keeps the id.
#ifndef CLIENT_APP_RUN_CLIENT_H_
#define CLIENT_APP_RUN_CLIENT_H_

#include <string>
#include <vector>

#include "platform/gui/pm.h"

namespace olm {

constexpr int kErrorServiceWillNotStart = -503;
constexpr int kErrorNoContext = -504;
constexpr int kErrorNoBackgroundThread = -512;
constexpr int kErrorNoMemory = -513;
constexpr int kErrorSixteenBitService = -527;

// What the command line asks for.
struct ClientArguments {
  int role = 5;
  ULONG command = 0;  // a view command id to run at start-up, or 0
  bool taskTitleOption = false;
  bool showUsage = false;  // "--help" (or "-h", "-?") anywhere: the usage, and nothing started
};
ClientArguments ParseClientArguments(const std::vector<std::string>& arguments);

// The exit code of a start-up error id: 3, 4, 12, 13, 27 for -503, -504,
// -512, -513, -527 (the id less 500, negated); 1 for an id outside them.
int StartupExitCode(int errorId);

// Runs the window side; returns when the message loop ends without a
// start-up error, otherwise ends the process with that error's exit code.
void RunClient(int role, ULONG msg, MPARAM mp1, MPARAM mp2);

// The program entry: never returns.
[[noreturn]] void ClientMain(int argc, char** argv);

}  // namespace olm

#endif  // CLIENT_APP_RUN_CLIENT_H_
