// Where the organizer's windows stand and where the keyboard goes, on an X
// server of the test's own with no window manager, with real keys and
// clicks: the modal dialog above the floating calendar and the note
// palette, with the keyboard; every Add dialog typing into its first
// field; a date field's error box taking Escape and Cancel and giving the
// dialog back with what was typed; the help window closing with Escape;
// the main window with the keyboard after a start and a restart; new main
// windows beside the ones they come from; the memo editor on a file as one
// window that F3 ends, also after Escape from its menu; the keyboard back
// on the main window when another program's window closes. The same screen
// with a window manager (openbox), which gives the keyboard to what it maps
// and raises what is clicked: the main window keeps the keyboard from its
// tool windows at a start, a click on it leaves its modal dialog above, and
// a click on its title bar moves nothing while a drag moves it.
// Dialogs, help windows and a reminder, one after another, with no window
// manager and under openbox, at scale 1 and 2: each comes up above what it
// covers, with the keyboard, and the tool windows stay above the main
// window.
//
// Before each key or click the test checks that the focus or the pointer
// is where the gesture needs it; it waits on conditions, never on time.
#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/scenario_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

class WindowFocusScenarioTest : public testing::ScenarioRig {
 protected:
  Rect Geometry(unsigned long id) {
    Rect r;
    x_.WindowGeometry(id, &r.x, &r.y, &r.w, &r.h);
    return r;
  }
  bool Shown(unsigned long id) {
    for (unsigned long w : x_.VisibleWindows(".*")) {
      if (w == id) return true;
    }
    return false;
  }
  bool FocusBecomes(unsigned long id) {
    return PollUntil([&] { return x_.FocusWindow() == id; });
  }
  // The window titled `title` that is not one of `others` (the main
  // window and a message box share the program's title), waited for.
  unsigned long NewWindow(const std::string& title, const std::vector<unsigned long>& others) {
    unsigned long found = 0;
    PollUntil(
        [&] {
          for (unsigned long id : x_.VisibleWindows(title)) {
            if (std::find(others.begin(), others.end(), id) == others.end()) found = id;
          }
          return found != 0;
        },
        30);
    return found;
  }
  // Starts the organizer and clicks its main window's prompt line (the
  // bottom row), as a person does before typing; the main window's id.
  unsigned long StartAndClickMain() {
    StartOrganizer();
    const unsigned long main = x_.WaitForWindow(testing::kMainTitle);
    const Rect m = Geometry(main);
    if (x_.WindowAt(m.x + 60, m.y + m.h - 8) != main || !x_.Xdo({"click", "1"}) || !FocusBecomes(main)) return 0;
    return main;
  }

  // Presses keys (xdotool names) into whatever has the focus.
  bool Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--delay", "120"};
    args.insert(args.end(), keys.begin(), keys.end());
    return x_.Xdo(args);
  }
  bool Type(const std::string& text) { return x_.Xdo({"type", "--delay", "60", text}); }

  // Tomorrow's stored notes whose "who" field is `who`, waited for (the
  // keeper stores after the dialog has gone).
  std::vector<NoteRecord> StoredTomorrowWith(const std::string& who) {
    std::vector<NoteRecord> found;
    PollUntil(
        [&] {
          found.clear();
          for (const NoteRecord& n : StoredBetween(TomorrowAt(0), TomorrowAt(23) + 3599)) {
            if (FieldText(n.who) == who) found.push_back(n);
          }
          return !found.empty();
        },
        30);
    return found;
  }
  // What tomorrow holds, for a failure's message.
  std::string TomorrowsNotes() {
    std::string all;
    for (const NoteRecord& n : StoredBetween(TomorrowAt(0), TomorrowAt(23) + 3599)) {
      all += "[" + std::string(FieldText(n.who)) + "|" + std::string(FieldText(n.where)) + "|" +
             std::string(FieldText(n.what)) + "] ";
    }
    return all;
  }
};

