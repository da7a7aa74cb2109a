// The print dialogs and the composing of print jobs, driven through the
// window layer offscreen: what each dialog shows for each print kind, what
// it reads back, the period a job covers, and printer objects.
#include "client/dialogs/print_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "client/core/view_filters.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/print_jobs.h"
#include "client/dialogs/print_options.h"
#include "client/dialogs/print_period.h"
#include "client/dialogs/print_view.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/print_queues.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/fixed_zone_times.h"

namespace olm {
namespace {

// The initialiser runs before main, so the platform is chosen before SetUp first starts the window
// layer. The last argument of 0 keeps a platform already set in the environment, for instance to
// watch the dialogs on a real screen.
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

// A local wall-clock time of the fixed zone.
uint32_t Local(int year, int month, int day, int hour = 0, int minute = 0) {
  return testing::LocalTime(year, month, day, hour, minute);
}

// Holds one print job, view_ and options_, and the dialog that edits it. A test calls Compose to
// fill the two records, Open to put a dialog on them, then the helpers that click and type, and
// last reads the records back. Message boxes are collected in boxes_ and modal windows are handed
// to script_, so neither waits for a user.
class PrintDialogsTest : public ::testing::Test {
 protected:
  // The configuration home and the working directory move to the scratch directory before the
  // window layer starts, so files written by relative name land there. The old directory is kept
  // for TearDown.
  void SetUp() override {
    scratch_ = std::make_unique<sys::testing::ScratchDirectory>();
    setenv("XDG_CONFIG_HOME", scratch_->path().c_str(), 1);
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_->path());
    hab_ = WinInitialize(0);
    ASSERT_NE(hab_, 0u);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    LoadStringById(hab_, 1000);
    RegisterTimeRuleClass();
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    // The client context belongs to the process, not to the fixture, so it is rebuilt from the
    // defaults before bits are added. Without that, a test that clears the printing bit or sets
    // the Text Only bit would affect the next one.
    SetContext([](ContextRecord& c) {
      c = MakeDefaultContextRecord();
      c.flags |= 0x0008;  // printing available
      c.workdayStart = 8 * 3600;
      c.workdayEnd = 17 * 3600;
    });
    // The saved options are also shared by the process, and OK in a dialog changes them. Resetting
    // them here gives each test the same starting style and file name.
    InitPrintOptions(&ProcessPrintOptions());
    SetCurrentGroup(0, "");
    // The hook answers OK at once and keeps the text, so a test can check both that a box came and
    // what it said.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return static_cast<ULONG>(MBID_OK);
    });
    // A modal window looks up its script by window id. One without a script gets no action from
    // here, so a test that expects a modal dialog must register a script that also ends it.
    gui::SetModalHook([this](HWND window) {
      const ULONG id = WinQueryWindowUShort(window, QWS_ID);
      auto it = script_.find(id);
      if (it != script_.end()) it->second(window);
    });
  }
  void TearDown() override {
    // The test may already have destroyed the dialog and set dialog_ to 0, or the window may be
    // gone, so both are checked first.
    if (dialog_ && WinIsWindow(hab_, dialog_)) WinDestroyWindow(dialog_);
    // Both hooks capture this fixture, so they must be removed before it is destroyed.
    gui::SetModalHook(nullptr);
    gui::SetMessageBoxHook(nullptr);
    SetStateServices(StateServices{});
    gui::PumpUntilIdle(500);
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    // The process leaves the scratch directory before the object that owns it is released, so that
    // no later test starts in a directory that has gone.
    std::filesystem::current_path(oldCwd_);
    scratch_.reset();
  }
  // Changes a copy of the current context and then installs it whole. The change sees the bits set
  // earlier, so a test can add or clear one bit and keep the rest of what SetUp made.
  template <typename F>
  void SetContext(F change) {
    ContextRecord context = ClientContext();
    change(context);
    SetClientContext(context);
  }

  // A job of `kind` for `date`, and its dialog opened modelessly on it.
  void Compose(int kind, uint32_t date) { ComputePrintPeriod(0, date, kind, &view_, &options_, nullptr); }
  // Points the client state at the fixture's own records, so the dialog works directly on view_
  // and options_; Compose must have filled them first. WinLoadDlg returns without running a modal
  // loop, which lets the test drive the open dialog step by step. The ASSERT leaves only this
  // function, not the calling test.
  void Open(ULONG dialogId, PFNWP procedure = &PrintDialogProc) {
    state_.editNote = &view_;
    state_.printOptions = &options_;
    dialog_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, procedure, 0, dialogId, &state_);
    ASSERT_NE(dialog_, 0u);
    WinShowWindow(dialog_, TRUE);
    gui::PumpUntilIdle();
  }
  // The command is sent, not posted, so the dialog procedure has handled it on return. Pumping
  // then lets any messages it posted take effect before the test looks.
  void Command(ULONG id) {
    WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(id), nullptr);
    gui::PumpUntilIdle();
  }
  // The click goes to the control itself, so the dialog learns of it through the control's
  // notification, as with a user's click.
  void Click(ULONG id) {
    WinSendMsg(WinWindowFromID(dialog_, id), BM_CLICK, nullptr, nullptr);
    gui::PumpUntilIdle();
  }
  void SetText(ULONG id, const std::string& text) {
    WinSetDlgItemText(dialog_, id, text.c_str());
    gui::PumpUntilIdle();
  }
  std::string Text(ULONG id) {
    char text[500] = {};
    WinQueryDlgItemText(dialog_, id, sizeof text, text);
    return text;
  }
  std::string Title() {
    char text[100] = {};
    WinQueryWindowText(dialog_, sizeof text, text);
    return text;
  }
  bool Exists(ULONG id) { return WinWindowFromID(dialog_, id) != 0; }
  bool Visible(ULONG id) { return WinIsWindowVisible(WinWindowFromID(dialog_, id)); }
  bool Enabled(ULONG id) { return WinIsWindowEnabled(WinWindowFromID(dialog_, id)); }
  bool Checked(ULONG id) { return WinQueryButtonCheckstate(dialog_, id) != 0; }
  // A dialog made with WinLoadDlg is hidden by its dismissal, not destroyed.
  bool Closed() { return !WinIsWindow(hab_, dialog_) || !WinIsWindowVisible(dialog_); }
  // Options decodes the job's own record and Saved the process-wide one. Tests compare the two to
  // see which of them a dialog wrote.
  PrintOptions Options() const { return DecodePrintOptions(options_); }
  PrintOptions Saved() const { return DecodePrintOptions(ProcessPrintOptions()); }

  // Writes a picture of the dialog to look at. It goes to the directory named in the environment
  // variable, or to the scratch directory when the variable is unset or empty. The callers ignore
  // the result, so a failed picture does not fail a test.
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
  std::filesystem::path oldCwd_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND dialog_ = 0;
  ClientState state_;
  NoteRecord view_;
  PrintOptionsRecord options_{};
  std::vector<std::string> boxes_;
  std::map<ULONG, std::function<void(HWND)>> script_;
};

