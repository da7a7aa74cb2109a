// The tools' tests: a ToolRuntime that catches what a tool prints and
// beeps and that lets the test act during the tool's waits instead of
// sleeping, on top of the back-end rig of the service's tests.
#ifndef TOOLS_TESTS_TOOL_TEST_SUPPORT_H_
#define TOOLS_TESTS_TOOL_TEST_SUPPORT_H_

#include <functional>
#include <string>
#include <vector>

#include "service/tests/back_end_rig.h"
#include "tools/tool_output.h"

namespace olm::testing {

class ToolTest : public BackEndRig {
 protected:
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

  int CountOf(const std::string& text) const {
    int n = 0;
    for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
    return n;
  }

  std::vector<LogEntry> ToolLog(const std::string& file) const { return ReadLogEntries(Logs() / file); }

  std::string output_;
  int beeps_ = 0;
  std::vector<int64_t> sleeps_;
  std::function<void(int sleepNumber)> onSleep_;
};

}  // namespace olm::testing

#endif  // TOOLS_TESTS_TOOL_TEST_SUPPORT_H_
