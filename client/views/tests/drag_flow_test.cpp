// Drags through the real windows against the real service and keeper: a
// note line dragged with the mouse onto a day of the floating calendar, out
// of Choose Note, to the shredder and to a printer; a text file dropped from another program;
// a source that asks the client to retry its rendering. The test's window
// stands in for the client window (it answers what the client window
// answers and records what the drag layer posts to it).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/note_undo.h"
#include "client/views/choose_note.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/note_list.h"
#include "client/views/note_palette.h"
#include "client/views/drop_actions.h"
#include "client/views/dropped_printer.h"
#include "client/views/summary_graph.h"
#include "client/views/summary_month.h"
#include "client/views/summary_pane.h"
#include "client/views/summary_request.h"
#include "client/views/tests/views_back_end_fixture.h"
#include "foundation/context_file.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/server_info.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/frames/message_box.h"
#include "platform/gui/services/drag_desktop_objects.h"
#include "platform/gui/services/drag_external.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"

namespace olm {
namespace {

using testing::PollUntil;

// What the drag layer posted to the client window.
struct ClientLog {
  std::vector<std::pair<ULONG, ULONG>> erase;  // note id, ask flag
  std::vector<ULONG> printView;
  std::vector<std::string> printers;  // the printer each print message names
  std::vector<std::pair<ULONG, ULONG>> added;  // start, type << 16 | day flag
  std::vector<ULONG> help;
  std::vector<std::string> droppedFiles;
  std::vector<USHORT> droppedKinds;
  bool makeNotes = true;  // a dropped file becomes a note, as the client window does
  ClientState state;
} g_client;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case UM_ERASENOTE:
      // As the client window does: flag 0 asks the user first.
      g_client.erase.emplace_back(LONGFROMMP(mp1), LONGFROMMP(mp2));
      if (SHORT1FROMMP(mp2) != 0 || AskQuestion(WinQueryAnchorBlock(hwnd), hwnd, 0, -751, nullptr) == kAnswerYes) {
        EraseNote(LONGFROMMP(mp1), &g_client.state);
      }
      return nullptr;
    case UM_HELPFORID:
      g_client.help.push_back(LONGFROMMP(mp1));
      return nullptr;
    case UM_ADDNOTE:
      g_client.added.emplace_back(LONGFROMMP(mp1), LONGFROMMP(mp2));
      return nullptr;
    case UM_PRINTVIEW: {
      // The printer object's destination is gone by now: the message
      // carries a copy that this window owns.
      const std::unique_ptr<DroppedPrinter> printer = TakeDroppedPrinter(mp2);
      g_client.printView.push_back(LONGFROMMP(mp1));
      g_client.printers.push_back(printer && printer->Destination()->pszPrinter ? printer->Destination()->pszPrinter
                                                                                 : "(none)");
      return nullptr;
    }
    case UM_QUERYACTIVEDIALOG:
      return MRFROMP(&g_client.state);
    case UM_REPORTERRESUME:
      if (SHORT1FROMMP(mp2) == 1) {
        char* name = static_cast<char*>(PVOIDFROMMP(mp1));
        g_client.droppedFiles.push_back(name);
        g_client.droppedKinds.push_back(SHORT2FROMMP(mp2));
        if (g_client.makeNotes) {
          AddNoteFromDroppedFile(WinQueryAnchorBlock(hwnd), name, SHORT2FROMMP(mp2) == kDroppedFileRendered);
        }
        delete[] name;
      }
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void Mouse(gui::MouseAction action, POINTL p, int button = 0) {
  gui::MouseEvent e;
  e.action = action;
  e.pos = p;
  e.button = button;
  gui::InjectMouse(e);
}

// A drag with mouse button 2 from `from` to `to` (desktop points).
void DragWithMouse(POINTL from, POINTL to) {
  Mouse(gui::MouseAction::kMove, from);
  Mouse(gui::MouseAction::kPress, from, 2);
  Mouse(gui::MouseAction::kMove, POINTL{from.x + 12, from.y + 12});
  Mouse(gui::MouseAction::kMove, POINTL{to.x - 2, to.y});
  Mouse(gui::MouseAction::kMove, to);
  Mouse(gui::MouseAction::kRelease, to, 2);
}

class DragFlowTest : public testing::SummaryPaneRig {
 protected:
  const char* ClientWindowClass() const override { return "Test.DragClient"; }
  PFNWP ClientWindowProc() const override { return &ClientProc; }
  void SetUpClient() override {
    DefaultContextRecord();
    SetWindowOptions(0);
    g_client.state.anchorBlock = hab_;
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest&) {
      ++questions_;
      return MBID_NO;
    });
    SetServerPresent(true);  // new control numbers come from the service, as in the client
  }
  void SetUp() override {
    g_client = ClientLog{};
    SummaryPaneRig::SetUp();
    infos_ = gui::LiveDragInfoCount();
    transfers_ = gui::LiveDragTransferCount();
  }
  void TearDown() override {
    SetServerPresent(false);
    if (CalendarFrame()) WinDestroyWindow(CalendarFrame());
    for (HWND w : extra_) WinDestroyWindow(w);
    SummaryPaneRig::TearDown();
  }