// --- the period of a job ------------------------------------------------------

TEST_F(PrintDialogsTest, ADatedJobCoversOneWholeUnitAcrossMonthEndsAndDaylightChanges) {
  // The end is the start of the next unit, not the last second of this one: 31 January ends at 1
  // February 0:00. Weeks start on Sunday, so Wednesday 1 April 2026 gives 29 March to 5 April.
  // Kind 4 does not truncate: it keeps 9:30 and ends at 9:30 the next day.
  struct Case {
    const char* what;
    int kind;
    uint32_t date;
    uint32_t start;
    uint32_t end;
    int granularity;
  } cases[] = {
      {"day at a month end", 1, Local(2026, 1, 31, 15, 20), Local(2026, 1, 31), Local(2026, 2, 1), kUnitDay},
      {"day daylight begins (23 h)", 1, Local(2026, 4, 5, 10), Local(2026, 4, 5), Local(2026, 4, 6), kUnitDay},
      {"day daylight ends (25 h)", 1, Local(2026, 10, 25, 10), Local(2026, 10, 25), Local(2026, 10, 26), kUnitDay},
      {"week over a month end", 2, Local(2026, 4, 1, 9), Local(2026, 3, 29), Local(2026, 4, 5), kUnitWeek},
      {"week daylight begins", 2, Local(2026, 4, 8, 9), Local(2026, 4, 5), Local(2026, 4, 12), kUnitWeek},
      {"month daylight ends", 3, Local(2026, 10, 15, 9), Local(2026, 10, 1), Local(2026, 11, 1), kUnitMonth},
      {"month of February", 3, Local(2028, 2, 29, 9), Local(2028, 2, 1), Local(2028, 3, 1), kUnitMonth},
      {"period: a day from the minute", 4, Local(2026, 4, 4, 9, 30), Local(2026, 4, 4, 9, 30),
       Local(2026, 4, 5, 9, 30), kUnitMinute},
  };
  for (const Case& c : cases) {
    // The records are not cleared between cases, so each composing must replace all that the
    // previous kind left in the fields checked here.
    Compose(c.kind, c.date);
    EXPECT_EQ(view_.startTime, c.start) << c.what;
    EXPECT_EQ(view_.endTime, c.end) << c.what;
    EXPECT_EQ(view_.duration, c.end - c.start) << c.what;
    EXPECT_EQ(view_.granularity, c.granularity) << c.what;
    EXPECT_EQ(Options().kind, c.kind) << c.what;
  }
  // The hours the day changes by show in the durations.
  Compose(1, Local(2026, 4, 5, 10));
  // The table takes its durations from differences of Local values. This figure is written out
  // instead: 23 hours are 82800 seconds, where a fixed day of 86400 would be wrong.
  EXPECT_EQ(view_.duration, 23u * 3600);
  Compose(1, Local(2026, 10, 25, 10));
  EXPECT_EQ(view_.duration, 25u * 3600);
}

