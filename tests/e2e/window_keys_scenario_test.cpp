// The organizer's windows under a real X server, as a person reaches them
// with the keyboard: the menu bar's Alt+letter mnemonics in the client, a
// dialog's own mnemonics, and the memo editor's window opened on the
// screen with its title bar within reach, beside the main window; Right on
// a cascade item of a pull-down; the palette's cell menu at the first right
// click after a pull-down was left with Escape; the memo editor on a file
// asking before what was typed is lost.
#include <fstream>
#include <iterator>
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

// In the View pull-down, Right on "Include" opens its cascade (it does not
// go on to the next menu of the bar): Return then takes its first item,
// Note types.
TEST_F(WindowKeysScenarioTest, RightOpensTheCascadeOfAPullDownItem) {
  InstallFromBuild();
  StartOrganizer();
  const unsigned long main = x_.WaitForWindow(testing::kMainTitle);
  ASSERT_TRUE(x_.ClickIn(testing::kMainTitle, 400, 360));
  ASSERT_TRUE(testing::PollUntil([&] { return x_.FocusWindow() == main; })) << "the main window has no keyboard";
  // F10, on to View, its pull-down; up from its first item wraps round to
  // its last, Include.
  ASSERT_TRUE(x_.Xdo({"key", "--delay", "150", "F10", "Right", "Right", "Right", "Down", "Up"}));
  Shot("01-include-selected");
  ASSERT_TRUE(x_.Xdo({"key", "--delay", "150", "Right"}));
  Shot("02-include-open");
  ASSERT_TRUE(x_.Xdo({"key", "Return"}));
  EXPECT_NE(x_.WaitForWindow("^Types of Notes$"), 0u) << "Right did not open the cascade";
  Shot("03-note-types");
}

// The note palette's cell menu, opened with a right click on a cell, gives
// the keyboard back to the main window when it closes: after Escape, Alt+A
// opens the main window's Add menu. A command chosen from it opens its
// dialog with the keyboard, which goes back to the main window after.
TEST_F(WindowKeysScenarioTest, ThePalettesCellMenuLeavesTheKeyboardWithTheMainWindow) {
  InstallFromBuild();
  StartOrganizer();
  const unsigned long main = x_.WaitForWindow(testing::kMainTitle);
  const unsigned long palette = x_.WaitForWindow("^Note Palette$");
  ASSERT_NE(palette, 0u);
  int mx = 0, my = 0, mw = 0, mh = 0, px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x_.WindowGeometry(main, &mx, &my, &mw, &mh));
  ASSERT_TRUE(x_.WindowGeometry(palette, &px, &py, &pw, &ph));
  auto focusBecomes = [&](unsigned long id) { return testing::PollUntil([&] { return x_.FocusWindow() == id; }); };
  // The main window's prompt line, as a person clicks before typing.
  ASSERT_TRUE(x_.ClickAt(mx + 60, my + mh - 8, main));
  ASSERT_TRUE(focusBecomes(main));
  // The first cell (appointments): the six cells share the row below the
  // palette's title bar.
  const int cellX = px + 4 + (pw - 8) / 12, cellY = py + 22 + (ph - 22) / 2;
  auto openCellMenu = [&] {
    const size_t before = x_.VisibleWindows(".*").size();
    return x_.Xdo({"mousemove", std::to_string(cellX), std::to_string(cellY)}) && x_.WindowAt(cellX, cellY) == palette &&
           x_.Xdo({"click", "3"}) &&
           testing::PollUntil([&] { return x_.VisibleWindows(".*").size() > before; });
  };
  ASSERT_TRUE(openCellMenu()) << "no cell menu";
  Shot("05-cell-menu");
  ASSERT_TRUE(x_.Xdo({"key", "Escape"}));
  ASSERT_TRUE(focusBecomes(main)) << "the palette kept the keyboard (" << x_.FocusWindow() << ")";
  ASSERT_TRUE(x_.Xdo({"key", "--delay", "150", "alt+a", "Return"}));
  const unsigned long notation = x_.WaitForWindow("^Add Notation$");
  ASSERT_NE(notation, 0u) << "Alt+A did not reach the main window";
  ASSERT_TRUE(focusBecomes(notation));
  ASSERT_TRUE(x_.Xdo({"key", "Escape"}));
  ASSERT_TRUE(x_.WaitForNoWindow("^Add Notation$"));
  ASSERT_TRUE(focusBecomes(main));

  // Add... from the cell menu: its dialog has the keyboard.
  ASSERT_TRUE(openCellMenu()) << "no cell menu";
  ASSERT_TRUE(x_.Xdo({"key", "a"}));
  const unsigned long add = x_.WaitForWindow("^Add Appointment$");
  ASSERT_NE(add, 0u);
  EXPECT_TRUE(focusBecomes(add)) << x_.FocusWindow();
  Shot("06-cell-menu-add");
  ASSERT_TRUE(x_.Xdo({"key", "Escape"}));
  ASSERT_TRUE(x_.WaitForNoWindow("^Add Appointment$"));
  EXPECT_TRUE(focusBecomes(main)) << x_.FocusWindow();
}

