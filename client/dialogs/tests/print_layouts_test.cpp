// The page layouts and their dialog, driven through the window layer.
#include "client/dialogs/print_layouts.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "client/dialogs/print_options.h"
#include "client/toolkit/print_options_profile.h"
#include "client/toolkit/state_services.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

// Runs during static initialisation, before a test can start Qt. The final 0 keeps a platform that
// is already set in the environment, so a run on a real display remains possible.
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

// Pins the defaults field by field. The clock is held at 1000000 while the record is made, so that
// the creation time can be compared exactly, and is released straight afterwards.
TEST(PrintOptionsTest, FreshOptionsPrintDetailedPagePerDayToThePrinter) {
  sys::SetFixedNow(1000000);
  PrintOptionsRecord record;
  // A fill other than zero shows up any byte that InitPrintOptions fails to set, above all in the
  // reserved tail checked at the end.
  record.fill(0xAA);
  InitPrintOptions(&record);
  sys::SetNowSource(nullptr);
  PrintOptions o = DecodePrintOptions(record);
  EXPECT_EQ(o.version, 220);
  EXPECT_EQ(o.created, 1000000u);
  EXPECT_EQ(o.style, 2);
  EXPECT_EQ(o.kind, 1);
  EXPECT_EQ(o.destination, kPrintToPrinter);
  EXPECT_EQ(o.flags, 0x0001);
  EXPECT_EQ(o.dateFormat, 24597);
  EXPECT_EQ(o.blockMinutes, 15u);
  EXPECT_EQ(o.fileName, "NOTES.LST");
  EXPECT_EQ(o.title, "N O T E S");
  EXPECT_EQ(o.subtitle, "Notes On Who, What, When, Where, Why.");
  EXPECT_EQ(o.word364, 1);
  EXPECT_EQ(o.periods, 1);
  for (uint32_t i = kPrintReserved368Offset; i < kPrintOptionsSize; ++i) ASSERT_EQ(record[i], 0) << i;
  EXPECT_EQ(record[8], 0);
}

// A record of version 105 stored by an older client is read back upgraded.
TEST(PrintOptionsTest, AnOlderRecordFromTheProfileIsUpgraded) {
  sys::testing::ScratchDirectory dir;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  setenv("ZORVEL_RUNTIME", dir.path().c_str(), 1);
  HAB hab = WinInitialize(0);
  // Registering the print services replaces process-wide state, so the earlier set is kept and put
  // back at the end for the tests that follow.
  StateServices saved = GetStateServices();
  RegisterPrintStateServices();
  PrintOptionsRecord old;
  // With 0x55 everywhere, a field the upgrade resets is easy to tell from one it leaves: an
  // untouched layout id would read 0x5555, not 0. Style is set to 1 so that its survival can be
  // seen as well.
  old.fill(0x55);
  sys::StoreU16(old.data(), 105);
  sys::StoreU16(old.data() + kPrintStyleOffset, 1);
  ProcessPrintOptions() = old;
  ASSERT_EQ(SavePrintOptions(hab, "Zorvel"), 0);
  // Wiped between saving and loading, so that what is decoded below must have come from the
  // profile and not from the copy still in memory.
  ProcessPrintOptions().fill(0);
  LoadPrintOptions(hab, "Zorvel");
  PrintOptions o = DecodePrintOptions(ProcessPrintOptions());
  EXPECT_EQ(o.version, 220);
  EXPECT_EQ(o.style, 1);  // kept
  EXPECT_EQ(o.layoutId, 0);
  EXPECT_EQ(o.layoutFlags, 0);
  EXPECT_EQ(o.word364, 1);
  EXPECT_EQ(o.periods, 1);
  for (uint32_t i = kPrintReserved368Offset; i < kPrintOptionsSize; ++i) ASSERT_EQ(ProcessPrintOptions()[i], 0) << i;
  SetStateServices(saved);
  WinTerminate(hab);
}