TEST_F(PrintDialogsTest, ListsCoverTheWholeRangeAndTheOptionsAreTheJobs) {
  // For these kinds the period does not depend on the date. Kinds 6, 7 and 9 run from 0 to the
  // last valid time, and kind 12 covers only the first 86400 seconds. The list is chosen by the
  // general flags and the status.
  struct Case {
    int kind;
    uint32_t start;
    uint32_t end;
    uint16_t generalFlags;
    int16_t status;
    uint16_t contents;
    const char* subtitle;
  } cases[] = {
      {6, 0, kLastValidTime, 0x1000, 0, 0x0001, "Inbox"},
      {7, 0, kLastValidTime, 0x2000, 1, 0x0002, "To Do List"},
      {9, 0, kLastValidTime, 0x1000, 7, 0x0001, "Overdue List"},
      {12, 0, 86400, 0x8000, 0, 0x0001, "Floating Notes"},
  };
  for (const Case& c : cases) {
    // A real date is passed on purpose: it must not show in the start or the end.
    Compose(c.kind, Local(2026, 5, 5));
    EXPECT_EQ(view_.startTime, c.start) << c.kind;
    EXPECT_EQ(view_.endTime, c.end) << c.kind;
    EXPECT_EQ(view_.generalFlags, c.generalFlags) << c.kind;
    EXPECT_EQ(view_.status, c.status) << c.kind;
    EXPECT_EQ(Options().contents, c.contents) << c.kind;
    EXPECT_EQ(Options().subtitle, c.subtitle) << c.kind;
  }
  // A fresh record: detailed to the printer, page per day, the block
  // interval of the workday, every line format word a job carries.
  Compose(2, Local(2026, 5, 5));
  const PrintOptions o = Options();
  EXPECT_EQ(o.destination, kPrintToPrinter);
  EXPECT_EQ(o.style, 2);
  EXPECT_EQ(o.flags, 0x0003);
  EXPECT_EQ(o.lineWord, 256);
  // Only these two bits are required; the mask leaves the other line flags free.
  EXPECT_EQ(o.lineFlags & 0x0C00, 0x0C00);
  // SetUp's workday of 8:00 to 17:00 arrives as seconds of the day, 28800 and 61200. The view
  // carries the start as well, in spareA.
  EXPECT_EQ(o.blockFrom, 8u * 3600);
  EXPECT_EQ(o.blockUntil, 17u * 3600);
  EXPECT_EQ(view_.spareA, 8u * 3600);
  EXPECT_EQ(o.title, kDefaultPrintTitle);
  EXPECT_EQ(o.subtitle, "Weekly Schedule");
  EXPECT_EQ(view_.generalFlags, 0x0010);
  EXPECT_EQ(view_.specialFlags & 0x0003, 0x0003);
}

TEST_F(PrintDialogsTest, AGroupTitlesTheJobAndFloatingNotesFollowTheirFilter) {
  SetCurrentGroup(42, "Garden");
  StateServices s;
  // The service answers with the 16-bit pattern of -9 widened without its sign, which is 65527.
  // The view's status must still come out as -9, so the value has to be narrowed to a signed
  // 16-bit number on the way.
  s.viewOptions[9] = ViewOptionService{[] { return static_cast<uint32_t>(static_cast<uint16_t>(-9)); }, nullptr};
  SetStateServices(s);
  Compose(12, 0);
  EXPECT_EQ(view_.groupId, 42u);
  EXPECT_EQ(view_.generalFlags, 0x8000);
  EXPECT_EQ(view_.status, -9);
  EXPECT_EQ(Options().title, "Zorvel Group:  Garden");
  // The current group is shared by the process, so it is cleared again here; TearDown removes the
  // service.
  SetCurrentGroup(0, "");
}

