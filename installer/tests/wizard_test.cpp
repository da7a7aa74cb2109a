// The wizard's pages, set up from the resources and the configuration,
// stepped with OK and rendered offscreen; the status line's help texts.
#include <gtest/gtest.h>

#include <string>

#include "installer/install_config.h"
#include "installer/install_run.h"
#include "installer/status_line.h"
#include "installer/tests/gui_fixture.h"
#include "installer/wizard.h"
#include "installer/wizard_ids.h"

namespace olm {
namespace {

// Steps a wizard dialog by hand, without a modal loop: Load brings up the procedure's first page,
// Ok moves on one step, and Text, Title and Visible read what the page shows. The settings and run
// values are shared by the whole process, so SetUp puts both back first.
class WizardTest : public testing::InstallerGuiTest {
 protected:
  void SetUp() override {
    InstallerGuiTest::SetUp();
    ResetInstallSettings();
    WizardValues() = RunValues{};
    // Set directly: SetDefaultTargetPath would look for an existing installation, and the proposed
    // path would then depend on the machine.
    WizardValues().target = "/home/user/Zorvel";
  }

  // WinLoadDlg sends WM_INITDLG before it returns, so the first page is already set up when the
  // caller gets the handle. The caller destroys the dialog.
  HWND Load(PFNWP procedure) {
    HWND dialog = WinLoadDlg(HWND_DESKTOP, 0, procedure, 0, ID_WIZARD_DIALOG, nullptr);
    gui::PumpUntilIdle();
    return dialog;
  }
  std::string Text(HWND dialog, ULONG id) {
    char buffer[256] = {};
    WinQueryDlgItemText(dialog, id, sizeof(buffer), buffer);
    return buffer;
  }
  std::string Title(HWND dialog) {
    char buffer[128] = {};
    WinQueryWindowText(dialog, sizeof(buffer), buffer);
    return buffer;
  }
  bool Visible(HWND dialog, ULONG id) { return WinIsWindowVisible(WinWindowFromID(dialog, id)); }
  // Sent, not posted: the dialog procedure has done the whole step when WinSendMsg returns.
  void Ok(HWND dialog) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(ID_WIZARD_OK), nullptr);
    gui::PumpUntilIdle();
  }
};

// The counter is 1 after loading and goes to 2, 3 and 4 with the three OKs. This relies on the
// reset settings holding kOptionStartupUpdate; otherwise the startup page would be passed over.
TEST_F(WizardTest, ThePagesFollowEachOtherWithTheirTexts) {
  HWND dialog = Load(&DialogProcedure);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(Title(dialog), "Introduction");
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1), "This program installs the Zorvel Time and Information Organizer");
  EXPECT_FALSE(Visible(dialog, ID_WIZARD_TARGET));
  EXPECT_FALSE(SavePng(dialog, "wizard-1-introduction").empty());

  Ok(dialog);
  EXPECT_EQ(Title(dialog), "Installation Directory");
  EXPECT_EQ(Text(dialog, ID_WIZARD_LABEL), "~Drive and directory:");
  EXPECT_EQ(Text(dialog, ID_WIZARD_TARGET), "/home/user/Zorvel");
  // The directory page hides the first line control and fills its text from ID_WIZARD_LINE1 + 1
  // on, so this is the text's second line.
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1 + 2), "files should be installed.  The drive should have at least 1.5M bytes");
  EXPECT_TRUE(Visible(dialog, ID_WIZARD_TARGET));
  EXPECT_FALSE(Visible(dialog, ID_WIZARD_LINE1));
  EXPECT_FALSE(SavePng(dialog, "wizard-2-directory").empty());

  WinSetDlgItemText(dialog, ID_WIZARD_TARGET, "/opt/my zorvel");
  Ok(dialog);
  EXPECT_EQ(Title(dialog), "Startup Options");
  // What Linux does: an autostart entry, run when the user logs in.
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1 + 2), "you are logged in.  As part of the installation process, an autostart");
  EXPECT_TRUE(Visible(dialog, ID_WIZARD_YES));
  EXPECT_EQ(WinQueryButtonCheckstate(dialog, ID_WIZARD_YES), 1);
  EXPECT_FALSE(SavePng(dialog, "wizard-3-startup").empty());

  WinCheckButton(dialog, ID_WIZARD_YES, 0);
  WinCheckButton(dialog, ID_WIZARD_NO, 1);
  Ok(dialog);  // reads the values and starts the run
  EXPECT_EQ(WizardPageCounter(), 4);
  EXPECT_EQ(WizardValues().target, "/opt/my zorvel");
  EXPECT_TRUE(WizardValues().skipStartupUpdate);
  EXPECT_EQ(WizardValues().completionPath, "/opt/my zorvel");  // as typed: Linux paths keep their case
  WinDestroyWindow(dialog);
}

