#include "client/app/client_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "client/app/analysis_window.h"
#include "client/app/background_thread.h"
#include "client/app/client_context.h"
#include "client/app/client_layout.h"
#include "client/app/dialog_tracking.h"
#include "client/app/menu_commands.h"
#include "client/app/tests/client_window_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/help_instance.h"
#include "platform/system/critical_section.h"
#include "foundation/context_file.h"
#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "platform/system/byte_codec.h"
#include "tests/support/log_entries.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::ReadLogEntries;

class ClientWindowTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    ClientWindowRig::SetUp();
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      styles_.push_back(r.style);
      return static_cast<ULONG>(MBID_CANCEL);
    });
  }
  void TearDown() override {
    ClientWindowRig::TearDown();
    gui::SetMessageBoxHook(nullptr);
  }

  bool Logged(const std::string& text, long long value) {
    for (const auto& f : std::filesystem::directory_iterator(logs_.path())) {
      if (HasLogEntry(ReadLogEntries(f.path().string()), text, value)) return true;
    }
    return false;
  }

  std::vector<std::string> boxes_;
  std::vector<ULONG> styles_;
};

// Restored, the main window takes the activation back from the floating
// calendar it owns, but not from a window that is not its own, nor while a
// dialog is up.
TEST_F(ClientWindowTest, ARestoredFrameTakesTheActivationBackFromItsOwnWindows) {
  MakeMainWindow(5);
  ASSERT_EQ(CreateCalendarWindow(hab_, client_), 0);
  const HWND calendar = CalendarFrame();
  ASSERT_NE(calendar, 0u);
  WinShowWindow(calendar, TRUE);
  const HWND stranger =
      WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 500, 10, 50, 50, 0, HWND_TOP, 77, nullptr, nullptr);
  ASSERT_NE(stranger, 0u);
  const auto restoredWith = [&](HWND active) {
    WinSetActiveWindow(HWND_DESKTOP, active);
    gui::PumpUntilIdle();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), active);
    WinSendMsg(client_, UM_FRAMERESTORED, nullptr, nullptr);
    gui::PumpUntilIdle();
    return WinQueryActiveWindow(HWND_DESKTOP);
  };
  EXPECT_EQ(restoredWith(calendar), frame_);
  EXPECT_EQ(restoredWith(stranger), stranger);
  ClientState dialog;
  dialog.activeDialog = stranger;
  ClientData().activeDialog = &dialog;
  EXPECT_EQ(restoredWith(calendar), calendar);
  ClientData().activeDialog = nullptr;
  WinDestroyWindow(stranger);
}

// Help for a control (UM_HELPFORID, as the memo editor and the dialogs
// send it) shows the panel of the control's logical id when it has one.
TEST_F(ClientWindowTest, HelpForAControlShowsThePanelOfItsLogicalId) {
  MakeMainWindow(5);
  ASSERT_EQ(CreateHelpInstance(hab_, frame_, "", "ZORVEL.HLP"), 0);
  const HWND field = WinCreateWindow(client_, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 40, 20, client_, HWND_TOP, 283,
                                     nullptr, nullptr);
  ASSERT_NE(field, 0u);
  WinSetWindowUShort(field, QWS_USER, 777);
  WinSetFocus(HWND_DESKTOP, field);
  WinSendMsg(client_, UM_HELPFORID, MPFROMLONG(283), nullptr);
  EXPECT_EQ(gui::LastHelpPanel(), 777u);
  WinSendMsg(client_, UM_HELPFORID, MPFROMLONG(static_cast<ULONG>(-503)), nullptr);
  EXPECT_EQ(gui::LastHelpPanel(), 30503u);
  EXPECT_EQ(DestroyHelpInstance(frame_), 0);
  WinDestroyWindow(field);
}