TEST_F(PrintDialogsTest, WithoutPrintingEveryJobGoesToAFileAndPrinterIsDisabled) {
  // The bit must go before Compose, because the destination is already chosen when the job is
  // composed, not when the dialog opens. The cast is needed since ~ works on an int.
  SetContext([](ContextRecord& c) { c.flags &= static_cast<uint16_t>(~0x0008); });
  Compose(1, Local(2026, 5, 5));
  EXPECT_EQ(Options().destination, kPrintToFile);
  Open(kPrintDialogId);
  EXPECT_FALSE(Enabled(kPrintPrinterRadio));
  EXPECT_TRUE(Checked(kPrintFileRadio));
  EXPECT_FALSE(Visible(kPrintJobPropertiesCheck));
  EXPECT_FALSE(Enabled(kPrintLayoutButton));
  EXPECT_TRUE(Enabled(kPrintFileNameField));
}

// --- what the dialogs show by kind ---------------------------------------------

TEST_F(PrintDialogsTest, EachKindShapesItsDialog) {
  // One row for each kind. startId names the control that holds the start; it must exist even
  // where it is hidden. radios is the first id of the one radio group that may show, and 0 means
  // that every group present must be hidden.
  struct Case {
    int kind;
    ULONG dialogId;
    const char* title;
    const char* startLabel;  // nullptr: the start is hidden
    ULONG startId;
    bool end;
    bool number;
    bool pagePerDay;
    ULONG radios;  // 0: none shown
    bool block;
    bool include;
  } cases[] = {
      {1, 2500, "Print Daily Schedule", "~Date:", 537, false, true, true, 0, true, true},
      {2, 2500, "Print Weekly Schedule", "~Week:", 536, false, true, true, 0, true, true},
      {3, 2500, "Print Monthly Schedule", "~Month:", 535, false, true, true, 0, true, true},
      {4, 2501, "Print Schedule for Period of Time", "~Start date:", 533, true, false, true, 0, true, true},
      {5, 2500, "Print Phone Book", nullptr, 533, false, false, false, 0, false, false},
      {7, 2501, "Print To Do List", nullptr, 533, false, false, false, 10520, false, false},
      {9, 2500, "Print Overdue List", nullptr, 533, false, false, true, 0, false, true},
      {10, 2500, "Print Note", nullptr, 533, false, false, false, 0, false, false},
      {12, 2505, "Print Floating Notes", nullptr, 533, false, false, false, 11520, false, true},
  };
  for (const Case& c : cases) {
    // Most checks below do not print the kind, so the trace names it when one fails.
    SCOPED_TRACE(c.kind);
    Compose(c.kind, Local(2026, 5, 6, 9));
    Open(c.dialogId);
    EXPECT_EQ(Title(), c.title);
    ASSERT_TRUE(Exists(c.startId));
    EXPECT_EQ(Visible(c.startId), c.startLabel != nullptr);
    if (c.startLabel) EXPECT_EQ(Text(kPrintStartLabel), c.startLabel);
    // The templates do not all contain this field, so a missing control counts the same as a
    // hidden one.
    EXPECT_EQ(Exists(kPrintEndField) && Visible(kPrintEndField), c.end);
    EXPECT_EQ(Exists(kPrintNumberField) && Visible(kPrintNumberField), c.number);
    EXPECT_EQ(Visible(kPrintPagePerDayCheck), c.pagePerDay);
    for (ULONG base : {kPrintToDoRadios, kPrintFloatingRadios}) {
      if (Exists(base)) EXPECT_EQ(Visible(base), base == c.radios);
    }
    EXPECT_EQ(Enabled(kPrintBlockRadio), c.block);
    EXPECT_EQ(Enabled(kPrintIncludeButton), c.include);
    if (c.kind == 2) {
      EXPECT_EQ(Text(kPrintNumberLabel), "Numb~er of weeks:");
      EXPECT_EQ(Text(kPrintNumberField), "1");
      RenderPng("print-2500-week");
    }
    if (c.kind == 4) RenderPng("print-2501-period");
    if (c.kind == 12) RenderPng("print-2505-floating");
    // The handle is cleared with the window, so the next pass starts clean and TearDown does not
    // destroy it again.
    WinDestroyWindow(dialog_);
    dialog_ = 0;
    // The client state outlives the dialog, so the field id can be read afterwards. The dated
    // kinds leave their own field, for instance 536 for a week, and the other kinds leave 533.
    EXPECT_EQ(state_.dateFieldId, c.startLabel && c.kind <= 3 ? c.startId : 533u);
  }
}