  // Stores an hour's appointment (the service gives it its number).
  void StoreNote(uint32_t start, const std::string& what) {
    NoteRecord note = ScheduledNote(kNoteAppointment, start, 3600, "", what);
    note.controlNumber = NextNoteControlNumber(true, false);
    note.status = kStatusScheduled;
    Store(note);
  }
  PRECORDCORE FirstRow() {
    return static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(paneList_, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
  }
  // The middle of a row's text (of the pane's list or another), on the
  // desktop.
  POINTL RowPoint(PRECORDCORE row, HWND list = 0) {
    if (!list) list = paneList_;
    RECTL r{};
    QUERYRECORDRECT q{sizeof q, row, FALSE, CMA_TEXT};
    WinSendMsg(list, CM_QUERYRECORDRECT, MPFROMP(&r), MPFROMP(&q));
    POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    if (r.xRight - r.xLeft > 200) p.x = r.xLeft + 100;
    WinMapWindowPoints(list, HWND_DESKTOP, &p, 1);
    return p;
  }
  // The client and the calendar side by side on the screen, where a person
  // can reach both: a press raises the client over anything it overlaps.
  void PlaceCalendarBesideClient() {
    WinSetWindowPos(client_, 0, 0, 0, 480, 520, SWP_SIZE);
    SetSummaryGeometry(client_, 0, 0, 480, 520);
    WinSetWindowPos(CalendarFrame(), HWND_TOP, 490, 100, 300, 260, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  }
  POINTL Centre(HWND w) {
    SWP s{};
    WinQueryWindowPos(w, &s);
    POINTL p{s.cx / 2, s.cy / 2};
    WinMapWindowPoints(w, HWND_DESKTOP, &p, 1);
    return p;
  }
  // The floating calendar made, shown beside the client on the month of
  // `day`; the cell that shows `day` (0 when none does).
  HWND ShowCalendarOn(uint32_t day) {
    if (CreateCalendarWindow(hab_, client_) != 0) return 0;
    SetCalendarState(TruncateToUnit(kUnitMonth, day), 0x42);
    ShowCalendarMonth(day);
    ShowCalendarWindow(true);
    PlaceCalendarBesideClient();
    gui::PumpUntilIdle();
    return CalendarCellOf(day);
  }
  // The calendar cell that shows `day` of its own month.
  HWND CalendarCellOf(uint32_t day) {
    const HWND window = WinWindowFromID(CalendarFrame(), FID_CLIENT);
    const int d = DayOfMonth(day);
    for (ULONG id = 4096; id < 4096 + 49; ++id) {
      const HWND cell = WinWindowFromID(window, id);
      char text[20] = {};
      WinQueryWindowText(cell, sizeof text, text);
      const int row = static_cast<int>((id - 4096) % 7);
      if (std::atoi(text) != d || (d > 20 && row == 5) || (d < 15 && row <= 1)) continue;
      return cell;
    }
    return 0;
  }
  // The day of the month of a time in the fixed zone.
  static int DayOfMonth(uint32_t t) {
    const uint32_t day = TruncateToUnit(kUnitDay, t);
    uint32_t x = TruncateToUnit(kUnitMonth, t);
    int d = 1;
    for (; x < day; ++d) x = StepTimeForward(kUnitDay, x, x);
    return d;
  }
  void ExpectNothingLeft() {
    EXPECT_TRUE(PumpUntil([&] { return gui::LiveDragInfoCount() == infos_; }));
    EXPECT_EQ(gui::LiveDragTransferCount(), transfers_);
    const DragLayerState s = QueryDragLayerState();
    EXPECT_FALSE(s.sourceActive);
    EXPECT_EQ(s.pendingDrops, 0);
    EXPECT_FALSE(gui::DragInProgress());
  }
  std::vector<HWND> extra_;
  int questions_ = 0;
  std::string lastQuestion_;
  size_t infos_ = 0, transfers_ = 0;
};

TEST_F(DragFlowTest, ANoteDraggedOntoACalendarDayMovesThereAndThePaneFollows) {
  const uint32_t monday10 = StepTimeForward(kUnitDay, week_, week_) + 10 * 3600;
  StoreNote(monday10, "Dentist");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return GetListRecordNoteId(FirstRow()) != 0; }));
  const uint32_t id = GetListRecordNoteId(FirstRow());

  const uint32_t wednesday = StepTimeForward(kUnitDay, StepTimeForward(kUnitDay, week_ + 86400, week_), week_);
  const uint32_t expected = StepTimeForward(kUnitDay, StepTimeForward(kUnitDay, monday10, monday10), monday10);
  const HWND cell = ShowCalendarOn(wednesday);
  ASSERT_NE(cell, 0u);

  DragWithMouse(RowPoint(FirstRow()), Centre(cell));
  gui::PumpUntilIdle();

  // In the keeper, at the same time of day two days on; the pane shows the
  // view the keeper pushed again.
  ASSERT_TRUE(PumpUntil([&] { return Fetch(id).startTime == expected; }));
  EXPECT_EQ(Fetch(id).endTime, expected + 3600);
  EXPECT_TRUE(PumpUntil([&] { return GetListRecordStart(FirstRow()) == expected; }));
  EXPECT_EQ(GetListRecordNoteId(FirstRow()), id);
  EXPECT_EQ(GetUndoKind(), kUndoMove);
  EXPECT_EQ(GetUndoNote().startTime, monday10);
  EXPECT_EQ(questions_, 0);  // a future note moved within the future asks nothing
  ExpectNothingLeft();
  EXPECT_FALSE(RenderPng(client_, "drag_pane_after_move").empty());
  EXPECT_FALSE(RenderPng(CalendarFrame(), "drag_calendar_target").empty());

  // F1 over a day during a drag asks for the help of a note dropped on a
  // day, and drops nothing.
  WinSetFocus(HWND_DESKTOP, paneList_);
  const POINTL from = RowPoint(FirstRow()), to = Centre(cell);
  Mouse(gui::MouseAction::kMove, from);
  Mouse(gui::MouseAction::kPress, from, 2);
  Mouse(gui::MouseAction::kMove, POINTL{from.x + 12, from.y + 12});
  Mouse(gui::MouseAction::kMove, to);
  gui::InjectVirtualKey(VK_F1);
  Mouse(gui::MouseAction::kRelease, to, 2);
  gui::PumpUntilIdle();
  EXPECT_EQ(g_client.help, std::vector<ULONG>{7121});
  EXPECT_EQ(Fetch(id).startTime, expected);
  ExpectNothingLeft();
}

