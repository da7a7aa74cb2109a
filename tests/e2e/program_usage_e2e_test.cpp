// Every program of the organizer asked for its usage, and the client
// started without a display: each answers on the terminal at once and
// starts nothing (no service, no log, no database).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

class ProgramUsageTest : public testing::BackEndRig {
 protected:
  static std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Nothing started: no program holds an id, no log was opened (the
  // test's own aside), no database made.
  void ExpectNothingStarted(const std::string& what) {
    EXPECT_EQ(LiveProcesses(), std::vector<int>{}) << what;
    EXPECT_FALSE(QueueExists("\\QUEUES\\OLMSERVE")) << what;
    EXPECT_EQ(Entries(Logs().path()), logsBefore_) << what;
    EXPECT_EQ(Entries(Db().path()), std::vector<std::string>{}) << what;
  }

  void SetUp() override {
    BackEndRig::SetUp();
    logsBefore_ = Entries(Logs().path());
  }

  std::vector<std::string> logsBefore_;

};

// Before, zorvel --help opened the organizer (and started its back end),
// scriban took "--help" for a file name, and zorvel-install opened its
// wizard.
TEST_F(ProgramUsageTest, EveryProgramAnswersHelpWithItsUsageAndStartsNothing) {
  const std::vector<std::string> programs = {"olmserve", "olmkeep", "olmbuild", "startolm",
                                             "stopolm",  "zorvel",  "scriban",  "zorvel-install"};
  InstallPrograms(programs);
  // With a platform for windows, so that a program that opened one would
  // show it rather than fail for want of a display.
  SetEnv("QT_QPA_PLATFORM", "offscreen");
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const Ran ran = RunCapturing(program, {"--help"});
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(ran.out.rfind("Usage: " + program, 0), 0u) << ran.out;
    EXPECT_EQ(ran.err, "");
    ExpectNothingStarted(program);
  }
}

// Before, zorvel without a display said nothing for the whole start-up
// wait and started no back end.
TEST_F(ProgramUsageTest, ZorvelWithoutADisplaySaysSoAtOnce) {
  InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) SetEnv(name, "");
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-w"}}) {
    const Ran ran = RunCapturing("zorvel", arguments);
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_NE(ran.err.find("zorvel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"), std::string::npos)
        << ran.err;
    ExpectNothingStarted(arguments.empty() ? "zorvel" : "zorvel -w");
  }
}

}  // namespace
}  // namespace olm