TEST_F(PrintDialogsTest, StyleAndDestinationEnableTheirOptions) {
  Compose(1, Local(2026, 5, 6));
  Open(kPrintDialogId);
  EXPECT_TRUE(Checked(kPrintDetailedRadio));
  EXPECT_TRUE(Enabled(kPrintWithMemosCheck));
  EXPECT_FALSE(Enabled(kPrintFromField));
  EXPECT_FALSE(Visible(kPrintTimeRuler));
  EXPECT_FALSE(Enabled(kPrintFileNameField));
  EXPECT_TRUE(Enabled(kPrintLayoutButton));
  // The two clicks build on each other in one dialog: first the style changes from detailed to
  // block, then the destination from printer to file. The states checked above are those of a
  // freshly composed job.
  Click(kPrintBlockRadio);
  EXPECT_FALSE(Enabled(kPrintWithMemosCheck));
  EXPECT_TRUE(Enabled(kPrintFromField));
  EXPECT_TRUE(Enabled(kPrintEveryField));
  EXPECT_TRUE(Visible(kPrintTimeRuler));
  Click(kPrintFileRadio);
  EXPECT_TRUE(Enabled(kPrintFileNameField));
  EXPECT_FALSE(Enabled(kPrintJobPropertiesCheck));
  EXPECT_FALSE(Enabled(kPrintLayoutButton));
  EXPECT_EQ(Text(kPrintFileNameField), "NOTES.LST");
  // A click into the file name selects it whole, so that a typed name replaces it.
  EXPECT_TRUE(WinQueryWindowULong(WinWindowFromID(dialog_, kPrintFileNameField), QWL_STYLE) & ES_SELECTONCLICK);
  RenderPng("print-2500-block-file");
}

// --- what the dialogs read ---------------------------------------------------------

TEST_F(PrintDialogsTest, BlockByIntervalStoresTheTimesOfDayAndTheInterval) {
  Compose(1, Local(2026, 5, 6));
  // The dialog edits view_ in place, so the copy has to be taken before it opens.
  const NoteRecord before = view_;
  Open(kPrintDialogId);
  Click(kPrintBlockRadio);
  SetText(kPrintFromField, "8:00");
  SetText(kPrintUntilField, "17:00");
  SetText(kPrintEveryField, "30");
  Command(DID_OK);
  // If the dialog refused a field, its last message box is printed as the reason.
  ASSERT_TRUE(Closed()) << (boxes_.empty() ? "" : boxes_.back());
  const PrintOptions o = Options();
  EXPECT_EQ(o.style, 1);
  EXPECT_EQ(o.blockFrom, 28800u);
  EXPECT_EQ(o.blockUntil, 61200u);
  EXPECT_EQ(o.blockMinutes, 30u);
  EXPECT_EQ(o.flags & 0x0080, 0x0080);
  // The view's own spare times come back; the choice is the user's now.
  EXPECT_EQ(view_.spareA, before.spareA);
  EXPECT_EQ(view_.spareB, before.spareB);
  // OK writes the choices to the job and to the saved options, so both are checked.
  EXPECT_EQ(Saved().blockMinutes, 30u);
  EXPECT_EQ(Saved().style, 1);
}

TEST_F(PrintDialogsTest, TheToDoFilterGoesIntoTheView) {
  // marked is the expected state of bit 0x8000 in the general flags, which is set only when a
  // filter is chosen. A status of 1 is what composing a To Do List gives by itself.
  struct Case {
    ULONG radio;
    int16_t status;
    uint16_t marked;
  } cases[] = {
      {10521, -9, 0x8000},
      {10522, 9, 0x8000},
      // All notes: no filter, the status the view had.
      {10520, 1, 0},
  };
  for (const Case& c : cases) {
    // Composing again removes the filter of the previous pass; the last case depends on it, since
    // it expects the bit to be clear after two passes that set it.
    Compose(7, 0);
    Open(kPrintPeriodDialogId);
    Click(c.radio);
    Command(DID_OK);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(view_.status, c.status) << c.radio;
    EXPECT_EQ(view_.generalFlags & 0x8000, c.marked) << c.radio;
    EXPECT_EQ(view_.startTime, 0u);
    EXPECT_EQ(view_.endTime, kLastValidTime);
  }
}