TEST_F(DragFlowTest, ANoteDraggedOntoADayOfTheMonthGridMovesThere) {
  const uint32_t month = TruncateToUnit(kUnitMonth, static_cast<uint32_t>(sys::Now()) + 40 * 86400);
  uint32_t day12 = month, day18 = month;
  for (int d = 1; d < 12; ++d) day12 = StepTimeForward(kUnitDay, day12, day12);
  for (int d = 1; d < 18; ++d) day18 = StepTimeForward(kUnitDay, day18, day18);
  StoreNote(day12 + 10 * 3600, "Car service");
  Request(kUnitMonth, month);
  ASSERT_TRUE(PumpUntil([&] { return GetListRecordNoteId(FirstRow()) != 0; }));
  const uint32_t id = GetListRecordNoteId(FirstRow());
  const HWND grid = WinWindowFromID(pane_, ID_SUMMARYMONTH);
  ASSERT_TRUE(PumpUntil([&] { return WinIsWindowVisible(grid); }));
  HWND cell = 0;
  for (ULONG i = 0; i < 49 && !cell; ++i) {
    char text[20] = {};
    WinQueryWindowText(WinWindowFromID(grid, kMonthCellBase + i), sizeof text, text);
    if (std::atoi(text) == 18) cell = WinWindowFromID(grid, kMonthCellBase + i);
  }
  ASSERT_NE(cell, 0u);
  DragWithMouse(RowPoint(FirstRow()), Centre(cell));
  gui::PumpUntilIdle();
  EXPECT_TRUE(PumpUntil([&] { return Fetch(id).startTime == day18 + 10 * 3600; }));
  EXPECT_TRUE(PumpUntil([&] { return GetListRecordStart(FirstRow()) == day18 + 10 * 3600; }));
  ExpectNothingLeft();
  EXPECT_FALSE(RenderPng(client_, "drag_month_after_move").empty());
}

TEST_F(DragFlowTest, ANoteTypeDraggedFromThePaletteOntoALineChangesThatNotesType) {
  StoreNote(StepTimeForward(kUnitDay, week_, week_) + 10 * 3600, "Report");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return GetListRecordNoteId(FirstRow()) != 0; }));
  const uint32_t id = GetListRecordNoteId(FirstRow());
  ASSERT_EQ(CreateNotePalette(hab_, client_), 0);
  ShowNotePalette(true);
  WinSetWindowPos(NotePaletteFrame(), HWND_TOP, 920, 300, 300, 80, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  gui::PumpUntilIdle();
  const HWND cells = WinWindowFromID(WinWindowFromID(NotePaletteFrame(), FID_CLIENT), kNotePaletteValueSetId);
  ASSERT_NE(cells, 0u);
  SWP vs{};
  WinQueryWindowPos(cells, &vs);
  POINTL todo{vs.cx * 11 / 12, vs.cy / 2};  // the sixth cell of the row: to do
  WinMapWindowPoints(cells, HWND_DESKTOP, &todo, 1);

  DragWithMouse(todo, RowPoint(FirstRow()));
  gui::PumpUntilIdle();
  EXPECT_TRUE(PumpUntil([&] { return Fetch(id).type == kNoteToDo; })) << Fetch(id).type;
  EXPECT_EQ(Fetch(id).startTime, StepTimeForward(kUnitDay, week_, week_) + 10 * 3600);
  EXPECT_EQ(GetUndoKind(), kUndoMove);
  ExpectNothingLeft();
  WinDestroyWindow(NotePaletteFrame());
}

TEST_F(DragFlowTest, ANoteDraggedOutOfChooseNoteFollowsTheRulesAndTheDialogAndThePaneFollow) {
  const uint32_t monday = StepTimeForward(kUnitDay, week_, week_);
  const uint32_t tuesday = StepTimeForward(kUnitDay, monday, monday);
  const uint32_t wednesday = StepTimeForward(kUnitDay, tuesday, tuesday);
  StoreNote(monday + 10 * 3600, "Dentist");
  StoreNote(tuesday + 14 * 3600, "Budget");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 2; }));
  const uint32_t dentist = GetListRecordNoteId(RowWith(paneList_, "Dentist"));
  const uint32_t budget = GetListRecordNoteId(RowWith(paneList_, "Budget"));
  ASSERT_NE(dentist, 0u);
  ASSERT_NE(budget, 0u);
  const HWND cell = ShowCalendarOn(wednesday);
  ASSERT_NE(cell, 0u);

  bool ran = false;
  uint32_t ownLineStart = 0, dentistInDialog = 0, budgetInDialog = 0;
  std::string shot;
  // The steps in the dialog; it is closed with OK whatever they find.
  auto steps = [&](HWND d) {
    WinSetWindowPos(d, HWND_TOP, 0, 0, 0, 0, SWP_MOVE);
    const HWND list = WinWindowFromID(d, 605);
    ASSERT_TRUE(PumpUntil([&] { return RowTexts(list).size() == 2; }));
    // Onto its own line: refused, nothing changes.
    const POINTL own = RowPoint(RowWith(list, "Dentist"), list);
    DragWithMouse(own, POINTL{own.x + 20, own.y});
    gui::PumpUntilIdle();
    ownLineStart = Fetch(dentist).startTime;
    ExpectNothingLeft();
    // Onto the other note's line: it takes that note's start.
    DragWithMouse(RowPoint(RowWith(list, "Dentist"), list), RowPoint(RowWith(list, "Budget"), list));
    EXPECT_TRUE(PumpUntil([&] { return Fetch(dentist).startTime == tuesday + 14 * 3600; }));
    ExpectNothingLeft();
    // Out of the dialog onto a day of the calendar: it moves to that day at
    // its time, and the dialog's list follows the keeper's push.
    SWP dialog{};
    WinQueryWindowPos(d, &dialog);
    WinSetWindowPos(CalendarFrame(), HWND_TOP, dialog.x + dialog.cx + 10, 100, 300, 260,
                    SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    gui::PumpUntilIdle();
    POINTL day = Centre(cell);
    ASSERT_EQ(WinWindowFromPoint(HWND_DESKTOP, &day, TRUE), cell);
    DragWithMouse(RowPoint(RowWith(list, "Budget"), list), Centre(cell));
    EXPECT_TRUE(PumpUntil([&] { return Fetch(budget).startTime == wednesday + 14 * 3600; }));
    EXPECT_TRUE(PumpUntil([&] {
      PRECORDCORE b = RowWith(list, "Budget"), t = RowWith(list, "Dentist");
      return b && t && GetListRecordStart(b) == wednesday + 14 * 3600 && GetListRecordStart(t) == tuesday + 14 * 3600;
    }));
    dentistInDialog = GetListRecordStart(RowWith(list, "Dentist"));
    budgetInDialog = GetListRecordStart(RowWith(list, "Budget"));
    ExpectNothingLeft();
    shot = RenderPng(d, "choose_note_after_drags");
  };
  gui::SetModalHook([&](HWND d) {
    if (WinQueryWindowUShort(d, QWS_ID) != kChooseNoteDialogId) return;
    ran = true;
    steps(d);
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  });
  OpenChooseNote(client_, &g_client.state);
  gui::SetModalHook({});
  ASSERT_TRUE(ran);
  EXPECT_EQ(ownLineStart, monday + 10 * 3600);
  EXPECT_EQ(dentistInDialog, tuesday + 14 * 3600);
  EXPECT_EQ(budgetInDialog, wednesday + 14 * 3600);
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(Fetch(budget).endTime, wednesday + 15 * 3600);
  EXPECT_EQ(GetUndoKind(), kUndoMove);
  EXPECT_EQ(questions_, 0);
  // The pane shows the same.
  EXPECT_TRUE(PumpUntil([&] {
    PRECORDCORE b = RowWith(paneList_, "Budget"), t = RowWith(paneList_, "Dentist");
    return b && t && GetListRecordStart(b) == wednesday + 14 * 3600 && GetListRecordStart(t) == tuesday + 14 * 3600;
  }));
  ExpectNothingLeft();
}