// A list dialog (View Week's Choose Note) lies under the floating calendar's
// place; the calendar stays beneath it also when the main window behind it
// is clicked, and the dialog keeps the keyboard: Escape ends it.
TEST_F(WindowFocusScenarioTest, AModalDialogStaysAboveTheCalendarAndKeepsTheKeyboard) {
  // The screen of the report: the calendar's title bar shows above
  // the list dialog.
  x_.Stop();
  ASSERT_TRUE(x_.Start(1280, 900));
  SetEnv("DISPLAY", x_.name());
  InstallFromBuild();
  const unsigned long main = StartAndClickMain();
  ASSERT_NE(main, 0u);
  const unsigned long calendar = x_.WaitForWindow(testing::kCalendarTitle);
  ASSERT_NE(calendar, 0u);
  ASSERT_TRUE(Keys({"ctrl+w"}));
  const unsigned long ask = x_.WaitForWindow("^View Weekly Schedule$");
  ASSERT_NE(ask, 0u);
  ASSERT_TRUE(FocusBecomes(ask));
  ASSERT_TRUE(Keys({"Return"}));
  const unsigned long list = x_.WaitForWindow("^Weekly Schedule$");
  ASSERT_NE(list, 0u);
  ASSERT_TRUE(FocusBecomes(list));
  // Where the calendar and the dialog overlap.
  const Rect c = Geometry(calendar), d = Geometry(list), m = Geometry(main);
  const int left = std::max(c.x, d.x), right = std::min(c.x + c.w, d.x + d.w);
  const int top = std::max(c.y, d.y), bottom = std::min(c.y + c.h, d.y + d.h);
  ASSERT_LT(left, right) << "the dialog no longer lies under the calendar's place";
  ASSERT_LT(top, bottom) << "the dialog no longer lies under the calendar's place";
  const int ox = (left + right) / 2, oy = (top + bottom) / 2;
  EXPECT_EQ(x_.WindowAt(ox, oy), list);
  // Clicks on the title bars of the main window and of the calendar, which
  // show above the dialog: neither comes above it nor takes the keyboard.
  for (const auto& [window, r] : {std::pair{main, m}, std::pair{calendar, c}}) {
    ASSERT_LT(r.y + 10, d.y) << "the title bar lies under the dialog";
    ASSERT_EQ(x_.WindowAt(r.x + r.w / 2, r.y + 10), window);
    ASSERT_TRUE(x_.Xdo({"click", "1"}));
    ASSERT_TRUE(FocusBecomes(list)) << "a blocked window took the keyboard";
    EXPECT_EQ(x_.WindowAt(ox, oy), list) << "the calendar came above the dialog";
  }
  Shot("01-list-over-calendar");
  ASSERT_TRUE(Keys({"Escape"}));
  EXPECT_TRUE(x_.WaitForNoWindow("^Weekly Schedule$"));
  EXPECT_TRUE(FocusBecomes(main));
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// Every Add dialog opens with the keyboard in its first field: what is
// typed at once is stored there whole, nothing lands a field off.
TEST_F(WindowFocusScenarioTest, EveryAddDialogTypesIntoItsFirstField) {
  InstallFromBuild();
  const unsigned long main = StartAndClickMain();
  ASSERT_NE(main, 0u);
  const struct {
    int downs;
    const char* title;
    const char* who;
    bool hasStart;
  } dialogs[] = {
      {1, "^Add Notation$", "Zq1 notation", true},
      {2, "^Add Appointment$", "Zq2 appointment", true},
      {3, "^Add Meeting$", "Zq3 meeting", true},
      {4, "^Add Phone Call$", "Zq4 call", true},
      {5, "^Add Run Program$", "Zq5 program", true},
      {6, "^Add To Do Item$", "Zq6 to do", true},
      {7, "^Add Phone Book Entry$", "Zq7 entry", false},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.title);
    ASSERT_TRUE(FocusBecomes(main));
    ASSERT_TRUE(MenuKeys(2, d.downs));
    const unsigned long dialog = x_.WaitForWindow(d.title);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(FocusBecomes(dialog));
    ASSERT_TRUE(Type(d.who));
    if (d.hasStart) {
      // The start is the fourth field (after who, where and what).
      ASSERT_TRUE(Keys({"Tab", "Tab", "Tab"}));
      ASSERT_TRUE(Type("tomorrow 9am"));
    }
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_TRUE(x_.WaitForNoWindow(d.title)) << "the dialog did not take the note";
  }
  ASSERT_EQ(ConnectAsClient(), 0);
  for (const auto& d : dialogs) {
    if (!d.hasStart) continue;
    SCOPED_TRACE(d.title);
    const std::vector<NoteRecord> stored = StoredTomorrowWith(d.who);
    ASSERT_EQ(stored.size(), 1u) << "no note of tomorrow has the first field's text whole: " << TomorrowsNotes();
    EXPECT_EQ(FieldText(stored[0].where), "");
    EXPECT_EQ(FieldText(stored[0].what), "");
  }
  // The phone book entry: its name, first, in the phone book.
  NoteRecord entry;
  bool found = false;
  PollUntil(
      [&] {
        for (const NoteRecord& n : StoredBetween(kPhoneBookStartTime, kPhoneBookStartTime + 1)) {
          if (FieldText(n.who) == "Zq7 entry") {
            entry = n;
            found = true;
          }
        }
        return found;
      },
      30);
  EXPECT_TRUE(found) << "no phone book entry has the name typed";
  if (found) EXPECT_EQ(FieldText(entry.where), "");
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// A date that does not read, left with Tab, brings up an error box that has
// the keyboard, also when the screen's focus is put on the dialog behind
// it: Escape closes it and puts the dialog's focus back on the field. A
// click on the box's Cancel does the same: the dialog stays with all that
// was typed, and takes the note once the field reads.
TEST_F(WindowFocusScenarioTest, AFieldsErrorBoxTakesEscapeAndCancelGivesTheFieldBack) {
  InstallFromBuild();
  const unsigned long main = StartAndClickMain();
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(MenuKeys(2, 2));
  const unsigned long dialog = x_.WaitForWindow("^Add Appointment$");
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(FocusBecomes(dialog));
  ASSERT_TRUE(Type("Keep me"));
  ASSERT_TRUE(Keys({"Tab", "Tab", "Tab"}));
  for (const char* how : {"escape", "cancel"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(Type("blorf"));
    ASSERT_TRUE(Keys({"Tab"}));
    // The box bears the program's title, as the main window does.
    const unsigned long box = NewWindow(testing::kMainTitle, {main});
    ASSERT_NE(box, 0u) << "no error box";
    ASSERT_TRUE(FocusBecomes(box)) << "the error box does not have the keyboard";
    // The screen's focus put on the dialog behind, as a window manager or
    // a late activation of the dialog does: the box takes it back.
    ASSERT_TRUE(x_.Xdo({"windowfocus", std::to_string(dialog)}));
    ASSERT_TRUE(FocusBecomes(box)) << "the blocked dialog kept the keyboard";
    Shot(std::string("02-error-box-") + how);
    if (std::string(how) == "escape") {
      ASSERT_TRUE(Keys({"Escape"}));
    } else {
      // Cancel, the box's first button, centred under its text.
      const Rect b = Geometry(box);
      const int cx = b.x + b.w / 2 - 44, cy = b.y + b.h - 29;
      ASSERT_EQ(x_.WindowAt(cx, cy), box);
      ASSERT_TRUE(x_.Xdo({"click", "1"}));
    }
    ASSERT_TRUE(PollUntil([&] { return !Shown(box); })) << "the box stayed";
    ASSERT_TRUE(Shown(dialog)) << "the dialog went with the box";
    ASSERT_TRUE(FocusBecomes(dialog));
  }
  // Back on the start field, its text selected: typed over.
  ASSERT_TRUE(Type("tomorrow 10am"));
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_TRUE(x_.WaitForNoWindow("^Add Appointment$"));
  ASSERT_EQ(ConnectAsClient(), 0);
  const std::vector<NoteRecord> stored = StoredTomorrowWith("Keep me");
  ASSERT_EQ(stored.size(), 1u) << TomorrowsNotes();
  EXPECT_EQ(stored[0].startTime, TomorrowAt(10));
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// F1 shows the help window with the keyboard; Escape closes it and the
// main window has the keyboard again (Alt+A opens its Add menu).
TEST_F(WindowFocusScenarioTest, TheHelpWindowClosesWithEscapeAndTheMainWindowHasTheKeyboard) {
  InstallFromBuild();
  const unsigned long main = StartAndClickMain();
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(Keys({"F1"}));
  const unsigned long help = x_.WaitForWindow("Help");
  ASSERT_NE(help, 0u);
  ASSERT_TRUE(FocusBecomes(help));
  Shot("03-help");
  ASSERT_TRUE(Keys({"Escape"}));
  ASSERT_TRUE(PollUntil([&] { return !Shown(help); }));
  ASSERT_TRUE(FocusBecomes(main));
  ASSERT_TRUE(Keys({"alt+a", "Return"}));
  EXPECT_NE(x_.WaitForWindow("^Add Notation$"), 0u);
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// Started, and started again (its place then read from the profile), the
// main window has the keyboard with the pointer nowhere near it.
TEST_F(WindowFocusScenarioTest, TheMainWindowHasTheKeyboardAfterAStartAndARestart) {
  InstallFromBuild();
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "restart");
    ASSERT_TRUE(x_.Xdo({"mousemove", "1020", "764"}));
    if (start == 0) {
      StartOrganizer();
    } else {
      ASSERT_EQ(sys::StartProgram(ProgramDir() + "/zorvel", {}, &client_), 0);
    }
    const unsigned long main = x_.WaitForWindow(testing::kMainTitle);
    ASSERT_NE(main, 0u);
    const Rect m = Geometry(main);
    ASSERT_FALSE(1020 >= m.x && 1020 < m.x + m.w && 764 >= m.y && 764 < m.y + m.h);
    ASSERT_TRUE(FocusBecomes(main)) << "the main window does not have the keyboard";
    ASSERT_TRUE(Keys({"F3"}));
    ASSERT_TRUE(PollUntil([&] { return client_.HasEnded(); })) << "F3 did not reach the main window";
    int code = -1;
    client_.Wait(&code, 1000);
  }
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// A second client from Notesheet > Open as opens beside the first, one
// step down and to the right, not on it.
TEST_F(WindowFocusScenarioTest, ASecondClientOpensBesideTheFirst) {
  InstallFromBuild();
  const unsigned long first = StartAndClickMain();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(Keys({"F10", "Down", "o", "w"}));
  const unsigned long second = NewWindow(testing::kMainTitle, {first});
  ASSERT_NE(second, 0u);
  const Rect a = Geometry(first), b = Geometry(second);
  EXPECT_EQ(b.x - a.x, 24);
  EXPECT_EQ(b.y - a.y, 24);
  Shot("04-second-client");
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// `scriban FILE` is one window on the file, and F3 ends the program, also
// after Escape left its action bar selected.
TEST_F(WindowFocusScenarioTest, TheMemoEditorOnAFileIsOneWindowThatF3Ends) {
  const std::string file = Records().path() + "/memo.txt";
  std::ofstream(file) << "milk\nbread\n";
  for (const bool throughTheMenu : {false, true}) {
    SCOPED_TRACE(throughTheMenu ? "after Escape from the menu" : "at once");
    sys::ChildProcess editor;
    ASSERT_EQ(sys::StartProgram(std::string(OLM_PROGRAM_BINARY_DIR) + "/scriban", {file}, &editor), 0);
    const unsigned long window = x_.WaitForWindow("^Zorvel - Scriban - memo.txt$");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(x_.VisibleWindows(".+").size(), 1u) << "more than the editor window shows";
    EXPECT_TRUE(x_.VisibleWindows("^memo.txt$").empty());
    ASSERT_TRUE(FocusBecomes(window));
    if (throughTheMenu) {
      ASSERT_TRUE(Keys({"F10", "Down", "Escape"}));
      Shot("05-editor-menu-escaped");
    }
    ASSERT_TRUE(Keys({"F3"}));
    EXPECT_TRUE(PollUntil([&] { return editor.HasEnded(); })) << "the editor program stays";
    EXPECT_TRUE(x_.WaitForNoWindow("Scriban"));
    if (!editor.HasEnded()) editor.Kill();
    int code = -1;
    editor.Wait(&code, 5000);
  }
}

// When a window of another program that has the keyboard closes (the memo
// editor on a file, a process of its own, or a message of a program of
// another maker), the keyboard comes back to the main window, the last of
// the organizer's windows that had it, not to the screen's root where keys
// reach nobody: Alt+A then opens its Add menu.
TEST_F(WindowFocusScenarioTest, TheKeyboardComesBackWhenAnotherProgramsWindowCloses) {
  InstallFromBuild();
  const unsigned long main = StartAndClickMain();
  ASSERT_NE(main, 0u);
  const std::string file = Records().path() + "/memo.txt";
  std::ofstream(file) << "milk\n";
  struct Other {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    const char* title;
    const char* closeKey;
  };
  std::vector<Other> others = {
      {"the memo editor", std::string(OLM_PROGRAM_BINARY_DIR) + "/scriban", {file}, "^Zorvel - Scriban - memo.txt$",
       "F3"}};
  const std::string xmessage = testing::FindOnPath("xmessage");
  if (!xmessage.empty()) {
    // Away from the pointer, which stays over the main window.
    others.push_back({"another program's message",
                      xmessage,
                      {"-geometry", "+700+600", "-default", "okay", "Zq another program"},
                      "^xmessage$",
                      "Return"});
  }
  for (const Other& o : others) {
    SCOPED_TRACE(o.name);
    sys::ChildProcess other;
    ASSERT_EQ(sys::StartProgram(o.program, o.args, &other), 0);
    const unsigned long window = x_.WaitForWindow(o.title);
    ASSERT_NE(window, 0u);
    // It has the keyboard, as a program takes it on a screen without a
    // window manager.
    ASSERT_TRUE(x_.Xdo({"windowfocus", "--sync", std::to_string(window)}));
    ASSERT_TRUE(FocusBecomes(window));
    ASSERT_TRUE(Keys({o.closeKey}));
    EXPECT_TRUE(PollUntil([&] { return other.HasEnded(); }, 30)) << "the other program did not close";
    if (!other.HasEnded()) other.Kill();
    int code = -1;
    other.Wait(&code, 5000);
    ASSERT_TRUE(FocusBecomes(main)) << "the keyboard fell to nobody (" << x_.FocusWindow() << ")";
  }
  ASSERT_TRUE(Keys({"alt+a", "Return"}));
  EXPECT_NE(x_.WaitForWindow("^Add Notation$"), 0u);
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// The same windows on a screen with a window manager (openbox), which
// frames the windows, gives the keyboard to a window it maps and raises a
// window the user clicks.
class WindowFocusUnderAManagerTest : public WindowFocusScenarioTest {
 protected:
  void SetUp() override {
    if (!testing::XDisplay::WindowManagerAvailable()) GTEST_SKIP() << "openbox and xprop are needed";
    WindowFocusScenarioTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x_.StartWindowManager()) << "the window manager did not take the screen";
  }

  // Holds button 1 down where the pointer is, (x0, y0), moves the pointer
  // in `steps` to (x1, y1) as a hand drags, and lets go there once
  // `arrived` holds. The manager goes with the pointer only from when the
  // client has asked it and it has taken the pointer, which on a busy
  // machine may come after the last step; it puts the window by where the
  // pointer is then, from the point pressed. So until the window has come,
  // the hand stays at the end, moving a pixel off and back. False when a
  // gesture failed or the window never came; the button comes up anyway.
  bool DragWithButtonOne(int x0, int y0, int x1, int y1, int steps, const std::function<bool()>& arrived) {
    if (!x_.Xdo({"mousedown", "1", "sleep", "0.2"})) return false;
    bool moved = true;
    for (int step = 1; step <= steps && moved; ++step) {
      moved = x_.Xdo({"mousemove", "--sync", std::to_string(x0 + (x1 - x0) * step / steps),
                      std::to_string(y0 + (y1 - y0) * step / steps), "sleep", "0.1"});
    }
    const bool came = moved && PollUntil([&] {
      return arrived() || (x_.Xdo({"mousemove", "--sync", std::to_string(x1 + 1), std::to_string(y1), "mousemove",
                                   "--sync", std::to_string(x1), std::to_string(y1)}) &&
                           arrived());
    });
    return x_.Xdo({"sleep", "0.2", "mouseup", "1"}) && came;
  }
};

// At a start the main window has the keyboard, not the note palette or the
// floating calendar that show after it: F3 reaches it and ends the client.
TEST_F(WindowFocusUnderAManagerTest, TheMainWindowHasTheKeyboardNotAToolWindow) {
  InstallFromBuild();
  ASSERT_TRUE(x_.Xdo({"mousemove", "1020", "764"}));
  StartOrganizer();
  const unsigned long main = x_.WaitForWindow(testing::kMainTitle);
  ASSERT_NE(main, 0u);
  ASSERT_NE(x_.WaitForWindow("^Note Palette$"), 0u);
  ASSERT_NE(x_.WaitForWindow(testing::kCalendarTitle), 0u);
  ASSERT_TRUE(FocusBecomes(main)) << "the main window does not have the keyboard";
  Shot("06-managed-start");
  ASSERT_TRUE(Keys({"F3"}));
  EXPECT_TRUE(PollUntil([&] { return client_.HasEnded(); }, 30)) << "F3 did not reach the main window";
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// A click on the main window while its modal dialog is open leaves the
// dialog above it, with the keyboard, and the main window's tool windows
// (the floating calendar, the note palette) above it as well (the manager
// raises what is clicked).
TEST_F(WindowFocusUnderAManagerTest, AClickOnTheBlockedMainWindowLeavesItsDialogAbove) {
  InstallFromBuild();
  const unsigned long main = StartAndClickMain();
  ASSERT_NE(main, 0u);
  const unsigned long calendar = x_.WaitForWindow(testing::kCalendarTitle);
  const unsigned long palette = x_.WaitForWindow("^Note Palette$");
  ASSERT_NE(calendar, 0u);
  ASSERT_NE(palette, 0u);
  // The tool windows' title bars, which the dialog does not cover.
  const Rect c = Geometry(calendar), p = Geometry(palette);
  const std::pair<unsigned long, std::pair<int, int>> tools[] = {{calendar, {c.x + c.w / 2, c.y + 8}},
                                                                  {palette, {p.x + p.w / 2, p.y + 8}}};
  ASSERT_TRUE(Keys({"ctrl+w"}));
  const unsigned long ask = x_.WaitForWindow("^View Weekly Schedule$");
  ASSERT_NE(ask, 0u);
  ASSERT_TRUE(FocusBecomes(ask));
  const Rect d = Geometry(ask), m = Geometry(main);
  // The main window's prompt line, outside the dialog.
  const int px = m.x + 60, py = m.y + m.h - 8;
  ASSERT_FALSE(px >= d.x && px < d.x + d.w && py >= d.y && py < d.y + d.h);
  for (int click = 0; click < 2; ++click) {
    ASSERT_EQ(x_.WindowAt(px, py), main);
    ASSERT_TRUE(x_.Xdo({"click", "1"}));
    ASSERT_TRUE(FocusBecomes(ask)) << "the blocked main window took the keyboard";
    EXPECT_TRUE(PollUntil([&] { return x_.WindowAt(d.x + d.w / 2, d.y + d.h / 2) == ask; }, 30))
        << "the main window came above its dialog";
    for (const auto& [tool, at] : tools) {
      EXPECT_TRUE(PollUntil([&] { return x_.WindowAt(at.first, at.second) == tool; }, 30))
          << "the main window came above its tool window " << tool;
    }
  }
  Shot("07-managed-dialog-above");
  ASSERT_TRUE(Keys({"Escape"}));
  EXPECT_TRUE(x_.WaitForNoWindow("^View Weekly Schedule$"));
  EXPECT_TRUE(FocusBecomes(main));
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// A click on the main window's title bar, the button down and up at once
// (as xdotool's click and a tapping touchpad give it), moves nothing: the
// window stays where it was and keeps the keyboard, however often. Before,
// the window manager was asked to move the window at the press and took
// the pointer and the keyboard after the button was up already: the
// window followed the bare pointer, the keys went nowhere. A drag of the
// title bar (the button held while the pointer goes) moves the window
// with the pointer and ends with the button; so does a drag of the sizing
// border, whose click sizes nothing.
TEST_F(WindowFocusUnderAManagerTest, AClickOnTheTitleBarMovesNothingAndADragMovesTheWindow) {
  InstallFromBuild();
  const unsigned long main = StartAndClickMain();
  ASSERT_NE(main, 0u);
  const Rect before = Geometry(main);
  // The middle of the title bar, clear of its buttons and of the sizing
  // border above it.
  const int tx = before.x + before.w / 2, ty = before.y + 8;
  // The keys reach the main window: Ctrl+W asks which week, Escape ends it.
  const auto keysReachMain = [&] {
    if (!Keys({"ctrl+w"}) || x_.WaitForWindow("^View Weekly Schedule$") == 0) return false;
    return Keys({"Escape"}) && x_.WaitForNoWindow("^View Weekly Schedule$") && FocusBecomes(main);
  };
  for (int click = 0; click < 5; ++click) {
    SCOPED_TRACE("click " + std::to_string(click + 1));
    ASSERT_EQ(x_.WindowAt(tx, ty), main);
    ASSERT_TRUE(x_.Xdo({"click", "1"}));
    // On with no button down: a move left hanging would carry the window.
    ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(tx + 150), std::to_string(ty + 120)}));
    ASSERT_TRUE(keysReachMain()) << "the keyboard does not reach the main window";
    const Rect now = Geometry(main);
    ASSERT_EQ(now.x, before.x);
    ASSERT_EQ(now.y, before.y);
  }
  Shot("08-managed-title-clicked");

  // A drag, in steps as a hand moves.
  const int dx = 120, dy = 80;
  ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(tx), std::to_string(ty)}));
  ASSERT_EQ(x_.WindowAt(tx, ty), main);
  // The window goes with the pointer, the point taken staying under it.
  EXPECT_TRUE(DragWithButtonOne(tx, ty, tx + dx, ty + dy, 6, [&] {
    const Rect r = Geometry(main);
    return r.x == before.x + dx && r.y == before.y + dy;
  })) << "the window stands at " << Geometry(main).x << "," << Geometry(main).y << ", was " << before.x << ","
      << before.y;
  // The move ended with the button: the pointer goes on alone and the
  // keys reach the window.
  const Rect moved = Geometry(main);
  ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(tx + 300), std::to_string(ty + 200)}));
  ASSERT_TRUE(keysReachMain()) << "the keyboard does not reach the main window after the drag";
  EXPECT_EQ(Geometry(main).x, moved.x);
  EXPECT_EQ(Geometry(main).y, moved.y);
  Shot("09-managed-title-dragged");

  // The sizing border's corner: a click sizes nothing, a drag sizes the
  // window by the pointer's way, also when the first place the screen
  // reports lies off the window already.
  const int cx = moved.x + moved.w - 3, cy = moved.y + moved.h - 3;
  ASSERT_EQ(x_.WindowAt(cx, cy), main);
  ASSERT_TRUE(x_.Xdo({"click", "1"}));
  ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(cx + 90), std::to_string(cy + 60)}));
  ASSERT_TRUE(keysReachMain()) << "the keyboard does not reach the main window after a click on its border";
  ASSERT_EQ(Geometry(main).w, moved.w);
  ASSERT_EQ(Geometry(main).h, moved.h);
  ASSERT_EQ(x_.WindowAt(cx, cy), main);
  EXPECT_TRUE(DragWithButtonOne(cx, cy, cx + 60, cy + 40, 4, [&] {
    const Rect r = Geometry(main);
    return r.x == moved.x && r.y == moved.y && r.w == moved.w + 60 && r.h == moved.h + 40;
  })) << "the window is " << Geometry(main).w << "x" << Geometry(main).h << ", was " << moved.w << "x" << moved.h;
  ASSERT_TRUE(x_.Xdo({"mousemove", "--sync", std::to_string(cx + 100), std::to_string(cy + 90)}));
  ASSERT_TRUE(keysReachMain()) << "the keyboard does not reach the main window after the sizing";
  EXPECT_EQ(Geometry(main).w, moved.w + 60);
  Shot("10-managed-border-dragged");
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// A sequence of windows as a person opens them in the first minutes, with
// no window manager and under openbox, at scale 1 and 2. After each step
// the X server's stacking order and the keyboard are checked: a dialog
// lies above every window it blocks (the main window and the floating
// calendar and note palette it owns) and has the keyboard; the windows the
// main window owns lie above it; after Escape the main window has the
// keyboard again.
struct StackingCase {
  bool manager;
  int scale;
};