// Opens the layout dialog modeless on options_, which the client state points to. A test can
// therefore drive the dialog step by step and read the stored result from options_ after OK or
// Cancel.
class PrintLayoutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<sys::testing::ScratchDirectory>();
    setenv("XDG_CONFIG_HOME", scratch_->path().c_str(), 1);
    setenv("ZORVEL_RUNTIME", scratch_->path().c_str(), 1);
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    // The anchor block and the options pointer are filled in after the reset, so the reset cannot
    // undo them.
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    InitPrintOptions(&options_);
    state_.printOptions = &options_;
  }
  void TearDown() override {
    // A test that pressed OK or Cancel may have closed the window already, so it is destroyed only
    // if it still exists. Pending messages are then run while the queue is still there.
    if (dialog_ && WinIsWindow(hab_, dialog_)) WinDestroyWindow(dialog_);
    gui::PumpUntilIdle(1000);
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    scratch_.reset();
  }
  // Call it before Open, since the dialog takes its first state from the record. Decoding,
  // changing two fields and encoding again keeps the other options as they were.
  void SetLayout(uint16_t id, uint16_t flags) {
    PrintOptions o = DecodePrintOptions(options_);
    o.layoutId = id;
    o.layoutFlags = flags;
    EncodePrintOptions(o, &options_);
  }
  void Open() {
    dialog_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, &PrintLayoutDialogProc, 0, kPrintLayoutDialogId, &state_);
    ASSERT_NE(dialog_, 0u);
    WinShowWindow(dialog_, TRUE);
    gui::PumpUntilIdle();
  }
  HWND List() { return WinWindowFromID(dialog_, kPrintLayoutList); }
  // Reads the lines back from the list box itself, so the result shows the order on screen and not
  // that of the layout table.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    LONG n = LONGFROMMR(WinSendMsg(List(), LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < n; ++i) {
      char line[100] = {};
      WinSendMsg(List(), LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof line), MPFROMP(line));
      lines.push_back(line);
    }
    return lines;
  }
  // The text must match a whole line; one that is not in the list selects nothing and reports
  // nothing. Pumping lets the dialog react to the new selection before the caller looks at the
  // check boxes.
  void Select(const std::string& text) {
    std::vector<std::string> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == text) WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(TRUE));
    }
    gui::PumpUntilIdle();
  }
  bool Checked(ULONG id) { return WinQueryButtonCheckstate(dialog_, id) != 0; }
  // Posted, not sent, so the command goes through the queue as a real button press does; the pump
  // returns once it has been handled. The tests pass 1 for OK and 2 for Cancel.
  void Command(ULONG id) {
    WinPostMsg(dialog_, WM_COMMAND, MPFROMSHORT(id), nullptr);
    gui::PumpUntilIdle();
  }
  // Returns the path of the picture, or an empty string if there was no canvas or the save failed.
  // Setting ZORVEL_TEST_PNG_DIR keeps the picture after the scratch directory is gone.
  std::string RenderPng(const std::string& name) {
    const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
    const std::string path = (dir && *dir ? std::string(dir) : scratch_->path()) + "/" + name + ".png";
    bool ok = false;
    gui::WithWindowCanvas(dialog_, [&](gui::Canvas* c) {
      if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
    });
    return ok ? path : std::string();
  }

  std::unique_ptr<sys::testing::ScratchDirectory> scratch_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND dialog_ = 0;
  ClientState state_;
  PrintOptionsRecord options_;
};

TEST_F(PrintLayoutDialogTest, SortedByDefaultOrInTableOrder) {
  Open();
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "(default - print to current paper size)", "2 per sheet (5.50 x 8.50)",
                         "3 per sheet (3.66 x 8.50)", "Avery 41206 (1 per sheet, 3.75 x 6.75)",
                         "Avery 41256 (3 per sheet, 3.75 x 6.75)", "Avery 41307 (1 per sheet, 5.50 x 8.50)",
                         "Avery 41357 (2 per sheet, 5.50 x 8.50)"}));
  EXPECT_FALSE(RenderPng("print_layout_dialog").empty());
  WinDestroyWindow(dialog_);
  // Bit 0x0001 of the chooser flags turns sorting off. The dialog is closed and opened again
  // because the list is filled when it opens.
  state_.chooserFlags = 0x0001;
  Open();
  std::vector<std::string> table;
  for (const PrintLayout& l : PrintLayouts()) table.push_back(l.text);
  EXPECT_EQ(Lines(), table);
}