TEST_F(DragFlowTest, TheTimeLineDroppedOnADayOpensANewNoteThereAtTheTimeOfDay) {
  const uint32_t wednesday = StepTimeForward(kUnitDay, StepTimeForward(kUnitDay, week_ + 86400, week_), week_);
  const uint32_t now = week_ + 10 * 3600 + 37 * 60 + 12;  // Sunday 10:37:12 of that week
  sys::SetFixedNow(now);
  const HWND line = CreateClientTimeWindow(hab_, client_);
  ASSERT_NE(line, 0u);
  WinSetWindowPos(line, HWND_TOP, 0, 0, 400, 24, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  static char longText[] = "Sunday 10:37", shortText[] = "10:37";
  WinSendMsg(line, UM_TIMETEXT, MPFROMP(longText), MPFROMP(shortText));
  const HWND cell = ShowCalendarOn(wednesday);
  ASSERT_NE(cell, 0u);

  DragWithMouse(Centre(line), Centre(cell));
  const bool added = PumpUntil([&] { return !g_client.added.empty(); });
  sys::SetNowSource(nullptr);
  ASSERT_TRUE(added);
  EXPECT_EQ(g_client.added[0].first, wednesday + 10 * 3600 + 37 * 60);  // to the minute shown
  EXPECT_EQ(g_client.added[0].second >> 16, 0u);
  ExpectNothingLeft();
  WinDestroyWindow(line);
}

TEST_F(DragFlowTest, TheShredderAndThePrinterAskTheSourceWhichLeavesTheNoteToTheClient) {
  const uint32_t monday10 = StepTimeForward(kUnitDay, week_, week_) + 10 * 3600;
  StoreNote(monday10, "Old memo");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return GetListRecordNoteId(FirstRow()) != 0; }));
  const uint32_t id = GetListRecordNoteId(FirstRow());
  ASSERT_TRUE(gui::RegisterDesktopObjectClasses(hab_));
  const HWND shredder =
      WinCreateWindow(HWND_DESKTOP, WC_SHREDDEROBJECT, "Shredder", WS_VISIBLE, 950, 0, 100, 100, 0, HWND_TOP, 3, 0, 0);
  const HWND printer =
      WinCreateWindow(HWND_DESKTOP, WC_PRINTEROBJECT, "Laser 1", WS_VISIBLE, 950, 200, 100, 100, 0, HWND_TOP, 4, 0, 0);
  extra_ = {shredder, printer};

  DragWithMouse(RowPoint(FirstRow()), Centre(shredder));
  gui::PumpUntilIdle();
  // The client is told to erase the note after asking the user (flag 0);
  // the drag itself erased nothing, and No keeps the note.
  ASSERT_TRUE(PumpUntil([&] { return !g_client.erase.empty(); }));
  EXPECT_EQ(g_client.erase[0], (std::pair<ULONG, ULONG>{id, 0}));
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(Fetch(id).controlNumber, id);
  ExpectNothingLeft();

  // A copy dropped on the printer prints the note.
  Mouse(gui::MouseAction::kMove, RowPoint(FirstRow()));
  Mouse(gui::MouseAction::kPress, RowPoint(FirstRow()), 2);
  gui::MouseEvent e;
  e.action = gui::MouseAction::kMove;
  e.pos = Centre(printer);
  e.ctrl = true;
  gui::InjectMouse(e);
  e.action = gui::MouseAction::kRelease;
  e.button = 2;
  gui::InjectMouse(e);
  gui::PumpUntilIdle();
  ASSERT_TRUE(PumpUntil([&] { return !g_client.printView.empty(); }));
  EXPECT_EQ(g_client.printView[0], id);
  EXPECT_EQ(g_client.printers, std::vector<std::string>{"Laser 1"});
  ExpectNothingLeft();

  // Dropped on the shredder again, and the user says Yes: the note is gone.
  gui::SetMessageBoxHook([](const gui::MessageBoxRequest&) { return MBID_YES; });
  DragWithMouse(RowPoint(FirstRow()), Centre(shredder));
  gui::PumpUntilIdle();
  ASSERT_TRUE(PumpUntil([&] { return g_client.erase.size() == 2; }));
  EXPECT_TRUE(PumpUntil([&] { return Fetch(id).controlNumber == 0; }));
  ExpectNothingLeft();
}

