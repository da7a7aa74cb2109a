// A rig for the tools' tests: the shared installation rig (tests/support)
// with a runtime directory of the test's own, copies of the built programs
// in the program directory, a ToolRuntime that catches what a tool prints
// and beeps and lets the test act during the tool's waits instead of
// sleeping, and a way to run the real tool programs and read what they
// print.
//
// Every test has its own runtime directory, so every queue, marker and
// process id of the test lives there: "every queue is gone" and "every
// process has ended" are questions about that directory alone.
#ifndef TOOLS_TESTS_TOOL_RIG_H_
#define TOOLS_TESTS_TOOL_RIG_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/transport.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "tests/support/installation_rig.h"
#include "tools/tool_output.h"

namespace olm::testing {

class ToolRig : public InstallationRig {
 protected:
  ToolRig()
      : InstallationRig({.buildProgramDir = OLM_PROGRAM_BINARY_DIR,
                         .runtimePerTest = true,
                         .probeLifetime = "90",
                         .openClientLog = false}) {}

  // The tools themselves.
  void InstallTools() {
    Install("startolm", "startolm");
    Install("stopolm", "stopolm");
  }

  // The real back end: service, keeper and builder, with olmprobe as the
  // reporter ("zorvel -r").
  void InstallBackEnd() {
    Install("olmserve", "olmserve");
    Install("olmkeep", "olmkeep");
    Install("olmbuild", "olmbuild");
    Install("olmprobe", "zorvel");
  }

  // --- running a tool ---

  // A runtime that records instead of printing, beeping and sleeping.
  ToolRuntime Runtime(const std::string& programPath = "/opt/zorvel/startolm") {
    ToolRuntime r;
    r.print = [this](std::string_view text) { output_ += text; };
    r.beep = [this] { ++beeps_; };
    r.sleep = [this](int64_t ms) {
      sleeps_.push_back(ms);
      if (onSleep_) onSleep_(static_cast<int>(sleeps_.size()));
    };
    r.programPath = programPath;
    return r;
  }

  void ClearCaught() {
    output_.clear();
    beeps_ = 0;
    sleeps_.clear();
    onSleep_ = nullptr;
  }

  int CountOf(const std::string& text) const {
    int n = 0;
    for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
    return n;
  }

  // Runs the installed program `file` with `arguments` and waits for it;
  // gives what it printed on standard output, and its exit code.
  std::string RunTool(const std::string& file, const std::vector<std::string>& arguments, int* exitCode = nullptr) {
    const std::string out = RecordDirectory() / ("stdout." + std::to_string(++runs_));
    // The shell only redirects; the tool gets its arguments one by one.
    std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$@\" >\"$out\"", "sh", out, ProgramDir() + "/" + file};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    int code = -100;
    EXPECT_EQ(sys::RunProgram("/bin/sh", shell, &code), 0);
    if (exitCode != nullptr) *exitCode = code;
    return ReadWholeFile(out);
  }

  // --- what lives in the runtime directory ---

  // The queues of the runtime directory whose owners are alive.
  std::vector<std::string> LiveQueues() {
    std::vector<std::string> live;
    for (const auto& entry : std::filesystem::directory_iterator(RuntimeDir())) {
      if (entry.path().extension() != ".qlock") continue;
      std::string name = entry.path().stem().string();  // QUEUES.OLMSERVE.NET
      for (char& c : name) c = c == '.' ? '\\' : c;
      name = "\\" + name;
      if (QueueExists(name)) live.push_back(name);
    }
    return live;
  }

  std::string output_;
  int beeps_ = 0;
  std::vector<int64_t> sleeps_;
  std::function<void(int sleepNumber)> onSleep_;

 private:
  int runs_ = 0;
};

}  // namespace olm::testing

#endif  // TOOLS_TESTS_TOOL_RIG_H_