TEST_F(ClientWindowTest, TheMainWindowLaysOutItsPanesForTheSizeItHas) {
  MakeMainWindow(5);
  struct Size {
    LONG cx, cy;
  };
  for (Size s : {Size{400, 300}, Size{800, 600}, Size{1024, 700}, Size{600, 30}}) {
    SizeClient(s.cx, s.cy);
    RECTL rc;
    WinQueryWindowRect(client_, &rc);
    // The layout follows the client's real size (the frame's menu may wrap).
    ASSERT_GT(rc.xRight, 0);
    s = Size{rc.xRight, rc.yTop};
    const ClientWindowData& d = ClientData();
    LayoutInput in;
    in.width = s.cx;
    in.height = s.cy;
    in.charWidth = d.charWidth;
    in.lineHeight = d.lineHeight;
    in.border = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
    in.iconBarOptions = GetIconBarOptions();
    GetIconCellSize(client_, &in.iconCellWidth, &in.iconCellHeight);
    const ClientLayout want = ComputeClientLayout(in);
    EXPECT_EQ(d.layout.summary, want.summary) << s.cx << "x" << s.cy;
    EXPECT_EQ(d.layout.timeLine, want.timeLine) << s.cx << "x" << s.cy;
    EXPECT_EQ(d.layout.prompt, want.prompt) << s.cx << "x" << s.cy;
    EXPECT_EQ(d.layout.promptShown, s.cy >= 2 * d.lineHeight) << s.cx << "x" << s.cy;
  }
  EXPECT_GT(ClientData().lineHeight, 0);
  EXPECT_GT(ClientData().charWidth, 0);
}

RECTL ScreenRect(HWND window) {
  RECTL rc{};
  WinQueryWindowRect(window, &rc);
  WinMapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINTL*>(&rc), 2);
  return rc;
}

bool Overlap(const RECTL& a, const RECTL& b) {
  return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}

// At first start (no saved placements) the note palette stands on the
// summary pane's top edge and the calendar in the client window's upper
// right corner: neither covers the menu bar or the icon bar, also after
// the main window changes its size.
TEST_F(ClientWindowTest, TheCalendarAndThePaletteStandClearOfTheMenuAndTheIconBar) {
  MakeMainWindow(5);
  SizeClient(640, 440);
  ASSERT_EQ(CreateCalendarWindow(hab_, client_), 0);
  ASSERT_EQ(CreateNotePalette(hab_, client_), 0);
  ShowCalendarWindow(true);
  ShowNotePalette(true);
  gui::PumpUntilIdle();
  const LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  struct Size {
    LONG cx, cy;
  };
  for (Size s : {Size{640, 440}, Size{800, 600}, Size{520, 400}}) {
    SizeClient(s.cx, s.cy);
    gui::PumpUntilIdle();
    const RECTL palette = ScreenRect(NotePaletteFrame());
    const RECTL calendar = ScreenRect(CalendarFrame());
    const RECTL summary = ScreenRect(WinWindowFromID(client_, ID_SUMMARY));
    const RECTL client = ScreenRect(client_);
    const RECTL menu = ScreenRect(WinWindowFromID(frame_, FID_MENU));
    EXPECT_EQ(palette.xLeft, summary.xLeft) << s.cx << "x" << s.cy;
    EXPECT_EQ(palette.yBottom, summary.yTop - border) << s.cx << "x" << s.cy;
    EXPECT_FALSE(Overlap(palette, menu)) << s.cx << "x" << s.cy;
    EXPECT_LE(palette.yTop, client.yTop) << s.cx << "x" << s.cy;
    // The calendar's corner is the client's, one border out to the right,
    // and right under the icon bar on top.
    EXPECT_EQ(calendar.xRight, client.xRight + WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER)) << s.cx << "x" << s.cy;
    const HWND iconBar = WinWindowFromID(client_, ID_ICONBAR);
    ASSERT_NE(iconBar, 0u);
    ASSERT_TRUE(WinIsWindowVisible(iconBar));
    const RECTL bar = ScreenRect(iconBar);
    EXPECT_EQ(calendar.yTop, bar.yBottom) << s.cx << "x" << s.cy;
    EXPECT_FALSE(Overlap(palette, bar)) << s.cx << "x" << s.cy;
    EXPECT_FALSE(Overlap(calendar, bar)) << s.cx << "x" << s.cy;
  }
  // A bar on the right: the calendar stands left of it, one border out up.
  SetIconBarOptions(0x1000);
  WinPostMsg(client_, UM_LAYOUTCLIENT, nullptr, nullptr);  // as the icon bar options do
  gui::PumpUntilIdle();
  SizeClient(700, 480);
  gui::PumpUntilIdle();
  const RECTL calendar = ScreenRect(CalendarFrame());
  const RECTL bar = ScreenRect(WinWindowFromID(client_, ID_ICONBAR));
  EXPECT_EQ(calendar.xRight, bar.xLeft);
  EXPECT_EQ(calendar.yTop, ScreenRect(client_).yTop + border);
  EXPECT_FALSE(Overlap(calendar, bar));
  const char* dir = std::getenv("OLM_SCREENSHOT_DIR");
  if (dir) {
    RenderPng(frame_, std::string(dir) + "/zorvel-tools-main.png");
    RenderPng(NotePaletteFrame(), std::string(dir) + "/zorvel-tools-palette.png");
  }
}