TEST_F(DragFlowTest, ATextFileDroppedFromAnotherProgramBecomesANote) {
  const std::string path = ProgramDir() + "/plumber.txt";
  {
    std::ofstream out(path);
    out << "\n  Call the plumber\nThe kitchen tap drips.\nBring the spare washers.\n";
  }
  Request(kUnitDay, TruncateToUnit(kUnitDay, static_cast<uint32_t>(sys::Now())));
  // The list laid out and the topmost window at its middle.
  ASSERT_TRUE(PumpUntil([&] {
    POINTL p = Centre(paneList_);
    return WinWindowFromPoint(HWND_DESKTOP, &p, TRUE) == paneList_;
  }));
  const POINTL over = Centre(paneList_);
  const std::vector<gui::ExternalDragFile> files = {{path, true}};
  const ULONG answer = gui::ExternalDragOver(files, DO_COPYABLE | DO_MOVEABLE, over, DO_DEFAULT);
  EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(answer)), DOR_DROP);
  EXPECT_EQ(SHORT2FROMMP(MPFROMLONG(answer)), DO_COPY);
  EXPECT_EQ(gui::IncomingDrop(over, DO_DEFAULT), paneList_);  // the list tells the pane
  ASSERT_TRUE(PumpUntil([&] { return !g_client.droppedFiles.empty(); }));
  EXPECT_EQ(g_client.droppedFiles, std::vector<std::string>{path});
  EXPECT_EQ(g_client.droppedKinds, std::vector<USHORT>{kDroppedFileOfSource});

  PRECORDCORE row = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    row = FirstRow();
    return GetListRecordNoteId(row) != 0 && std::strstr(GetListRecordText(row), "Call the plumber");
  }));
  const NoteRecord note = Fetch(GetListRecordNoteId(row));
  EXPECT_EQ(FieldText(note.what), "Call the plumber");
  EXPECT_EQ(note.type, kNoteNotation);
  ASSERT_NE(note.memoNumber, 0u);
  std::vector<uint8_t> memo(kItemPlainMaxLength, 0);
  InitItemRecord(memo.data(), memo.size());
  ItemFixedPart fixed = DecodeItemFixedPart(memo.data());
  fixed.itemId = kItemMemoText;
  fixed.controlNumber = note.memoNumber;
  EncodeItemFixedPart(fixed, memo.data());
  int found = 0;
  ASSERT_EQ(RequestItem(kReadItem, &found, memo.data(), memo.size()), 0);
  ASSERT_EQ(found, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(memo.data() + kItemValueOffset),
               "\n  Call the plumber\nThe kitchen tap drips.\nBring the spare washers.");
  EXPECT_EQ(GetUndoKind(), kUndoDropAdd);
  EXPECT_TRUE(std::filesystem::exists(path));  // the other program's file is its own
  ExpectNothingLeft();

  // A file that is no text is refused while it is dragged over the list.
  const std::string binary = ProgramDir() + "/picture.png";
  { std::ofstream(binary) << "\x89PNG"; }
  const ULONG refused = gui::ExternalDragOver({{binary, false}}, DO_COPYABLE, over, DO_DEFAULT);
  EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(refused)), DOR_NEVERDROP);
  gui::IncomingDragLeave();
}

TEST_F(DragFlowTest, ADayCaptionDroppedOnTheGraphOpensANewNoteOnThatDayAtTheGraphsTime) {
  const uint32_t monday = StepTimeForward(kUnitDay, week_, week_);
  const uint32_t wednesday = StepTimeForward(kUnitDay, StepTimeForward(kUnitDay, monday, monday), monday);
  StoreNote(monday + 10 * 3600, "Dentist");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return GetListRecordNoteId(FirstRow()) != 0; }));
  const HWND graph = WinWindowFromID(pane_, ID_SUMMARYGRAPH);
  const HWND mondayCaption = WinWindowFromID(pane_, 1113);
  ASSERT_TRUE(WinIsWindowVisible(graph));
  char text[80] = {};
  WinQueryWindowText(mondayCaption, sizeof text, text);
  ASSERT_NE(std::strstr(text, "Monday"), nullptr) << text;

  // The graph point of Wednesday 14:00.
  SWP g{};
  WinQueryWindowPos(graph, &g);
  POINTL at{-1, -1};
  for (LONG y = 0; y < g.cy && at.x < 0; ++y) {
    for (LONG x = 0; x < g.cx; ++x) {
      if (LONGFROMMR(WinSendMsg(graph, UM_GRAPH_TIMEAT, nullptr, MPFROM2SHORT(x, y))) == wednesday + 14 * 3600) {
        at = POINTL{x, y};
        break;
      }
    }
  }
  ASSERT_GE(at.x, 0);
  WinMapWindowPoints(graph, HWND_DESKTOP, &at, 1);

  // Over the graph a drop marker is drawn at that time; leaving takes it away
  // without a repaint.
  gui::PumpUntilIdle();
  const auto pixels = [&] {
    std::vector<uint32_t> all;
    gui::WithWindowCanvas(client_, [&](gui::Canvas* c) {
      for (int y = 0; c && y < c->Height(); ++y) {
        for (int x = 0; x < c->Width(); ++x) all.push_back(c->PixelAt(x, y));
      }
    });
    return all;
  };
  const std::vector<uint32_t> before = pixels();
  PDRAGINFO info = MakeDragInfo(mondayCaption, kDragDate, monday);
  ASSERT_NE(info, nullptr);
  const MRESULT answer = WinSendMsg(graph, DM_DRAGOVER, MPFROMP(info), MPFROM2SHORT(at.x, at.y));
  EXPECT_EQ(SHORT1FROMMR(answer), DOR_DROP);
  const std::vector<uint32_t> marked = pixels();
  EXPECT_NE(marked, before);
  EXPECT_FALSE(RenderPng(client_, "drag_graph_marker", false).empty());
  WinSendMsg(graph, DM_DRAGLEAVE, MPFROMP(info), nullptr);
  EXPECT_EQ(pixels(), before);
  // A bare time of day is refused there, and no marker is drawn.
  PDRAGINFO time = MakeDragInfo(mondayCaption, kDragTime, 36000);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(graph, DM_DRAGOVER, MPFROMP(time), MPFROM2SHORT(at.x, at.y))), DOR_NEVERDROP);
  EXPECT_EQ(pixels(), before);
  WinSendMsg(graph, DM_DRAGLEAVE, MPFROMP(time), nullptr);
  for (PDRAGINFO i : {info, time}) {
    DrgDeleteDraginfoStrHandles(i);
    DrgFreeDraginfo(i);
  }

  // The caption dragged with the mouse and dropped there.
  DragWithMouse(Centre(mondayCaption), at);
  gui::PumpUntilIdle();
  ASSERT_TRUE(PumpUntil([&] { return !g_client.added.empty(); }));
  EXPECT_EQ(g_client.added[0].first, monday + 14 * 3600);
  EXPECT_EQ(g_client.added[0].second >> 16, 0u);  // no type chosen
  ExpectNothingLeft();
}