TEST_F(PrintDialogsTest, AWeekReadsItsStartTruncatedAndTheNumberOfWeeks) {
  Compose(2, Local(2026, 5, 6, 9));
  Open(kPrintDialogId);
  SetText(kPrintWeekField, "June 10, 2026");
  SetText(kPrintNumberField, "3");
  SetText(kPrintTitleField, "Garden club");
  Command(DID_OK);
  ASSERT_TRUE(Closed()) << (boxes_.empty() ? "" : boxes_.back());
  // 10 June 2026 is a Wednesday, so the week starts on Sunday 7 June. The end is left equal to the
  // start: the length of the job is carried by the number of periods, here 3, not by the end time.
  EXPECT_EQ(view_.startTime, Local(2026, 6, 7));
  EXPECT_EQ(view_.endTime, view_.startTime);
  EXPECT_EQ(view_.granularity, kUnitWeek);
  EXPECT_EQ(Options().periods, 3);
  EXPECT_EQ(Options().title, "Garden club");
  EXPECT_EQ(Saved().periods, 3);
}

TEST_F(PrintDialogsTest, BadFieldsAndFilesKeepTheDialogOpen) {
  Compose(1, Local(2026, 5, 6));
  Open(kPrintDialogId);
  SetText(kPrintNumberField, "16");
  Command(DID_OK);
  EXPECT_FALSE(Closed());
  ASSERT_FALSE(boxes_.empty());
  // The number is put right first, so that the refusals below can only come from the file name.
  SetText(kPrintNumberField, "2");

  Click(kPrintFileRadio);
  SetText(kPrintFileNameField, "");
  // Emptying the list before each OK lets the size of 1 prove that this attempt raised exactly one
  // box.
  boxes_.clear();
  Command(DID_OK);
  EXPECT_FALSE(Closed());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Sorry, name of file must be specified.");

  // A directory of that name makes opening it as an output file fail. The relative name is found
  // because SetUp made the scratch directory the current one.
  std::filesystem::create_directory(scratch_->path() + "/adir");
  SetText(kPrintFileNameField, "adir");
  boxes_.clear();
  Command(DID_OK);
  EXPECT_FALSE(Closed());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Sorry, file cannot be opened.");

  // A good name goes to the printing program as an absolute path; the
  // check leaves no file behind (the printing program makes it).
  SetText(kPrintFileNameField, "week.lst");
  boxes_.clear();
  Command(DID_OK);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(Options().destination, kPrintToFile);
  EXPECT_EQ(Options().fileName, scratch_->path() + "/week.lst");
  EXPECT_EQ(Options().periods, 2);
  EXPECT_FALSE(std::filesystem::exists(scratch_->path() + "/week.lst"));
}

TEST_F(PrintDialogsTest, CancelChangesNothing) {
  Compose(1, Local(2026, 5, 6));
  // Both records are copied before the dialog opens and compared whole afterwards, so a change in
  // any field would show, not just in the two edited here.
  const PrintOptionsRecord saved = ProcessPrintOptions();
  const PrintOptionsRecord job = options_;
  Open(kPrintDialogId);
  Click(kPrintSummaryRadio);
  SetText(kPrintTitleField, "changed");
  Command(DID_CANCEL);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(ProcessPrintOptions(), saved);
  EXPECT_EQ(options_, job);
}

// --- the calendar --------------------------------------------------------------------

TEST_F(PrintDialogsTest, TheCalendarOpensOnTheMonthAndReadsItsPeriods) {
  struct Case {
    // Unlike a dated job, a calendar ends on its last second. October 2026 has 31 days and one
    // extra hour, 2682000 seconds, so its duration is 2681999.
    ULONG radio;
    uint32_t start;
    uint32_t next;  // the end is one second before it
    uint16_t kind;
    uint16_t layout;
    ULONG layoutRadio;
  } cases[] = {
      {kCalendarMonthRadio, Local(2026, 10, 1), Local(2026, 11, 1), 3, 0x0000, kCalendarSundayToSaturday},
      {kCalendarWeekRadio, Local(2026, 10, 11), Local(2026, 10, 18), 2, 0x0100, kCalendarMondayToFriday},
      // Five weeks from the Sunday before a Wednesday: 35 days, ending one
      // second before the sixth Sunday (across the end of daylight time).
      {kCalendarFiveWeeksRadio, Local(2026, 10, 11), Local(2026, 11, 15), 4, 0x0300, kCalendarMondayToSunday},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // As the Print Calendar command composes it.
    Compose(3, Local(2026, 10, 14, 9));
    // The style must be in the job's record before the dialog opens. It has to survive OK in the
    // job, while the saved options stay at style 2.
    PrintOptions o = Options();
    o.style = 6;
    EncodePrintOptions(o, &options_);
    Open(kPrintCalendarDialogId, &PrintCalendarDialogProc);
    EXPECT_TRUE(Checked(kCalendarMonthRadio));
    EXPECT_FALSE(Checked(kCalendarFiveWeeksRadio));
    if (c.kind == 4) RenderPng("print-2504-calendar");
    // The month case keeps the composed date, 14 October, and must truncate it to the 1st. The
    // others type the date before the radio is clicked, so the start is in place when the kind
    // changes.
    if (c.radio != kCalendarMonthRadio) {
      SetText(kPrintStartField, "October 14, 2026");
      Click(c.radio);
    }
    Click(c.layoutRadio);
    Click(kCalendarBlankCheck);
    Command(DID_OK);
    ASSERT_TRUE(Closed()) << (boxes_.empty() ? "" : boxes_.back());
    EXPECT_EQ(view_.startTime, c.start);
    EXPECT_EQ(view_.endTime, c.next - 1);
    EXPECT_EQ(view_.duration, c.next - 1 - c.start);
    EXPECT_EQ(Options().kind, c.kind);
    // The two layout bits are compared together: 0x0000 is Sunday to Saturday, 0x0100 Monday to
    // Friday and 0x0300 Monday to Sunday.
    EXPECT_EQ(Options().flags & 0x0300, c.layout);
    EXPECT_EQ(Options().contents & 0x0200, 0x0200);
    EXPECT_EQ(Options().style, 6);
    // The saved options keep their own style.
    EXPECT_EQ(Saved().style, 2);
  }
}

