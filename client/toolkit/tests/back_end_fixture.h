// A fixture for toolkit tests that talk to a running back end: the real
// service, keeper and builder on a fresh database (started by startolm,
// with olmprobe as the reporter), the test process as their client, and an
// anchor block and message queue for the windows the test makes. The
// rig's clean-up stops every program.
#ifndef CLIENT_TOOLKIT_TESTS_BACK_END_FIXTURE_H_
#define CLIENT_TOOLKIT_TESTS_BACK_END_FIXTURE_H_

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui/pm.h"
#include "platform/system/process.h"
#include "service/tests/back_end_rig.h"

namespace olm::testing {

class ToolkitBackEndTest : public BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    for (const char* program : {"olmserve", "olmkeep", "olmbuild", "startolm"}) Install(program, program);
    Install("olmprobe", "zorvel");  // the reporter the service starts
    int code = -100;
    ASSERT_EQ(sys::RunProgram(ProgramDir() + "/startolm", {}, &code), 0);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(ConnectAsClient(), 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    hab_ = WinInitialize(0);
    ASSERT_NE(hab_, 0u);
    hmq_ = WinCreateMsgQueue(hab_, 100);
  }
  void TearDown() override {
    if (hmq_) WinDestroyMsgQueue(hmq_);
    if (hab_) WinTerminate(hab_);
    BackEndRig::TearDown();
  }

  // Entries of the test process's own log ("OLM<id>.LOG").
  std::vector<LogEntry> ClientLog() const {
    std::vector<LogEntry> all;
    for (const auto& file : std::filesystem::directory_iterator(Logs().path())) {
      const std::string name = file.path().filename().string();
      if (name.size() > 7 && name.rfind("OLM", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[3]))) {
        for (const LogEntry& e : ReadLogEntries(file.path().string())) all.push_back(e);
      }
    }
    return all;
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

}  // namespace olm::testing

#endif  // CLIENT_TOOLKIT_TESTS_BACK_END_FIXTURE_H_