std::vector<uint8_t> MemoItem(uint32_t number, const std::string& text) {
  std::vector<uint8_t> item(kItemFixedPartSize + text.size() + 1, 0);
  InitItemRecord(item.data(), item.size());
  ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  fixed.itemId = kItemMemoText;
  fixed.controlNumber = number;
  EncodeItemFixedPart(fixed, item.data());
  std::memcpy(item.data() + kItemValueOffset, text.data(), text.size());
  return item;
}

std::string MemoText(uint32_t number) {
  std::vector<uint8_t> item = MemoItem(number, "");
  item.resize(kItemPlainMaxLength);
  int found = 0;
  if (RequestItem(kReadItem, &found, item.data(), item.size()) != 0 || !found) return "(none)";
  return reinterpret_cast<const char*>(item.data() + kItemValueOffset);
}

TEST_F(DragFlowTest, MovesAcrossNowAskAboutTheDoneMarkAndACopyKeepsItsMemoUnderANewNumber) {
  const uint32_t memo = NextItemControlNumber(true, false);
  const std::vector<uint8_t> item = MemoItem(memo, "Bring the X-rays");
  ASSERT_EQ(SendItemSized(kUpdateItem, item.data(), item.size()), 0);
  const uint32_t monday10 = StepTimeForward(kUnitDay, week_, week_) + 10 * 3600;
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = NextNoteControlNumber(true, false);
  note.type = kNoteAppointment;
  note.status = kStatusScheduled;
  note.startTime = monday10;
  note.endTime = monday10 + 3600;
  note.duration = 3600;
  note.granularity = kUnitMinute;
  note.postType = kPostNever;
  note.memoNumber = memo;
  SetFieldText(note.what, "Dentist");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return GetListRecordNoteId(FirstRow()) != 0; }));
  const uint32_t id = GetListRecordNoteId(FirstRow());

  // Copied (Ctrl) onto Tuesday: a second note with a memo of its own.
  const uint32_t tuesday = StepTimeForward(kUnitDay, week_ + 86400, week_);
  ASSERT_EQ(DropNoteOnTarget(hab_, kDragNote, kDragDate | kDragCopy, id, tuesday), 0);
  EXPECT_EQ(GetUndoKind(), kUndoDropAdd);
  uint32_t copy = 0;
  ASSERT_TRUE(PumpUntil([&] {
    for (PRECORDCORE r = FirstRow(); r; r = static_cast<PRECORDCORE>(PVOIDFROMMR(
                                            WinSendMsg(paneList_, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))))) {
      if (GetListRecordNoteId(r) && GetListRecordNoteId(r) != id) copy = GetListRecordNoteId(r);
    }
    return copy != 0;
  })) << [&] {
    std::string rows;
    for (PRECORDCORE r = FirstRow(); r; r = static_cast<PRECORDCORE>(PVOIDFROMMR(
                                            WinSendMsg(paneList_, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))))) {
      rows += std::to_string(GetListRecordNoteId(r)) + " " + GetListRecordText(r) + "\n";
    }
    return rows;
  }();
  const NoteRecord copied = Fetch(copy);
  EXPECT_EQ(copied.startTime, StepTimeForward(kUnitDay, monday10, monday10));
  EXPECT_NE(copied.memoNumber, 0u);
  EXPECT_NE(copied.memoNumber, memo);
  EXPECT_EQ(MemoText(copied.memoNumber), "Bring the X-rays");
  EXPECT_EQ(Fetch(id).startTime, monday10);  // the original stays
  EXPECT_EQ(MemoText(memo), "Bring the X-rays");

  // Moved into the past, a note that is not done: the question comes even
  // with confirmations off; Yes marks it done.
  gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
    ++questions_;
    lastQuestion_ = r.text;
    return MBID_YES;
  });
  const uint32_t past = TruncateToUnit(kUnitDay, static_cast<uint32_t>(sys::Now())) - 7 * 86400;
  ASSERT_EQ(DropNoteOnTarget(hab_, kDragNote, kDragDate, id, past), 0);
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(lastQuestion_, "Note starts in past but is not Done -- should it be marked as Done?");
  ASSERT_TRUE(PumpUntil([&] { return Fetch(id).status == kStatusClosed; }));
  EXPECT_EQ(Fetch(id).startTime, past + 10 * 3600);
  EXPECT_EQ(GetUndoKind(), kUndoMove);
  // Back into the future, done: asked whether the mark goes.
  ASSERT_EQ(DropNoteOnTarget(hab_, kDragNote, kDragDate, id, tuesday), 0);
  EXPECT_EQ(questions_, 2);
  EXPECT_EQ(lastQuestion_, "Note is Done but starts in future -- should Done mark be removed?");
  EXPECT_TRUE(PumpUntil([&] { return Fetch(id).status != kStatusClosed; })) << Fetch(id).status;

  // A note that no longer exists: nothing happens.
  EXPECT_EQ(DropNoteOnTarget(hab_, kDragNote, kDragDate, 999999, tuesday), -1);
}

// A folder of another program: it takes every drop as a copy and asks the
// source to render the item as a file in the chosen format.
struct Folder {
  std::string rmf = "<DRM_OS2FILE,DRF_TEXT>";
  std::string file;
  bool accepted = false;
  std::vector<USHORT> completed;  // DM_RENDERCOMPLETE flags
  PDRAGINFO info = nullptr;
} g_folder;

