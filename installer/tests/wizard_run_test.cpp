// The installer's window in the wizard mode with its worker thread: the
// wizard is driven through its pages, the run asks whether to install over
// an existing copy (answered No, which brings the wizard back, then Yes),
// and the completion page closes the installer. The main window is
// rendered while the question is up.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/install_config.h"
#include "installer/install_run.h"
#include "installer/install_window.h"
#include "installer/install_worker.h"
#include "installer/list_file.h"
#include "installer/tests/gui_fixture.h"
#include "installer/tests/test_files.h"
#include "installer/wizard_ids.h"
#include "platform/system/file.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

class WizardRunTest : public testing::InstallerGuiTest {
 protected:
  void SetUp() override {
    InstallerGuiTest::SetUp();
    // The run sends ShutServer first: only to a runtime directory of this
    // test process, never to a service of the machine's user.
    setenv("ZORVEL_RUNTIME", testing::ProcessRuntimeDirectory().c_str(), 1);
  }
  void TearDown() override {
    gui::SetModalHook(nullptr);
    sys::SetProgramDirectoryForTesting("");
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DESKTOP_DIR"}) unsetenv(name);
    InstallerGuiTest::TearDown();
  }
  // The installer's main window with the settings made: its message loop
  // runs until the window closes, and the worker is stopped.
  void RunInstallerWindow(ULONG frameFlags) {
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &frameFlags, "Install", "Zorvel", 0, 0, 1, &client);
    ASSERT_NE(frame, 0u);
    QMSG qmsg;
    while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) WinDispatchMsg(hab_, &qmsg);
    StopInstallWorker(InstallWorker());
    WinDestroyWindow(frame);
  }
};

TEST(WorkerHandOverTest, AReleaseGivenBeforeTheWorkerWaitsIsNotLost) {
  WorkerBlock block;
  ASSERT_EQ(CreateWorkerEvent(&block), 0);
  ReleaseWorker(&block);
  ReleaseWorker(&block);
  EXPECT_EQ(WaitForRelease(&block), 0);  // both come through, one each
  EXPECT_EQ(WaitForRelease(&block), 0);
  EXPECT_EQ(block.taken, 2u);
  // A question nobody can answer is a "no".
  EXPECT_EQ(AskMainWindow(&block, UM_INSTALL_CONFIRM, "?"), kWorkerRestart);
  sys::CloseEventSemaphore(block.event);
}

TEST_F(WizardRunTest, TheWizardRunsAnInstallationAndComesBackAfterANo) {
  const std::string source = scratch_->path() + "/source";
  const std::string home = scratch_->path() + "/home";
  const std::string target = home + "/Zorvel";
  fs::create_directories(source);
  fs::create_directories(target);
  WriteText(source + "/Z.LST", "#20\nA.EXE\n");
  WriteText(source + "/A.EXE", "a program");
  WriteText(target + "/OLM.DEF", "an existing copy");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", (home + "/Desktop").c_str(), 1);
  sys::SetProgramDirectoryForTesting(source);

  ResetInstallSettings();
  ConfigTable()[kConfigListFile] = "Z.LST";
  ConfigTable()[kConfigObjectTitle] = "Zorvel";
  ConfigTable()[kConfigObjectProgram] = "A.EXE";
  ConfigTable()[kConfigDisketteMode] = "0";
  ConfigTable()[kConfigOptionBits] = "34";  // start-up script and desktop entry
  ApplyConfigLines(ConfigTable(), &Settings());

  std::vector<std::string> questions;
  std::string mainWindowPng;
  HWND frame = 0;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& request) -> ULONG {
    questions.push_back(request.text);
    if (questions.size() == 1) mainWindowPng = SavePng(frame, "installer-main-window");
    return questions.size() == 1 ? MBID_NO : MBID_YES;
  });
  int wizards = 0;
  bool completed = false;
  gui::SetModalHook([&](HWND dialog) {
    char title[64] = {};
    WinQueryWindowText(dialog, sizeof(title), title);
    if (std::string(title) == "Installation Complete") {
      completed = true;
      WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_WIZARD_OK), nullptr);
      return;
    }
    if (std::string(title) != "Introduction") return;
    ++wizards;
    // OK through the introduction, the directory (as proposed) and the
    // start-up options.
    for (int i = 0; i < 3; ++i) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_WIZARD_OK), nullptr);
  });

  SetInstallAnchorBlock(hab_);
  WinRegisterClass(hab_, "Install", &ClientProcedure, CS_SIZEREDRAW, 0);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Install", "Zorvel Installation", 0, 0, 1, &client);
  ASSERT_NE(frame, 0u);
  WinSetWindowPos(frame, HWND_TOP, 20, 20, 560, 220, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  QMSG qmsg;
  while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) WinDispatchMsg(hab_, &qmsg);
  StopInstallWorker(InstallWorker());
  WinDestroyWindow(frame);

  EXPECT_EQ(wizards, 2);
  EXPECT_EQ(questions, (std::vector<std::string>{"Install over existing copy of Zorvel?",
                                                 "Install over existing copy of Zorvel?"}));
  EXPECT_TRUE(completed);
  EXPECT_FALSE(mainWindowPng.empty());
  EXPECT_EQ(ReadText(target + "/A.EXE"), "a program");
  EXPECT_EQ(ReadText(scratch_->path() + "/zorvel/STARTUP.CMD"), "'" + target + "/startolm'\n");
  EXPECT_TRUE(fs::exists(home + "/share/applications/Zorvel.desktop"));
  char recorded[512] = {};
  PrfQueryProfileString(HINI_USERPROFILE, "Vexmoor Zorvel", "Path", "", recorded, sizeof(recorded));
  EXPECT_EQ(std::string(recorded), target);
  EXPECT_EQ(Settings().exitCode, 0);
}