TEST_F(PrintDialogsTest, ACalendarForATextOnlyPrinterIsRefused) {
  SetContext([](ContextRecord& c) { c.flags2 |= 0x0020; });
  bool shown = false;
  // The script would run if the dialog opened, so the flag staying false shows that the refusal
  // comes before any dialog.
  script_[kPrintCalendarDialogId] = [&](HWND) { shown = true; };
  EXPECT_EQ(PrintCalendar(HWND_DESKTOP, &state_, nullptr), 0);
  EXPECT_FALSE(shown);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Sorry, calendars cannot be printed when printer is set to Text Only.");
}

// --- printer objects ------------------------------------------------------------------

TEST_F(PrintDialogsTest, APrinterObjectIsDescribedFieldByField) {
  // The block is larger than the length given in cb, and calloc fills it with zeros. The result
  // must have the 48 bytes that cb states, not the 64 allocated.
  DRIVDATA* driver = static_cast<DRIVDATA*>(std::calloc(1, 64));
  driver->cb = 48;
  driver->lVersion = 1;
  std::strcpy(driver->szDeviceName, "LaserJet");
  char queue[] = "LPT1Q";
  char driverName[] = "LASERJET";
  char dataType[] = "PM_Q_STD";
  char empty[] = "";
  DEVOPENSTRUC device{queue, driverName, driver, dataType, empty, nullptr, nullptr, nullptr, nullptr};
  char printer[] = "Office printer";
  PRINTDEST dest{};
  dest.cb = sizeof dest;
  dest.lType = 0;
  // The count says how many fields of the device structure are filled in. Five reach past the
  // driver data, which is the third.
  dest.lCount = 5;
  dest.pdopData = &device;
  dest.pszPrinter = printer;
  // Each field ends with \x01, the last one too, and the empty string is written as \x02. The
  // literal is split because a hexadecimal escape takes in all hex digits that follow, so \x01 and
  // 5 written together would be read as one character.
  EXPECT_EQ(PrinterHeaderText(dest),
            std::string("LPT1Q\x01" "5\x01" "LASERJET\x01" "PM_Q_STD\x01" "\x02\x01" "0\x01" "Office printer\x01"));
  std::vector<uint8_t> data = PrinterDriverData(dest);
  ASSERT_EQ(data.size(), 48u);
  // The device name follows two 4-byte fields, cb and lVersion, hence offset 8.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()) + 8), "LaserJet");
  // Fewer fields than the driver data's position: no data; a length no
  // job could carry: none either.
  dest.lCount = 2;
  EXPECT_TRUE(PrinterDriverData(dest).empty());
  // With the count high enough again, only the length can cause the refusals below. The first is
  // far beyond the block, and the second, 2 bytes, is smaller than the cb field itself.
  dest.lCount = 9;
  driver->cb = 1 << 30;
  EXPECT_TRUE(PrinterDriverData(dest).empty());
  driver->cb = 2;
  EXPECT_TRUE(PrinterDriverData(dest).empty());
  std::free(driver);
  // A printer object of this desktop names only its printer.
  PRINTDEST plain{};
  plain.pszPrinter = printer;
  // The printer's name stands in the queue's place as well as in the last field, and the zeros
  // come from the zeroed structure.
  EXPECT_EQ(PrinterHeaderText(plain), std::string("Office printer\x01" "0\x01" "0\x01" "Office printer\x01"));
}