MRESULT FolderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case DM_DRAGOVER:
      return MRFROM2SHORT(DOR_DROP, DO_COPY);
    case DM_DROP: {
      g_folder.info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
      PDRAGITEM item = DrgQueryDragitemPtr(g_folder.info, 0);
      PDRAGTRANSFER x = DrgAllocDragtransfer(1);
      x->hwndClient = hwnd;
      x->pditem = item;
      x->hstrSelectedRMF = DrgAddStrHandle(g_folder.rmf.c_str());
      x->hstrRenderToName = DrgAddStrHandle(g_folder.file.c_str());
      x->usOperation = DO_COPY;
      g_folder.accepted = DrgSendTransferMsg(item->hwndItem, DM_RENDER, MPFROMP(x), nullptr) != nullptr;
      DrgFreeDragtransfer(x);
      return nullptr;
    }
    case DM_RENDERCOMPLETE: {
      auto* x = static_cast<PDRAGTRANSFER>(PVOIDFROMMP(mp1));
      g_folder.completed.push_back(SHORT1FROMMP(mp2));
      DrgDeleteStrHandle(x->hstrSelectedRMF);
      DrgDeleteStrHandle(x->hstrRenderToName);
      DrgFreeDragtransfer(x);
      PDRAGITEM item = DrgQueryDragitemPtr(g_folder.info, 0);
      const HWND source = item->hwndItem;
      const ULONG id = item->ulItemID;
      DrgDeleteDraginfoStrHandles(g_folder.info);
      WinSendMsg(source, DM_ENDCONVERSATION, MPFROMLONG(id), MPFROMSHORT(DMFL_TARGETSUCCESSFUL));
      DrgFreeDraginfo(g_folder.info);
      return nullptr;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DragFlowTest, ANoteLineAndTheViewRenderThemselvesIntoAnotherProgramsFolder) {
  StoreNote(StepTimeForward(kUnitDay, week_, week_) + 10 * 3600, "Dentist");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return GetListRecordNoteId(FirstRow()) != 0; }));
  const std::string line = GetListRecordText(FirstRow());
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.Folder", &FolderProc, 0, 0));
  const HWND folder = WinCreateWindow(HWND_DESKTOP, "Test.Folder", "", WS_VISIBLE, 950, 0, 100, 100, 0, HWND_TOP, 5, 0, 0);
  extra_ = {folder};
  const POINTL into = Centre(folder);

  // The line as text.
  g_folder = Folder{};
  g_folder.file = ProgramDir() + "/line.txt";
  DragWithMouse(RowPoint(FirstRow()), into);
  ASSERT_TRUE(PumpUntil([&] { return !g_folder.completed.empty(); }));
  EXPECT_TRUE(g_folder.accepted);
  EXPECT_EQ(g_folder.completed[0], DMFL_RENDEROK);
  EXPECT_EQ(FileText(g_folder.file), line + "\n");
  ExpectNothingLeft();

  // The view (the title caption) as text: the whole list.
  const HWND title = WinWindowFromID(pane_, 1110);
  g_folder = Folder{};
  g_folder.file = ProgramDir() + "/view.txt";
  DragWithMouse(Centre(title), into);
  ASSERT_TRUE(PumpUntil([&] { return !g_folder.completed.empty(); }));
  EXPECT_EQ(g_folder.completed[0], DMFL_RENDEROK);
  EXPECT_NE(FileText(g_folder.file).find("Dentist"), std::string::npos) << FileText(g_folder.file);
  ExpectNothingLeft();

  // The view in the program's own format: the 480-byte view record with
  // the summary's kind in its reminder style field.
  g_folder = Folder{};
  g_folder.rmf = "<DRM_OS2FILE,DRF_ZORVELVIEW>";
  g_folder.file = ProgramDir() + "/view.olm";
  DragWithMouse(Centre(title), into);
  ASSERT_TRUE(PumpUntil([&] { return !g_folder.completed.empty(); }));
  EXPECT_EQ(g_folder.completed[0], DMFL_RENDEROK);
  const std::string record = FileText(g_folder.file);
  ASSERT_EQ(record.size(), kNoteRecordSize);
  const NoteRecord view = DecodeNoteRecord(reinterpret_cast<const uint8_t*>(record.data()));
  EXPECT_EQ(view.postType, kSummarySchedule);
  EXPECT_EQ(view.startTime, week_);
  EXPECT_EQ(view.granularity, kUnitWeek);
  ExpectNothingLeft();

  // A folder that names no file: the item goes to "ZORVEL.TXT" in the
  // directory the drag named as its container (the current one).
  std::string cwd;
  ASSERT_EQ(sys::GetCurrentDirectory(&cwd), 0);
  ASSERT_EQ(sys::ChangeDirectory(ProgramDir()), 0);
  g_folder = Folder{};
  DragWithMouse(RowPoint(FirstRow()), into);
  const bool completed = PumpUntil([&] { return !g_folder.completed.empty(); });
  sys::ChangeDirectory(cwd);
  ASSERT_TRUE(completed);
  EXPECT_EQ(g_folder.completed[0], DMFL_RENDEROK);
  EXPECT_EQ(FileText(ProgramDir() + "/ZORVEL.TXT"), line + "\n");
  ExpectNothingLeft();
}

// A source in this process that renders a dropped item only on its second
// request, as a program that is not ready the first time.
struct SlowSource {
  int renders = 0;
  int refuseAll = false;
  std::vector<std::pair<ULONG, USHORT>> ended;  // item id, flag
  PDRAGINFO second = nullptr;  // dropped while the first waits
} g_slow;

