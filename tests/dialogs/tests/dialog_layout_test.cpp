// The layout of the dialogs: the check finds each kind of fault in a
// fixture of broken dialogs (and none in a sound one), and every dialog of
// the client, the memo editor and the installer passes it on a screen of
// scale 1 and one of scale 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "platform/gui/pm.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/dialogs/dialog_layout.h"

namespace {

const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

using olm::dialogs::CheckDialogLayout;
using olm::dialogs::Describe;
using olm::dialogs::LayoutFault;

class DialogLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 100);
  }
  void TearDown() override {
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }

  // The faults of fixture dialog `id` as (control, the start of what).
  std::set<std::pair<ULONG, std::string>> Faults(ULONG id, std::string* report) {
    const HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, &WinDefDlgProc, 0, id, nullptr);
    EXPECT_NE(dialog, 0u) << id;
    std::set<std::pair<ULONG, std::string>> out;
    if (!dialog) return out;
    WinSetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER);
    gui::PumpUntilIdle();
    for (const LayoutFault& f : CheckDialogLayout(dialog)) {
      out.insert({f.control, f.what.substr(0, f.what.find_first_of(":0123456789("))});
      *report += Describe(f) + "\n";
    }
    WinDestroyWindow(dialog);
    return out;
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

TEST_F(DialogLayoutTest, FindsEachKindOfFaultAndNoneInASoundDialog) {
  const struct {
    ULONG dialog;
    std::set<std::pair<ULONG, std::string>> expected;
  } cases[] = {
      {100, {}},
      {110, {{111, "reaches into the title bar"}}},
      {120, {{121, "reaches out of the client area"}}},
      {130, {{131, "the text is "}, {132, "the text is "}}},
      {140, {{141, "the title "}, {143, "the title is "}}},
      {150, {{151, "the text needs "}}},
      {160, {{161, "the label is "}, {162, "the label is "}}},
  };
  for (const auto& c : cases) {
    std::string report;
    EXPECT_EQ(Faults(c.dialog, &report), c.expected) << "dialog " << c.dialog << ":\n" << report;
  }
}

// Runs dialog-check on an offscreen screen of device pixel ratio `scale`;
// its exit code, and its report in *output.
int RunDialogCheck(int scale, std::string* output) {
  sys::testing::ScratchDirectory scratch;
  const std::string config = scratch.path() + "/screen.json";
  std::ofstream(config) << R"({"screens":[{"name":"s","x":0,"y":0,"width":2560,"height":1800,)"
                        << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":)" << scale << "}]}";
  const std::string report = scratch.path() + "/report.txt";
  std::string command = "QT_SCALE_FACTOR= QT_QPA_PLATFORM='offscreen:configfile=" + config + "' '" +
                        DIALOG_CHECK_PATH + "'";
  // Screenshots of every dialog, for a person to look at, when asked for.
  if (const char* dir = std::getenv("ZORVEL_TEST_PNG_DIR"); dir && *dir) {
    command += " --png '" + std::string(dir) + "/dialogs-" + std::to_string(scale) + "'";
  }
  command += " >'" + report + "' 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(report).rdbuf();
  *output = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EveryDialogTest : public ::testing::TestWithParam<int> {};

TEST_P(EveryDialogTest, FitsItsFrameAndItsTexts) {
  std::string output;
  const int code = RunDialogCheck(GetParam(), &output);
  EXPECT_NE(output.find("scale " + std::to_string(GetParam()) + "\n"), std::string::npos) << output;
  EXPECT_EQ(code, 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Scales, EveryDialogTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "Scale" + std::to_string(info.param); });

}  // namespace
