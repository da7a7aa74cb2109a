// What the window layer's two-process tests share: a private runtime
// directory, the peer program (peer/gui_test_peer.cpp) and waiting for a
// condition while the test's own windows keep handling messages.
#ifndef PLATFORM_GUI_QT_TESTS_PEER_SUPPORT_H_
#define PLATFORM_GUI_QT_TESTS_PEER_SUPPORT_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <deque>
#include <vector>

#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"
#include "platform/system/process.h"
#include "platform/system/result_codes.h"
#include "tests/support/polling.h"

namespace gui_peer_test {

// Makes a private runtime directory (ZORVEL_RUNTIME) before the layer
// starts, and an anchor block and queue on the test's thread after.
class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/guidnd-peer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directory(dir_ + "/run");
    std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    setenv("ZORVEL_RUNTIME", (dir_ + "/run").c_str(), 1);
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    ASSERT_NE(hmq_, 0u);
  }

  void TearDown() override {
    for (sys::ChildProcess& c : peers_) {
      if (!c.HasEnded()) c.Kill();
      int code = 0;
      c.Wait(&code, 10000);
    }
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    std::filesystem::remove_all(dir_);
  }

  static std::string PeerPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "gui_test_peer").string();
  }

  // Starts the peer; it is killed at the end of the test if still running.
  sys::ChildProcess& StartPeer(const std::vector<std::string>& args) {
    peers_.emplace_back();
    EXPECT_EQ(sys::StartProgram(PeerPath(), args, &peers_.back()), sys::kOk);
    return peers_.back();
  }

  // Runs the peer to its end; its exit code.
  int RunPeer(const std::vector<std::string>& args) {
    sys::ChildProcess& c = StartPeer(args);
    int code = -1;
    EXPECT_EQ(c.Wait(&code, olm::testing::kWaitMilliseconds), sys::kOk);
    return code;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Handles this thread's messages until `done` holds (a deadline fails it).
  static bool PumpUntil(const std::function<bool()>& done) {
    return olm::testing::PollUntil([&] {
      gui::PumpUntilIdle(100);
      return done();
    });
  }

  // True once the file holds the line.
  static bool HasLine(const std::string& path, const std::string& line) {
    std::istringstream in(ReadFile(path));
    for (std::string l; std::getline(in, l);) {
      if (l == line) return true;
    }
    return false;
  }

  std::string dir_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  std::deque<sys::ChildProcess> peers_;
};

}  // namespace gui_peer_test

#endif  // PLATFORM_GUI_QT_TESTS_PEER_SUPPORT_H_