TEST_F(ClientWindowTest, TheMainWindowRendersWithItsMenu) {
  MakeMainWindow(5);
  SizeClient(640, 400);
  const char* dir = std::getenv("OLM_SCREENSHOT_DIR");
  const std::string path = std::string(dir ? dir : logs_.path().c_str()) + "/zorvel-main.png";
  ASSERT_TRUE(RenderPng(frame_, path));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  EXPECT_NE(WinWindowFromID(frame_, FID_MENU), 0u);
}

// The window layer sends WM_SAVEAPPLICATION when the main window closes;
// the client saves the state then and tells the service to save too.
TEST_F(ClientWindowTest, ClosingTheMainWindowSavesTheState) {
  MakeMainWindow(5);
  SizeClient(500, 300);
  WinPostMsg(frame_, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), nullptr);
  gui::PumpUntilIdle();
  EXPECT_TRUE(Logged("Saved state due to WM_SAVEAPPLICATION...", 0));
  EXPECT_TRUE(std::filesystem::exists(config_ / "vexmoor/ZORVEL.INI"));
  QMSG qmsg;
  bool quit = false;
  while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE)) quit = quit || qmsg.msg == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(ClientWindowTest, SaveApplicationBeforeStartupEndsSavesNothing) {
  SetProcessRole(5);
  ClientData().startupDone = false;
  MakeMainWindow(5);
  ClientData().startupDone = false;
  WinSendMsg(client_, WM_SAVEAPPLICATION, nullptr, nullptr);
  EXPECT_FALSE(Logged("Saved state due to WM_SAVEAPPLICATION...", 0));
}

// Settings pushed by the service arrive on the background thread; their
// effects (here the colour scheme) happen on the window thread only.
TEST_F(ClientWindowTest, ContextSettingsFromAnotherThreadApplyOnTheWindowThread) {
  MakeMainWindow(5);
  SelectColorScheme(0);
  {
    sys::CriticalSection lock;
    ProcessContext().flags2 |= kContext2ColourScheme;
  }
  std::thread background([] { ApplyContextSettings(5); });
  background.join();
  EXPECT_EQ(GetColorSchemeIndex(), 0);
  gui::PumpUntilIdle();
  EXPECT_EQ(GetColorSchemeIndex(), 1);
  {
    sys::CriticalSection lock;
    ProcessContext().flags2 &= static_cast<uint16_t>(~kContext2ColourScheme);
  }
  ApplyContextSettings(5);  // on the window thread: at once
  EXPECT_EQ(GetColorSchemeIndex(), 0);
}

// A notice record for the reporter: a note whose where text names a file
// (or an item whose text does), with the flags word given.
std::vector<uint8_t> FileNotice(const std::string& file, uint16_t flags, bool item) {
  std::vector<uint8_t> record(kNoticeRecordSize, 0);
  sys::StoreU16(record.data() + 2, static_cast<uint16_t>(flags | (item ? 0x0004 : 0)));
  std::memcpy(record.data() + (item ? 20 : 224), file.data(), std::min<size_t>(file.size(), item ? 400 : 79));
  return record;
}