TEST_F(PrintDialogsTest, AQueueThatCannotBeDescribedGivesAClearAnswer) {
  // The old text shows that a failed call empties the result rather than leaving it as it was.
  std::string text = "stale";
  EXPECT_EQ(DescribePrintQueue("", &text, 460), -1);
  EXPECT_TRUE(text.empty());
  // No such queue here (and on machines without a print spooler the same
  // answer comes as "not available"): an error, never a crash.
  text = "stale";
  const int rc = DescribePrintQueue("no-such-queue-olm-test", &text, 460);
  EXPECT_TRUE(rc == 2150 || rc == 2161) << rc;
  EXPECT_TRUE(text.empty());
}

TEST_F(PrintDialogsTest, AQueueIsDescribedByItsCommentOnOneLine) {
  // The library is chosen for the whole process and must be set before the first queue is
  // described; the test changes it again at its end.
  sys::UsePrintQueueLibrary(OLM_FAKE_CUPS_PATH);
  // The length counts the terminating zero, so 6 leaves room for the five letters of Laser. A
  // queue may answer with its own name, as Plain does, and one that is not found leaves the text
  // empty.
  struct Case {
    const char* queue;
    size_t length;
    int rc;
    const char* text;
  } cases[] = {
      {"Office", 460, 0, "Laser second floor  by the stairs"},
      {"Office", 6, 0, "Laser"},
      {"Plain", 460, 0, "Plain"},
      {"Basement", 460, sys::kPrintQueueNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string text = "stale";
    EXPECT_EQ(DescribePrintQueue(c.queue, &text, c.length), c.rc) << c.queue;
    EXPECT_EQ(text, c.text) << c.queue;
  }
  // A view dropped on that printer: the dialog's printer line describes
  // it, and nothing but the printer is offered.
  char printer[] = "Office";
  PRINTDEST dest{};
  dest.cb = sizeof dest;
  dest.pszPrinter = printer;
  std::string line;
  bool fileOffered = true;
  // Runs while PrintView has its dialog open, so the values must be read here. Setting dialog_
  // lets the fixture's helpers work on it. Cancel is posted, not sent, so that it is handled after
  // this hook has returned.
  script_[kPrintDialogId] = [&](HWND dialog) {
    dialog_ = dialog;
    line = Text(kPrintPrinterLine);
    fileOffered = Enabled(kPrintFileRadio);
    WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  state_.printKind = 1;
  state_.printValue = Local(2026, 5, 6);
  EXPECT_EQ(PrintView(HWND_DESKTOP, &state_, 0, &dest), 0);
  // This dialog belongs to PrintView, so the fixture must not keep its handle for TearDown to
  // destroy.
  dialog_ = 0;
  EXPECT_EQ(line, "Laser second floor  by the stairs");
  EXPECT_FALSE(fileOffered);
  // The printer's header is held in the memo item only for the length of the job, and is cleared
  // after Cancel too.
  EXPECT_TRUE(state_.memoItem.empty());
  sys::UsePrintQueueLibrary("");
}

TEST_F(PrintDialogsTest, AJobForAPrinterObjectShowsItsQueueAndKeepsItsHeader) {
  // The dialog shows the queue's description (here its name: it cannot be
  // described) on the printer line; File and Clipboard are not offered.
  Compose(2, Local(2026, 5, 6));
  PrintOptions o = Options();
  o.destination = kPrintToPrinterObject;
  // The job's file name is emptied, so the check after OK can show that this empty name is not
  // copied over the saved one.
  o.fileName.clear();
  EncodePrintOptions(o, &options_);
  SetPrintHeaderText(&state_.memoItem, "Office printer");
  Open(kPrintDialogId);
  EXPECT_TRUE(Visible(kPrintPrinterLine));
  EXPECT_EQ(Text(kPrintPrinterLine), "Office printer");
  EXPECT_TRUE(Checked(kPrintPrinterRadio));
  EXPECT_FALSE(Enabled(kPrintFileRadio));
  EXPECT_FALSE(Enabled(kPrintClipboardRadio));
  EXPECT_FALSE(Enabled(kPrintFileNameField));
  RenderPng("print-2500-printer-object");
  Command(DID_OK);
  ASSERT_TRUE(Closed());
  // The saved options keep their own file name.
  EXPECT_EQ(Saved().fileName, "NOTES.LST");
  // The dialog itself leaves the header in place, because sending the job still needs it; it is
  // PrintView that ends with the memo item empty.
  EXPECT_EQ(PrintHeaderText(state_.memoItem), "Office printer");
}

}  // namespace
}  // namespace olm
