// The organizer's windows under a real X server, as a person reaches them
// with the keyboard: the menu bar's Alt+letter mnemonics in the client, a
// dialog's own mnemonics, and the memo editor's window opened on the
// screen with its title bar within reach, beside the main window.
#include <string>

#include "tests/e2e/scenario_rig.h"

namespace olm {
namespace {

class WindowKeysScenarioTest : public testing::ScenarioRig {
 protected:
  // The place and size of the visible window titled `title`, from the X
  // server itself. False when there is none.
  bool Geometry(const std::string& title, int* x, int* y, int* w, int* h) {
    const unsigned long id = x_.WaitForWindow(title);
    return id != 0 && x_.WindowGeometry(id, x, y, w, h);
  }
};

TEST_F(WindowKeysScenarioTest, AltOpensTheAddMenuAndTheMemoEditorOpensOnTheScreen) {
  InstallFromBuild();
  StartOrganizer();
  // Alt+A pulls Add down with its first item selected; its second is
  // Appointment.
  ASSERT_TRUE(x_.ClickIn(testing::kMainTitle, 400, 360));
  ASSERT_TRUE(x_.Xdo({"key", "--delay", "150", "alt+a", "Down", "Return"}));
  ASSERT_NE(x_.WaitForWindow("^Add Appointment$"), 0u) << "Alt+A did not open the Add menu";
  Shot("01-add-appointment");
  // The dialog's own mnemonics: Features, then its Memo button, which
  // starts the memo editor through the memo link.
  ASSERT_TRUE(x_.KeysTo("^Add Appointment$", {"alt+f"}));
  ASSERT_NE(x_.WaitForWindow("^Other Features of the Note$"), 0u);
  ASSERT_TRUE(x_.KeysTo("^Other Features of the Note$", {"alt+m"}));
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(Geometry("^Zorvel - Scriban$", &x, &y, &w, &h)) << "the memo editor never showed";
  Shot("02-memo-editor");
  // Its title bar (the top rows) lies on the 1024x768 screen.
  EXPECT_GE(y, 0);
  EXPECT_LT(y + 20, 768);
  EXPECT_GT(x + w, 32);
  EXPECT_LT(x, 1024 - 32);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  // Beside the main window it comes from, not on it (the organizer would
  // seem to vanish): one step of the shell's places down and right.
  int mx = 0, my = 0, mw = 0, mh = 0;
  ASSERT_TRUE(Geometry(testing::kMainTitle, &mx, &my, &mw, &mh));
  EXPECT_EQ(x - mx, 24);
  EXPECT_EQ(y - my, 24);
}

}  // namespace
}  // namespace olm