// The first OK moves the counter from 1 to 2. At the second, the procedure itself raises it to 3,
// so SetUpWizardPage goes straight to reading the values and leaves it at 4. skipStartupUpdate
// stays false because the directory page has checked the Yes button, though it is not shown.
TEST_F(WizardTest, WithoutTheStartupBitOkOnTheDirectoryPageStartsTheRun) {
  Settings().optionBits = 0x08;
  HWND dialog = Load(&DialogProcedure);
  Ok(dialog);
  Ok(dialog);
  EXPECT_EQ(WizardPageCounter(), 4);
  EXPECT_FALSE(WizardValues().skipStartupUpdate);
  WinDestroyWindow(dialog);
}

TEST_F(WizardTest, UpdatePagesTakeTheVersionsAndTheSpaceText) {
  Settings().updateMode = true;
  ConfigTable()[kConfigNewVersion] = "2.10";
  // An empty oldest version takes its mark out of the line and puts nothing in, hence the two
  // spaces after "that version" below.
  ConfigTable()[kConfigOldestVersion] = "";
  ConfigTable()[kConfigSpaceText] = "12.5M";
  HWND dialog = Load(&DialogProcedure);
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1), "This program will update your Zorvel installation to version 2.10.");
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1 + 2), "The update requires that version  (or higher) already be installed!");
  Ok(dialog);
  EXPECT_EQ(Title(dialog), "Update Directory");
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1 + 2),
            "to be updated.  The drive must have at least 12.5M bytes of free space.");
  WinDestroyWindow(dialog);
}

// CompleteDialogProcedure starts at the completion step by itself, so no page has to be stepped
// through first.
TEST_F(WizardTest, TheCompletionPageShowsTheTargetAsTyped) {
  Settings().desktopIconWording = true;
  WizardValues().completionPath = "/opt/my zorvel";
  HWND dialog = Load(&CompleteDialogProcedure);
  EXPECT_EQ(Title(dialog), "Installation Complete");
  EXPECT_EQ(Text(dialog, ID_WIZARD_LABEL), "The Zorvel programs have been installed in");
  EXPECT_EQ(Text(dialog, ID_WIZARD_COMPLETION_PATH), "/opt/my zorvel");
  // The entry goes to the applications menu always, to the Desktop
  // folder only where there is one: the page says no more than that.
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1 + 1), "and a Zorvel entry has been added to your desktop's applications");
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1 + 2), "menu, and to your Desktop folder if you have one.  To use it, just");
  EXPECT_EQ(Text(dialog, ID_WIZARD_LINE1 + 3), "start it from there.");
  // No line speaks of a file the installation does not hold.
  for (ULONG id = ID_WIZARD_LINE1; id <= ID_WIZARD_LINE_LAST; ++id) {
    EXPECT_EQ(Text(dialog, id).find("README.OLM"), std::string::npos) << Text(dialog, id);
  }
  EXPECT_FALSE(Visible(dialog, ID_WIZARD_CANCEL));
  EXPECT_FALSE(SavePng(dialog, "wizard-4-complete").empty());
  WinDestroyWindow(dialog);
}