MRESULT SlowSourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case DM_RENDER: {
      auto* x = static_cast<PDRAGTRANSFER>(PVOIDFROMMP(mp1));
      ++g_slow.renders;
      if (g_slow.refuseAll || g_slow.renders == 1) {
        x->fsReply = g_slow.refuseAll ? 0 : DMFL_RENDERRETRY;
        if (g_slow.second) WinPostMsg(hwnd, WM_USER, nullptr, nullptr);
        DrgFreeDragtransfer(x);
        return MRFROMLONG(FALSE);
      }
      char name[300] = {};
      DrgQueryStrName(x->hstrRenderToName, sizeof name, name);
      std::ofstream(name) << "Rendered late\n";
      DrgPostTransferMsg(x->hwndClient, DM_RENDERCOMPLETE, x, DMFL_RENDEROK, 0, FALSE);
      DrgFreeDragtransfer(x);
      return MRFROMLONG(TRUE);
    }
    case WM_USER:
      // A second drop arrives while the client waits for the first.
      Drop(WinQueryAnchorBlock(hwnd), SummaryPaneWindow(), kDragNote, g_slow.second, 0);
      g_slow.second = nullptr;
      return nullptr;
    case DM_ENDCONVERSATION:
      g_slow.ended.emplace_back(LONGFROMMP(mp1), SHORT1FROMMP(mp2));
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

PDRAGINFO ForeignDrag(HWND source, ULONG itemId) {
  PDRAGINFO info = DrgAllocDraginfo(1);
  DRAGITEM item{};
  item.hwndItem = source;
  item.ulItemID = itemId;
  item.hstrType = DrgAddStrHandle("Plain Text");
  item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT>");
  item.hstrContainerName = DrgAddStrHandle("/nowhere/");
  item.hstrTargetName = DrgAddStrHandle("LATE.TXT");
  item.fsSupportedOps = DO_COPYABLE;
  DrgSetDragitem(info, &item, sizeof item, 0);
  info->hwndSource = source;
  info->usOperation = DO_COPY;
  return info;
}

// A fresh slow source window, with the client's wait between render
// attempts shortened.
HWND MakeSlowSource() {
  g_slow = SlowSource{};
  SetRenderRetryWaitForTesting(50);
  const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
  if (!WinRegisterClass(hab, "Test.SlowSource", &SlowSourceProc, 0, 0)) return 0;
  return WinCreateWindow(HWND_DESKTOP, "Test.SlowSource", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 9, 0, 0);
}

TEST_F(DragFlowTest, ASourceThatAsksToRetryRendersAndASecondDropMeanwhileIsRefused) {
  g_client.makeNotes = false;
  const HWND source = MakeSlowSource();
  ASSERT_NE(source, 0u);
  extra_ = {source};
  std::string cwd;
  ASSERT_EQ(sys::GetCurrentDirectory(&cwd), 0);
  ASSERT_EQ(sys::ChangeDirectory(ProgramDir()), 0);

  PDRAGINFO first = ForeignDrag(source, 1);
  g_slow.second = ForeignDrag(source, 2);
  Drop(hab_, pane_, kDragNote, first, 0);
  EXPECT_TRUE(PumpUntil([&] { return g_slow.ended.size() == 2 && !g_client.droppedFiles.empty(); }));
  sys::ChangeDirectory(cwd);
  EXPECT_EQ(g_slow.renders, 2);
  // The second drop is ended at once, unsuccessfully; the first once its
  // file is there, successfully; its file's name reached the client.
  ASSERT_EQ(g_slow.ended.size(), 2u);
  EXPECT_EQ(g_slow.ended[0], (std::pair<ULONG, USHORT>{2, DMFL_TARGETFAIL}));
  EXPECT_EQ(g_slow.ended[1], (std::pair<ULONG, USHORT>{1, DMFL_TARGETSUCCESSFUL}));
  ASSERT_EQ(g_client.droppedFiles.size(), 1u);
  EXPECT_EQ(g_client.droppedKinds, std::vector<USHORT>{kDroppedFileRendered});
  std::ifstream in(g_client.droppedFiles[0]);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "Rendered late");
  ExpectNothingLeft();

  // A source that will not render: the drop ends unsuccessfully and no
  // file name goes to the client.
  g_slow = SlowSource{};
  g_slow.refuseAll = true;
  Drop(hab_, pane_, kDragNote, ForeignDrag(source, 3), 0);
  EXPECT_TRUE(PumpUntil([&] { return g_slow.ended.size() == 1; }));
  EXPECT_EQ(g_slow.renders, 1);
  EXPECT_EQ(g_slow.ended[0], (std::pair<ULONG, USHORT>{3, DMFL_TARGETFAIL}));
  EXPECT_EQ(g_client.droppedFiles.size(), 1u);
  ExpectNothingLeft();
  SetRenderRetryWaitForTesting(1000);
}

// A source that renders the dropped item as a file: the copy is made in
// the runtime directory (nothing is written where the client happens to
// run), becomes a note, and is removed once read.
TEST_F(DragFlowTest, ARenderedCopyBecomesANoteAndIsRemoved) {
  const HWND source = MakeSlowSource();
  ASSERT_NE(source, 0u);
  extra_ = {source};
  std::string cwd;
  ASSERT_EQ(sys::GetCurrentDirectory(&cwd), 0);
  Request(kUnitDay, TruncateToUnit(kUnitDay, static_cast<uint32_t>(sys::Now())));
  Drop(hab_, pane_, kDragNote, ForeignDrag(source, 1), 0);
  const bool ended = PumpUntil([&] { return g_slow.ended.size() == 1 && !g_client.droppedFiles.empty(); });
  SetRenderRetryWaitForTesting(1000);
  ASSERT_TRUE(ended);
  EXPECT_EQ(g_client.droppedKinds, std::vector<USHORT>{kDroppedFileRendered});
  ASSERT_TRUE(PumpUntil([&] {
    const PRECORDCORE row = FirstRow();
    return row && GetListRecordNoteId(row) != 0 && std::strstr(GetListRecordText(row), "Rendered late");
  }));
  EXPECT_FALSE(std::filesystem::exists(g_client.droppedFiles[0])) << g_client.droppedFiles[0];
  EXPECT_FALSE(std::filesystem::exists(cwd + "/LATE.TXT"));
  ExpectNothingLeft();
}

}  // namespace
}  // namespace olm