TEST_F(PrintLayoutDialogTest, HoleBoxesFollowTheChosenLayoutButOpenAsStored) {
  SetLayout(3, kLayoutHolesTop);
  Open();
  // As stored, not as layout 3 would have them.
  EXPECT_FALSE(Checked(kHolesLeftCheck));
  EXPECT_TRUE(Checked(kHolesTopCheck));
  // Choosing a layout sets both boxes anew, whatever they showed before: left for 41206 and 41307,
  // top for 41357, neither for the plain half sheets.
  Select("Avery 41206 (1 per sheet, 3.75 x 6.75)");
  EXPECT_TRUE(Checked(kHolesLeftCheck));
  EXPECT_FALSE(Checked(kHolesTopCheck));
  Select("Avery 41307 (1 per sheet, 5.50 x 8.50)");
  EXPECT_TRUE(Checked(kHolesLeftCheck));
  EXPECT_FALSE(Checked(kHolesTopCheck));
  Select("Avery 41357 (2 per sheet, 5.50 x 8.50)");
  EXPECT_FALSE(Checked(kHolesLeftCheck));
  EXPECT_TRUE(Checked(kHolesTopCheck));
  Select("2 per sheet (5.50 x 8.50)");
  EXPECT_FALSE(Checked(kHolesLeftCheck));
  EXPECT_FALSE(Checked(kHolesTopCheck));
  // A box ticked by hand after the choice wins over the layout's own setting: OK stores layout 12
  // with left holes, although that layout had cleared both boxes.
  WinCheckButton(dialog_, kHolesLeftCheck, 1);
  Command(1);
  PrintOptions o = DecodePrintOptions(options_);
  EXPECT_EQ(o.layoutId, 12);
  EXPECT_EQ(o.layoutFlags, kLayoutHolesLeft);
}

TEST_F(PrintLayoutDialogTest, OkWithoutASelectionStoresLayoutZeroAndClearsRotateAndShrink) {
  // Starts with a layout and three flags set. Without a selection OK has to drop the layout,
  // rotate and shrink; top holes remain in the result because the box is ticked again below.
  SetLayout(4, kLayoutRotate | kLayoutShrink | kLayoutHolesTop);
  Open();
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
  gui::PumpUntilIdle();
  // No layout chosen: no holes, until the user asks for them.
  EXPECT_FALSE(Checked(kHolesTopCheck));
  WinCheckButton(dialog_, kHolesTopCheck, 1);
  Command(1);
  PrintOptions o = DecodePrintOptions(options_);
  EXPECT_EQ(o.layoutId, 0);
  EXPECT_EQ(o.layoutFlags, kLayoutHolesTop);
}

// Enter in the list confirms the dialog only when a layout is selected.
TEST_F(PrintLayoutDialogTest, EnterInTheListConfirmsOnlyAChosenLayout) {
  SetLayout(4, kLayoutHolesTop);
  PrintOptionsRecord before = options_;
  Open();
  // Sends the notification a list box gives for Enter or a double click. Confirmed means that the
  // window is destroyed or merely hidden, so either one counts.
  const auto enter = [&] {
    WinSendMsg(dialog_, WM_CONTROL, MPFROM2SHORT(kPrintLayoutList, LN_ENTER), MPFROMHWND(List()));
    gui::PumpUntilIdle();
    return !WinIsWindow(hab_, dialog_) || !WinIsWindowVisible(dialog_);
  };
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
  gui::PumpUntilIdle();
  EXPECT_FALSE(enter());
  // The whole record is compared, so a refused Enter must not have written even the flags.
  EXPECT_EQ(options_, before);
  Select("Avery 41206 (1 per sheet, 3.75 x 6.75)");
  EXPECT_TRUE(enter());
  EXPECT_EQ(DecodePrintOptions(options_).layoutId, 2);
}

TEST_F(PrintLayoutDialogTest, CancelChangesNothing) {
  SetLayout(5, kLayoutHolesTop);
  // A copy of the full record, not just the layout id, so that a write to any field before OK
  // would show.
  PrintOptionsRecord before = options_;
  Open();
  Select("Avery 41206 (1 per sheet, 3.75 x 6.75)");
  Command(2);
  EXPECT_EQ(options_, before);
}

}  // namespace
}  // namespace olm