// The last page's OK stands below its text, whichever text the page shows.
// Before, it stood at the top right, above the text, where the other pages
// hold OK and Cancel beside their question.
TEST_F(WizardTest, TheCompletionPagesOkStandsBelowItsText) {
  // One case for each text SetUpWizardPage can choose: updateMode is looked at first, so icon
  // wording in an update would only repeat the third case.
  const struct {
    bool update, iconWording;
  } cases[] = {{false, true}, {false, false}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.update ? "update" : "install") + (c.iconWording ? ", icon wording" : ""));
    Settings().updateMode = c.update;
    Settings().desktopIconWording = c.iconWording;
    WizardValues().completionPath = "/opt/zorvel";
    HWND dialog = Load(&CompleteDialogProcedure);
    ASSERT_TRUE(Visible(dialog, ID_WIZARD_OK));
    SWP ok{};
    ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dialog, ID_WIZARD_OK), &ok));
    EXPECT_GT(ok.y, 0);
    int lines = 0;
    for (ULONG id = ID_WIZARD_LABEL; id <= ID_WIZARD_LINE_LAST; ++id) {
      const HWND text = WinWindowFromID(dialog, id);
      if (!text || !Visible(dialog, id) || Text(dialog, id).empty()) continue;
      SWP line{};
      ASSERT_TRUE(WinQueryWindowPos(text, &line));
      // Positions count upwards from the bottom left and y is a window's lower edge: with OK at y
      // 10 and 30 high, a line has to begin at 40 or higher.
      EXPECT_GE(line.y, ok.y + ok.cy) << "OK is not below \"" << Text(dialog, id) << "\"";
      ++lines;
    }
    // Without this the loop would also pass on a page that shows no text.
    EXPECT_GT(lines, 1);
    // Nothing lies over it: a text line reaching across its place would
    // paint over it (on the screen the page then showed no button).
    const POINTL middle{ok.x + ok.cx / 2, ok.y + ok.cy / 2};
    EXPECT_EQ(WinWindowFromPoint(dialog, &middle, FALSE), WinWindowFromID(dialog, ID_WIZARD_OK));
    if (!c.update && c.iconWording) EXPECT_FALSE(SavePng(dialog, "wizard-5-complete-ok-below").empty());
    WinDestroyWindow(dialog);
  }
}

// An empty space text leaves the page's own 1.5M standing. Shorter and longer values show that the
// mark's four characters are replaced as a whole, and the last case that the result is cut to 80
// characters.
TEST(WizardTextTest, TheSpaceTextTakesThePlaceOfItsMark) {
  const std::string line = "at least 1.5M bytes";
  EXPECT_EQ(SubstitutePageLine(line, "2.5M", "", ""), "at least 2.5M bytes");
  EXPECT_EQ(SubstitutePageLine(line, "12.5M", "", ""), "at least 12.5M bytes");
  EXPECT_EQ(SubstitutePageLine(line, "80M", "", ""), "at least 80M bytes");
  EXPECT_EQ(SubstitutePageLine("x 1.5M", "123456", "", ""), "x 123456");
  EXPECT_EQ(SubstitutePageLine(line, "", "", ""), line);
  EXPECT_EQ(SubstitutePageLine("v.vv and v.vv, o.oo", "", "3.0", "2.0"), "3.0 and 3.0, 2.0");
  EXPECT_EQ(SubstitutePageLine("v.vv", "", std::string(100, 'x'), "").size(), 80u);
}

TEST(WizardTextTest, PageTextsSplitAtCarriageReturnsAndEndAtCtrlZ) {
  // The literal is split after \x1a because the "a" and "f" of "after" would otherwise be read as
  // further hex digits. The size leaves out the closing NUL, so it is the Ctrl-Z that ends the
  // text.
  const char text[] = "one\r\ntwo\r\n\r\nthree\r\n\x1a" "after";
  EXPECT_EQ(SplitPageText(text, sizeof(text) - 1), (std::vector<std::string>{"one", "two", "", "three"}));
}

// The help texts begin with two spaces; an id without a text gives an empty string.
TEST(StatusLineTest, PromptHelpTexts) {
  EXPECT_EQ(GetPromptHelpText(871), "  Continue with installation process.");
  EXPECT_EQ(GetPromptHelpText(891), "  Start OLM Service Process when you log in.");
  EXPECT_EQ(GetPromptHelpText(9), "  Complete the current dialog.");
  EXPECT_EQ(GetPromptHelpText(0x8011), "  Switch to another running program.");
  EXPECT_EQ(GetPromptHelpText(43), "  Use \x18\x19 to select help topic (then press Enter).");
  EXPECT_EQ(GetPromptHelpText(5000), "");
}

}  // namespace
}  // namespace olm