// In diskette mode a file missing from the source brings up the diskette
// prompt: OK once the "diskette" is in tries again; Cancel gives up the
// copy, the run fails with an error box and the wizard comes back.
TEST_F(WizardRunTest, TheDiskettePromptWaitsForTheFileOrIsCancelled) {
  const std::string source = scratch_->path() + "/diskette";
  const std::string home = scratch_->path() + "/home";
  const std::string target = home + "/Zorvel";
  fs::create_directories(source);
  WriteText(source + "/Z.LST", "A.EXE\nB.EXE\n");
  WriteText(source + "/A.EXE", "first diskette");
  setenv("HOME", home.c_str(), 1);
  sys::SetProgramDirectoryForTesting(source);
  SetInstallAnchorBlock(hab_);
  WinRegisterClass(hab_, "Install", &ClientProcedure, CS_SIZEREDRAW, 0);

  std::vector<std::string> boxes;
  std::function<ULONG(const std::string&)> answer;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& request) -> ULONG {
    boxes.push_back(request.text);
    return answer(request.text);
  });
  int wizards = 0;
  gui::SetModalHook([&](HWND dialog) {
    char title[64] = {};
    WinQueryWindowText(dialog, sizeof(title), title);
    if (std::string(title) == "Installation Complete") {
      WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_WIZARD_OK), nullptr);
    } else if (std::string(title) == "Introduction") {
      // The first wizard of each installer goes through; a second one is
      // cancelled.
      const int presses = ++wizards == 1 ? 2 : 0;
      for (int i = 0; i < presses; ++i) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_WIZARD_OK), nullptr);
      if (presses == 0) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_WIZARD_CANCEL), nullptr);
    }
  });
  auto runInstaller = [&] {
    ResetInstallSettings();
    ConfigTable()[kConfigListFile] = "Z.LST";
    ConfigTable()[kConfigOptionBits] = "1";  // only the files
    ApplyConfigLines(ConfigTable(), &Settings());
    wizards = 0;
    boxes.clear();
    RunInstallerWindow(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER);
  };

  // The second diskette goes in while the prompt is up.
  answer = [&](const std::string&) {
    WriteText(source + "/B.EXE", "second diskette");
    return MBID_OK;
  };
  runInstaller();
  EXPECT_EQ(boxes, std::vector<std::string>{"Insert second diskette."});
  EXPECT_EQ(ReadText(target + "/B.EXE"), "second diskette");
  EXPECT_FALSE(fs::exists(target + "/Z.LST"));  // the list copied for the run is removed

  // It never comes: Cancel.
  fs::remove(source + "/B.EXE");
  fs::remove(target + "/B.EXE");
  answer = [&](const std::string&) { return static_cast<ULONG>(MBID_CANCEL); };
  runInstaller();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Insert second diskette.",
                                             "Unable to copy Zorvel programs and files.\n"
                                             "Sorry, cannot copy B.EXE... (error 2)"}));
  EXPECT_EQ(wizards, 2);
  EXPECT_FALSE(fs::exists(target + "/B.EXE"));
}

// The desktop-object step (option bit 0x80, on by default) has nothing to
// do on Linux: the run finishes without starting a desktop-object program,
// even when the target holds one, and the completion has no note before it.
TEST_F(WizardRunTest, TheDesktopObjectStepRunsNothing) {
  const std::string source = scratch_->path() + "/objects";
  const std::string home = scratch_->path() + "/home";
  fs::create_directories(source);
  WriteText(source + "/Z.LST", "toskkobs\n");
  WriteText(source + "/toskkobs", "#!/bin/sh\ntouch \"$HOME/ran\"\nexit 32\n");
  fs::permissions(source + "/toskkobs", fs::perms::owner_all);
  setenv("HOME", home.c_str(), 1);
  sys::SetProgramDirectoryForTesting(source);
  SetInstallAnchorBlock(hab_);
  WinRegisterClass(hab_, "Install", &ClientProcedure, CS_SIZEREDRAW, 0);
  std::vector<std::string> boxes;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& request) -> ULONG {
    boxes.push_back(request.text);
    return MBID_OK;
  });
  gui::SetModalHook([&](HWND dialog) {
    char title[64] = {};
    WinQueryWindowText(dialog, sizeof(title), title);
    const int presses = std::string(title) == "Introduction" ? 2 : 1;
    for (int i = 0; i < presses; ++i) WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_WIZARD_OK), nullptr);
  });
  ResetInstallSettings();
  ConfigTable()[kConfigListFile] = "Z.LST";
  ConfigTable()[kConfigDisketteMode] = "0";
  ConfigTable()[kConfigOptionBits] = "128";
  ApplyConfigLines(ConfigTable(), &Settings());
  RunInstallerWindow(FCF_TITLEBAR | FCF_SYSMENU);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(LastRunNotes().succeeded);
  EXPECT_FALSE(fs::exists(home + "/ran"));
}

}  // namespace
}  // namespace olm