TEST_F(ClientWindowTest, TheReporterTouchesOnlyClipboardFilesInsideTheRuntimeDirectory) {
  MakeMainWindow(4);
  const std::string outside = config_ / "outside.txt";
  const std::string inside = runtime_ / "inside.txt";
  for (const std::string& f : {outside, inside}) std::ofstream(f) << "text";
  for (bool item : {false, true}) {
    std::vector<uint8_t> notice = FileNotice(outside, 0x2000, item);
    WinSendMsg(client_, UM_FILETOCLIPBOARD, MPFROMP(notice.data()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(outside)) << item;
  }
  const std::vector<uint8_t> dotted = FileNotice(runtime_.path() + "/../" + std::filesystem::path(outside).filename().string(), 0x2000, false);
  WinSendMsg(client_, UM_FILETOCLIPBOARD, MPFROMP(dotted.data()), nullptr);
  EXPECT_TRUE(std::filesystem::exists(outside));
  std::vector<uint8_t> notice = FileNotice(inside, 0x2000, false);
  WinSendMsg(client_, UM_FILETOCLIPBOARD, MPFROMP(notice.data()), nullptr);
  EXPECT_FALSE(std::filesystem::exists(inside));
}

// The client window takes drops as the view: a note dragged onto it is
// taken (moved into the view), the view itself never.
TEST_F(ClientWindowTest, TheClientWindowAnswersDragsAsTheView) {
  MakeMainWindow(5);
  for (const auto& [kinds, indicator, operation] :
       {std::tuple{kDragNote, DOR_DROP, DO_MOVE}, std::tuple{kDragView, DOR_NEVERDROP, DO_COPY},
        std::tuple{kDragCommand, DOR_NODROP, DO_COPY}}) {
    PDRAGINFO info = MakeDragInfo(0, kinds, 7);
    ASSERT_NE(info, nullptr);
    const MRESULT answer = WinSendMsg(client_, DM_DRAGOVER, MPFROMP(info), nullptr);
    EXPECT_EQ(SHORT1FROMMR(answer), indicator) << kinds;
    EXPECT_EQ(SHORT2FROMMR(answer), operation) << kinds;
    DrgDeleteDraginfoStrHandles(info);
    DrgFreeDraginfo(info);
  }
}

// A file another program dropped reaches the client window as its name, a
// copy the window frees; one that cannot become a note is reported.
TEST_F(ClientWindowTest, ADroppedFileThatCannotBeReadIsReported) {
  MakeMainWindow(5);
  const std::string missing = runtime_.path() + "/gone.txt";
  char* name = new char[missing.size() + 1];
  std::memcpy(name, missing.c_str(), missing.size() + 1);
  WinSendMsg(client_, UM_REPORTERRESUME, MPFROMP(name), MPFROM2SHORT(1, 1));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Sorry, cannot access file.");
  // Too large for a note (its text would be the memo).
  const std::string large = runtime_.path() + "/large.txt";
  std::ofstream(large) << std::string(70000, 'x');
  name = new char[large.size() + 1];
  std::memcpy(name, large.c_str(), large.size() + 1);
  WinSendMsg(client_, UM_REPORTERRESUME, MPFROMP(name), MPFROM2SHORT(1, 1));
  EXPECT_EQ(boxes_.size(), 2u);
}

// The text of a reporter message is read up to the end of the record even
// when nothing terminates it there.
TEST_F(ClientWindowTest, AReporterMessageIsReadBoundedByItsRecord) {
  MakeMainWindow(4);
  std::vector<uint8_t> record(kNoticeRecordSize + 64, 'A');
  record[kNoticeRecordSize] = 'Z';  // beyond the record: never read
  WinSendMsg(client_, UM_REPORTERMESSAGE, MPFROMP(record.data()), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], std::string(kNoticeRecordSize - 144, 'A') + ".");
}

// Something the person asked for did not happen: a warning, said as a
// sentence. Before, an information box without a full stop.
TEST_F(ClientWindowTest, AChangeNotStoredIsAWarningEndingWithAFullStop) {
  MakeMainWindow(5);
  std::vector<uint8_t> record(kNoticeRecordSize, 0);
  const std::string text = "A change could not be stored: the disk is full or cannot be written (database directory /x)";
  std::memcpy(record.data() + 144, text.data(), text.size());
  WinSendMsg(client_, UM_REPORTERMESSAGE, MPFROMP(record.data()), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], text + ".");
  EXPECT_EQ(styles_[0] & (MB_ICONHAND | MB_INFORMATION | MB_WARNING | MB_QUERY), static_cast<ULONG>(MB_WARNING));
}

// --- dialog tracking -------------------------------------------------------

// A dialog on the common frame and nothing else.
MRESULT FieldsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    OpenDialogFrame(dialog, static_cast<ClientState*>(mp2));
    return MRFROMSHORT(FALSE);
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

class DialogTrackingTest : public ClientWindowTest {
 protected:
  void OpenFieldsDialog() {
    MakeMainWindow(5);
    ResetClientState(&dialogState_, 5);
    dialogState_.anchorBlock = hab_;
    dialog_ = WinLoadDlg(HWND_DESKTOP, client_, &FieldsDialogProc, 0, 100, &dialogState_);
    ASSERT_NE(dialog_, 0u);
    WinShowWindow(dialog_, TRUE);
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    if (dialog_) WinDestroyWindow(dialog_);
    ProcessContext().flags &= static_cast<uint16_t>(~kContextAnalysisWindow);
    ClientWindowTest::TearDown();
  }
  HWND Field(ULONG id) { return WinWindowFromID(dialog_, id); }
  void Type(ULONG id, const char* text) {
    WinSetWindowText(Field(id), text);
    gui::PumpUntilIdle();
  }
  void Focus(ULONG id) {
    WinSetFocus(HWND_DESKTOP, Field(id));
    gui::PumpUntilIdle();
  }
  HWND dialog_ = 0;
  ClientState dialogState_;
};

