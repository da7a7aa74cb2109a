// Shared fixture of the window layer's core tests: an anchor block and a
// message queue on the test's thread, a message recorder, and helpers.
#ifndef PLATFORM_GUI_TESTS_GUI_TEST_SUPPORT_H_
#define PLATFORM_GUI_TESTS_GUI_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"

namespace gui_test {

// The names of the messages the tests look at.
std::string MessageName(ULONG msg);

// A process-wide log of "window-name:MESSAGE" lines.
class Recorder {
 public:
  static Recorder& Get();
  void Clear();
  void Add(const std::string& line);
  std::vector<std::string> Lines();
  // The recorded lines that mention one of the given messages.
  std::vector<std::string> Only(const std::vector<ULONG>& msgs);

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// Gives a window a name for the recorder.
void NameWindow(HWND hwnd, const std::string& name);
std::string NameOf(HWND hwnd);

// A window procedure that records every message and then does the default.
MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

}  // namespace gui_test

#endif  // PLATFORM_GUI_TESTS_GUI_TEST_SUPPORT_H_