void PrintTo(const StackingCase& c, std::ostream* out) {
  *out << (c.manager ? "openbox" : "no window manager") << ", scale " << c.scale;
}

class WindowStackingTest : public WindowFocusScenarioTest, public ::testing::WithParamInterface<StackingCase> {
 protected:
  void SetUp() override {
    if (GetParam().manager && !testing::XDisplay::WindowManagerAvailable()) {
      GTEST_SKIP() << "openbox, xprop and xwininfo are needed";
    }
    WindowFocusScenarioTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (Scale() != 1) {
      // A screen as much larger as the windows are.
      x_.Stop();
      ASSERT_TRUE(x_.Start(1024 * Scale(), 768 * Scale()));
      SetEnv("DISPLAY", x_.name());
      SetEnv("QT_SCALE_FACTOR", std::to_string(Scale()));
    }
    if (GetParam().manager) {
      ASSERT_TRUE(x_.StartWindowManager()) << "the window manager did not take the screen";
    }
  }
  int Scale() const { return GetParam().scale; }

  // The stacking order with the windows' titles, for a failure's message.
  std::string StackingText() {
    std::string text = "stacking, topmost first:";
    for (unsigned long id : x_.StackingOrder()) {
      std::string name;
      x_.Xdo({"getwindowname", std::to_string(id)}, testing::kWaitSeconds, &name);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      text += " [" + std::to_string(id) + " " + name + "]";
    }
    return text;
  }
  // Waits until `top` lies above each window of `below` in the X server's
  // stacking order; false when it never does.
  bool Above(unsigned long top, const std::vector<unsigned long>& below) {
    return PollUntil([&] {
      const std::vector<unsigned long> order = x_.StackingOrder();
      const auto at = [&](unsigned long id) { return std::find(order.begin(), order.end(), id); };
      if (at(top) == order.end()) return false;
      for (unsigned long b : below) {
        if (at(b) == order.end() || at(b) < at(top)) return false;
      }
      return true;
    });
  }
  // Starts the organizer, clicks its main window's prompt line (the
  // bottom row, inside the sizing border at any scale) and finds its tool
  // windows.
  void StartWithTools() {
    InstallFromBuild();
    StartOrganizer();
    main_ = x_.WaitForWindow(testing::kMainTitle);
    ASSERT_NE(main_, 0u);
    ASSERT_TRUE(ClickMain(60, 470));
    ASSERT_TRUE(FocusBecomes(main_));
    calendar_ = x_.WaitForWindow(testing::kCalendarTitle);
    palette_ = x_.WaitForWindow("^Note Palette$");
    ASSERT_NE(calendar_, 0u);
    ASSERT_NE(palette_, 0u);
    ASSERT_TRUE(ToolsAboveMain()) << StackingText();
  }
  bool ToolsAboveMain() { return Above(calendar_, {main_}) && Above(palette_, {main_}); }
  // Clicks the point (x, y) of the main window as it stands at scale 1.
  bool ClickMain(int x, int y) {
    const Rect m = Geometry(main_);
    return x_.ClickAt(m.x + x * Scale(), m.y + y * Scale(), main_);
  }
  // Clicks a point of `window` that lies outside the main window (and the
  // windows it owns), as near its middle row as there is one and clear of
  // its border (a press there starts a sizing); false when there is none.
  bool ClickOutsideMain(unsigned long window) {
    const Rect w = Geometry(window), m = Geometry(main_), c = Geometry(calendar_), p = Geometry(palette_);
    const auto inside = [](const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
    const int margin = 12 * Scale(), middle = w.y + w.h / 2;
    for (int step = 0; step < w.h / 2 - 2 * margin; step += 4) {
      for (const int y : {middle + step, middle - step}) {
        for (int x = w.x + w.w - margin; x > w.x + margin; x -= 4) {
          if (!inside(m, x, y) && !inside(c, x, y) && !inside(p, x, y)) return x_.ClickAt(x, y, window);
        }
      }
    }
    return false;
  }

  unsigned long main_ = 0, calendar_ = 0, palette_ = 0;
};

// Ten and more dialogs opened and closed in a row: by their keys, by the
// buttons of the icon bar and by the menus.
TEST_P(WindowStackingTest, DialogsOpenedInARowComeUpAboveTheMainWindowWithTheKeyboard) {
  StartWithTools();
  if (HasFatalFailure()) return;
  const auto keys = [this](const char* key) { return [this, key] { return Keys({key}); }; };
  // The icon bar's buttons lie in a row under the menu bar.
  const auto icon = [this](int x) { return [this, x] { return ClickMain(x, 58); }; };
  const auto menu = [this](int rights, int downs) { return [this, rights, downs] { return MenuKeys(rights, downs); }; };
  const struct {
    const char* how;
    std::function<bool()> open;
    const char* title;
  } steps[] = {
      {"Ctrl+D", keys("ctrl+d"), "^View Daily Schedule$"},
      {"Ctrl+W", keys("ctrl+w"), "^View Weekly Schedule$"},
      {"Ctrl+M", keys("ctrl+m"), "^View Monthly Schedule$"},
      {"Ctrl+K", keys("ctrl+k"), "^View Phone Book$"},
      {"Ctrl+F", keys("ctrl+f"), "^Find Text$"},
      {"Ctrl+D again", keys("ctrl+d"), "^View Daily Schedule$"},
      {"icon DAY", icon(41), "^View Daily Schedule$"},
      {"icon WK", icon(64), "^View Weekly Schedule$"},
      {"icon MON", icon(88), "^View Monthly Schedule$"},
      {"icon PER", icon(112), "^View Schedule for Period of Time$"},
      {"icon PHB", icon(209), "^View Phone Book$"},
      {"icon ?A", icon(480), "^Lookup Appointment$"},
      {"View > Week", menu(3, 3), "^View Weekly Schedule$"},
      {"View > Period", menu(3, 5), "^View Schedule for Period of Time$"},
      {"Lookup > Any note", menu(4, 1), "^Lookup Any Note$"},
      {"Add > Appointment", menu(2, 2), "^Add Appointment$"},
      {"Ctrl+W after the menus", keys("ctrl+w"), "^View Weekly Schedule$"},
  };
  int n = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.how);
    ASSERT_TRUE(FocusBecomes(main_)) << "the main window does not have the keyboard before the step";
    ASSERT_TRUE(step.open());
    const unsigned long dialog = x_.WaitForWindow(step.title);
    ASSERT_NE(dialog, 0u) << "no dialog";
    ASSERT_TRUE(Above(dialog, {main_, calendar_, palette_})) << "the dialog lies under a window it blocks; "
                                                             << StackingText();
    ASSERT_TRUE(ToolsAboveMain()) << StackingText();
    ASSERT_TRUE(FocusBecomes(dialog)) << "the dialog does not have the keyboard (" << x_.FocusWindow() << ")";
    Shot("10-step-" + std::to_string(++n));
    ASSERT_TRUE(Keys({"Escape"}));
    ASSERT_TRUE(x_.WaitForNoWindow(step.title)) << "Escape did not end the dialog";
    ASSERT_TRUE(ToolsAboveMain()) << "after the dialog ended; " << StackingText();
  }
  ASSERT_TRUE(FocusBecomes(main_));
  // A click on the main window leaves the windows it owns above it.
  ASSERT_TRUE(ClickMain(60, 470));
  ASSERT_TRUE(FocusBecomes(main_));
  EXPECT_TRUE(ToolsAboveMain()) << "after a click on the main window; " << StackingText();
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// Two help windows in a row and a reminder of the reporter (a process of
// its own): each comes up above the main window with the keyboard. A click
// on the main window brings the main window above a help window, and a
// click on the help window brings it back above, with the keyboard. The
// reminder stays in sight above the main window: a click on the main window
// gives the main window the keyboard and leaves the reminder above it; a
// click on the reminder gives it the keyboard again.
TEST_P(WindowStackingTest, HelpWindowsAndAReminderComeBackAboveWhenClicked) {
  StartWithTools();
  if (HasFatalFailure()) return;
  const auto bringBack = [&](unsigned long window) {
    ASSERT_TRUE(ClickMain(60, 470));
    ASSERT_TRUE(FocusBecomes(main_));
    ASSERT_TRUE(Above(main_, {window})) << "a click on the main window left it below; " << StackingText();
    ASSERT_TRUE(ToolsAboveMain()) << StackingText();
    ASSERT_TRUE(ClickOutsideMain(window)) << "the window lies wholly under the main window";
    ASSERT_TRUE(Above(window, {main_, calendar_, palette_})) << "a click did not bring it back; " << StackingText();
    ASSERT_TRUE(FocusBecomes(window)) << "a click did not give it the keyboard";
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("help window " + std::to_string(round));
    ASSERT_TRUE(FocusBecomes(main_));
    ASSERT_TRUE(Keys({"F1"}));
    const unsigned long help = x_.WaitForWindow("^Help$");
    ASSERT_NE(help, 0u);
    ASSERT_TRUE(Above(help, {main_, calendar_, palette_})) << StackingText();
    ASSERT_TRUE(FocusBecomes(help));
    bringBack(help);
    if (HasFatalFailure()) return;
    Shot("11-help-" + std::to_string(round));
    ASSERT_TRUE(Keys({"Escape"}));
    ASSERT_TRUE(PollUntil([&] { return !Shown(help); }));
    ASSERT_TRUE(FocusBecomes(main_));
  }
  // A note due in a few seconds, stored by another client (the test).
  ASSERT_EQ(ConnectAsClient(), 0);
  const NoteRecord due = DueAlarm(62, "Zq stacked reminder");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &due), 0);
  const unsigned long reminder = x_.WaitForWindow("Alarm", 60);
  ASSERT_NE(reminder, 0u) << "no reminder";
  ASSERT_TRUE(Above(reminder, {main_, calendar_, palette_})) << StackingText();
  ASSERT_TRUE(ClickMain(60, 470));
  ASSERT_TRUE(FocusBecomes(main_));
  ASSERT_TRUE(Above(reminder, {main_, calendar_, palette_})) << "a click on the main window hid the reminder; "
                                                             << StackingText();
  ASSERT_TRUE(ClickOutsideMain(reminder)) << "the reminder lies wholly over the main window";
  ASSERT_TRUE(FocusBecomes(reminder)) << "a click did not give the reminder the keyboard";
  Shot("12-reminder");
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_TRUE(x_.WaitForNoWindow("Alarm"));
  EXPECT_TRUE(FocusBecomes(main_));
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowStackingTest,
                         ::testing::Values(StackingCase{false, 1}, StackingCase{false, 2}, StackingCase{true, 1},
                                           StackingCase{true, 2}),
                         [](const ::testing::TestParamInfo<StackingCase>& info) {
                           return std::string(info.param.manager ? "Openbox" : "Bare") + "Scale" +
                                  std::to_string(info.param.scale);
                         });

}  // namespace
}  // namespace olm