TEST_F(DialogTrackingTest, ADialogRegistersAsTheActiveRecord) {
  OpenFieldsDialog();
  EXPECT_EQ(WinSendMsg(client_, UM_QUERYACTIVEDIALOG, nullptr, nullptr), MPFROMP(&dialogState_));
  WinSendMsg(client_, UM_DIALOGCLOSED, MPFROMP(&dialogState_), MPFROMHWND(dialog_));
  EXPECT_EQ(WinSendMsg(client_, UM_QUERYACTIVEDIALOG, nullptr, nullptr), MPFROMP(&state_));
  EXPECT_EQ(dialogState_.activeDialog, 0u);
}

TEST_F(DialogTrackingTest, LeavingABadDateShowsItsErrorAndTakesTheFocusBack) {
  OpenFieldsDialog();
  Focus(533);
  Type(533, "flurbday at noonish");
  Focus(540);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("not"), std::string::npos) << boxes_[0];
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(533));
}

TEST_F(DialogTrackingTest, LeavingAGoodDateShowsNothingAndSetsTheNote) {
  OpenFieldsDialog();
  Focus(533);
  Type(533, "tomorrow 3pm");
  Focus(534);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(534));
  EXPECT_NE(dialogState_.note.startTime, 0u);
}

TEST_F(DialogTrackingTest, LeavingANumberOutOfRangeNamesTheRange) {
  OpenFieldsDialog();
  Focus(540);
  Type(540, "9999");
  Focus(533);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Value must be between 5 and 1440.");
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(540));
}

TEST_F(DialogTrackingTest, TheCancelButtonsValidateNothing) {
  for (ULONG cancel : {2u, 12u}) {
    SCOPED_TRACE(cancel);
    boxes_.clear();
    if (!dialog_) OpenFieldsDialog();
    Focus(533);
    Type(533, "flurbday");
    Focus(cancel);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Field(cancel));
  }
}

TEST_F(DialogTrackingTest, TypingIntoADateFieldFeedsTheAnalysisWindow) {
  ProcessContext().flags |= kContextAnalysisWindow;  // live analysis on
  OpenFieldsDialog();
  Focus(533);
  Type(533, "next friday");
  DateAnalysis shown = ShownDateAnalysis();
  EXPECT_STREQ(shown.lines[2], "No errors.");
  EXPECT_NE(shown.lines[0][0], '\0');
  Type(533, "flurbday");
  shown = ShownDateAnalysis();
  EXPECT_STREQ(shown.lines[0], "flurbday");
  EXPECT_STRNE(shown.lines[2], "No errors.");
  EXPECT_TRUE(boxes_.empty());  // live analysis shows no box
}

TEST(AnalysisWindow, ACleanRecordSaysNoErrors) {
  DateAnalysis a;
  InitDateAnalysis(&a);
  EXPECT_STREQ(a.lines[0], "");
  EXPECT_STREQ(a.lines[1], "");
  EXPECT_STREQ(a.lines[2], "No errors.");
}

}  // namespace
}  // namespace olm

namespace olm {
namespace {

// The list lines' popups act on their own line; the action bar and its
// Edit menu (opened with the mouse, or by a key of the Edit menu) act on
// the cursored line, also after a popup was dismissed.
TEST_F(ClientWindowTest, OnlyAListPopupMakesItsLineTheTargetOfTheEditCommands) {
  MakeMainWindow(5);
  const struct {
    ULONG menu;
    bool popupTarget;
  } opened[] = {{ID_LISTPOPUP, true},   {FID_MENU, false},      {ID_LISTPOPUP_PHONECALL, true},
                {IDM_EDIT_MENU, false}, {ID_LISTPOPUP_PHONEBOOK, true}, {IDM_VIEW_MENU, true},
                {FID_MENU, false}};
  for (const auto& o : opened) {
    SCOPED_TRACE(o.menu);
    WinSendMsg(client_, WM_INITMENU, MPFROMSHORT(o.menu), MPFROMHWND(WinWindowFromID(frame_, FID_MENU)));
    EXPECT_EQ(ClientData().popupTarget, o.popupTarget);
  }
}

}  // namespace
}  // namespace olm