// A pull-down closed with Escape leaves the action bar's item selected,
// the menu still holding the pointer and the keys. A right click on a
// palette cell then ends that and opens the cell's menu at once (after
// Add's pull-down and after View's alike), and the keys that follow go to
// that menu: Down and Enter take its Add... Before, the click only ended
// the bar's menu mode: no cell menu came, and Down and Enter went to the
// main window, where Enter revised the cursored note.
TEST_F(WindowKeysScenarioTest, AfterEscapeFromAPullDownTheFirstRightClickOnACellOpensItsMenu) {
  InstallFromBuild();
  StartOrganizer();
  const unsigned long main = x_.WaitForWindow(testing::kMainTitle);
  const unsigned long palette = x_.WaitForWindow("^Note Palette$");
  ASSERT_NE(palette, 0u);
  int mx = 0, my = 0, mw = 0, mh = 0, px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(x_.WindowGeometry(main, &mx, &my, &mw, &mh));
  ASSERT_TRUE(x_.WindowGeometry(palette, &px, &py, &pw, &ph));
  auto focusBecomes = [&](unsigned long id) { return testing::PollUntil([&] { return x_.FocusWindow() == id; }); };
  ASSERT_TRUE(x_.ClickAt(mx + 60, my + mh - 8, main));
  ASSERT_TRUE(focusBecomes(main));
  // The first cell (appointments).
  const int cellX = px + 4 + (pw - 8) / 12, cellY = py + 22 + (ph - 22) / 2;
  for (const char* pullDown : {"alt+a", "alt+v", "alt+a", "alt+v", "alt+a"}) {
    SCOPED_TRACE(pullDown);
    const size_t closed = x_.VisibleWindows(".*").size();
    ASSERT_TRUE(x_.Xdo({"key", "--delay", "150", pullDown}));
    ASSERT_TRUE(testing::PollUntil([&] { return x_.VisibleWindows(".*").size() > closed; })) << "no pull-down";
    ASSERT_TRUE(x_.Xdo({"key", "Escape"}));
    ASSERT_TRUE(testing::PollUntil([&] { return x_.VisibleWindows(".*").size() == closed; }))
        << "Escape left the pull-down open";
    ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(cellX), std::to_string(cellY)}));
    ASSERT_EQ(x_.WindowAt(cellX, cellY), palette);
    ASSERT_TRUE(x_.Xdo({"click", "3"}));
    ASSERT_TRUE(testing::PollUntil([&] { return x_.VisibleWindows(".*").size() > closed; }))
        << "the first right click opened no cell menu";
    ASSERT_TRUE(x_.Xdo({"key", "--delay", "150", "Down", "Return"}));
    const unsigned long add = x_.WaitForWindow("^Add Appointment$");
    ASSERT_NE(add, 0u) << "Down and Enter did not reach the cell menu";
    ASSERT_TRUE(focusBecomes(add));
    ASSERT_TRUE(x_.Xdo({"key", "Escape"}));
    ASSERT_TRUE(x_.WaitForNoWindow("^Add Appointment$"));
    ASSERT_TRUE(focusBecomes(main));
  }
  Shot("07-cell-menu-after-pull-down");
}

// `scriban FILE` never writes the file: F3 after typing asks first. No,
// the default, keeps the window and what was typed (F3 asks again); Yes
// ends the program, and the file is as it was.
TEST_F(WindowKeysScenarioTest, TheMemoEditorOnAFileAsksBeforeTypingIsLost) {
  const std::string file = Records().path() + "/memo.txt";
  std::ofstream(file) << "milk\nbread\n";
  sys::ChildProcess editor;
  ASSERT_EQ(sys::StartProgram(std::string(OLM_PROGRAM_BINARY_DIR) + "/scriban", {file}, &editor), 0);
  const std::string title = "^Zorvel - Scriban - memo.txt$", box = "^Zorvel$";
  ASSERT_NE(x_.WaitForWindow(title), 0u);
  ASSERT_TRUE(x_.TypeTo(title, "eggs"));
  for (const char* answer : {"Return", "y"}) {
    ASSERT_TRUE(x_.KeysTo(title, {"F3"}));
    ASSERT_NE(x_.WaitForWindow(box), 0u) << "the typing was dropped without a word";
    Shot(std::string("04-asked-") + answer);
    ASSERT_TRUE(x_.KeysTo(box, {answer}));
    ASSERT_TRUE(x_.WaitForNoWindow(box));
    if (std::string(answer) == "Return") {
      EXPECT_NE(x_.WaitForWindow(title), 0u) << "No closed the editor";
      EXPECT_FALSE(editor.HasEnded());
    }
  }
  EXPECT_TRUE(testing::PollUntil([&] { return editor.HasEnded(); })) << "Yes did not end the editor";
  if (!editor.HasEnded()) editor.Kill();
  int code = -1;
  editor.Wait(&code, 5000);
  std::ifstream in(file);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "milk\nbread\n");
}

}  // namespace
}  // namespace olm

