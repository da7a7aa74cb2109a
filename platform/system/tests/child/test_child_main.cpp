// A small program that the platform tests start, stop and signal.
//
//   exit N               ends with exit code N
//   kill                 ends by SIGKILL
//   args FILE ARG...     writes each ARG on a line of FILE
//   session FILE         writes its session, standard streams and open handles to FILE
//   wait DIR             creates DIR/ready and waits for a signal
//   exitlist DIR MODE    registers routines that append to DIR/order, creates
//                        DIR/ready, then MODE: "return" (normal exit), "wait"
//                        (for a signal), "kill" (SIGKILL itself),
//                        "interrupt" (ignores interrupts, raises SIGINT and
//                        SIGQUIT at itself and returns; "interrupt-first"
//                        ignores them before registering too),
//                        "exit-in-routine" (waits for a signal; a routine
//                        that runs first calls exit(1)), "return-in-routines"
//                        (waits for a signal and returns 1 from main while
//                        the routines run on its behalf)
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/system/exit_list.h"

namespace {

std::string g_directory;

void Append(const char* text) {
  std::ofstream out(g_directory + "/order", std::ios::app);
  out << text;
}
void RoutineA() { Append("A"); }
void RoutineB() { Append("B"); }
void RoutineC() { Append("C"); }
void RoutineD() { Append("D"); }

// "exit-in-routine": a routine that ends the process the normal way.
void RoutineExit() { exit(1); }

// "return-in-routines": the first routine wakes the main thread and holds
// the list until the main thread is inside exit() (its atexit hook, added
// after the list's, runs first), so that both threads end the process at
// once.
int g_wakeMain[2] = {-1, -1};
int g_mainExiting[2] = {-1, -1};
void RoutineWakeMain() {
  char byte = 1;
  if (write(g_wakeMain[1], &byte, 1) != 1) return;
  while (read(g_mainExiting[0], &byte, 1) < 0) {
  }
}
void MarkMainExiting() {
  char byte = 1;
  if (write(g_mainExiting[1], &byte, 1) != 1) _exit(7);
}

void CreateReady(const std::string& directory) { std::ofstream(directory + "/ready") << "ready"; }

[[noreturn]] void WaitForever() {
  for (;;) pause();
}

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n < 0 ? "" : std::string(buffer, static_cast<size_t>(n));
}

int WriteSessionFacts(const std::string& file) {
  // One line "handle <n> <what it refers to>" per open descriptor,
  // collected before the output file is opened, so that it does not count.
  std::string handles;
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.' || atoi(entry->d_name) == own) continue;
      handles += std::string("handle ") + entry->d_name + " " +
                 LinkTarget(std::string("/proc/self/fd/") + entry->d_name) + "\n";
    }
    closedir(dir);
  }
  std::ofstream out(file);
  out << "leader=" << (getsid(0) == getpid() ? 1 : 0) << "\n";
  out << "stdin=" << LinkTarget("/proc/self/fd/0") << "\n";
  out << "stdout=" << LinkTarget("/proc/self/fd/1") << "\n";
  out << "stderr=" << LinkTarget("/proc/self/fd/2") << "\n";
  out << handles;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "exit" && argc == 3) return atoi(argv[2]);
  if (command == "kill") {
    raise(SIGKILL);
    return 3;
  }
  if (command == "args" && argc >= 3) {
    std::ofstream out(argv[2]);
    for (int i = 3; i < argc; ++i) out << argv[i] << "\n";
    return 0;
  }
  if (command == "session" && argc == 3) return WriteSessionFacts(argv[2]);
  if (command == "wait" && argc == 3) {
    CreateReady(argv[2]);
    WaitForever();
  }
  if (command == "exitlist" && argc == 4) {
    g_directory = argv[2];
    const std::string mode = argv[3];
    if (mode == "interrupt-first") sys::IgnoreInterruptSignals();
    for (sys::ExitRoutine r : {RoutineA, RoutineB, RoutineB, RoutineC, RoutineD}) {
      if (sys::AddExitRoutine(r) != 0) return 4;
    }
    if (sys::RemoveExitRoutine(RoutineD) != 0) return 5;
    if (mode == "exit-in-routine" && sys::AddExitRoutine(RoutineExit) != 0) return 4;
    if (mode == "return-in-routines") {
      if (pipe(g_wakeMain) != 0 || pipe(g_mainExiting) != 0) return 4;
      if (sys::AddExitRoutine(RoutineWakeMain) != 0 || atexit(MarkMainExiting) != 0) return 4;
    }
    CreateReady(g_directory);
    if (mode == "exit-in-routine") WaitForever();
    if (mode == "return-in-routines") {
      char byte = 0;
      while (read(g_wakeMain[0], &byte, 1) < 0) {
      }
      return 1;
    }
    if (mode == "return") return 0;
    if (mode == "kill") raise(SIGKILL);
    if (mode == "wait") WaitForever();
    if (mode == "interrupt" || mode == "interrupt-first") {
      sys::IgnoreInterruptSignals();
      raise(SIGINT);
      raise(SIGQUIT);
      return 0;
    }
    return 6;
  }
  return 2;
}
