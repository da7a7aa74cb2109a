// Choose Note against the real service and keeper, with the real note
// entry dialog: the dialog lists the current view and follows the pane
// while notes are revised and erased in it; Cancel puts back the view of
// the opening; the note operations it shares with the client window
// (revise, mark done and undone, erase) reach the keeper.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <map>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/popup_menu.h"
#include "client/views/choose_note.h"
#include "client/views/client_views.h"
#include "client/views/note_list.h"
#include "client/views/summary_list.h"
#include "client/views/summary_pane.h"
#include "client/views/tests/views_back_end_fixture.h"
#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/message_queue.h"
#include "platform/system/clock.h"
#include "platform/system/process_id.h"
#include "tests/support/polling.h"

namespace olm::testing {
namespace {

class ChooseNoteTest : public ViewsBackEndTest {
 protected:
  void TearDown() override {
    SetChooseNoteOpen(0);
    ViewsBackEndTest::TearDown();
  }
  void Select(HWND list, PRECORDCORE row) {
    WinSendMsg(list, CM_SETRECORDEMPHASIS, MPFROMP(row), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
    gui::PumpUntilIdle();
  }
  uint32_t IdOf(HWND list, const std::string& text) { return GetListRecordNoteId(RowWith(list, text)); }
};

TEST_F(ChooseNoteTest, RevisingAndErasingInTheDialogReachTheKeeperAndThePaneFollows) {
  const uint32_t tuesday = week_ + 2 * 86400;
  Store(2, tuesday + 9 * 3600, 3600, "Dr Gray", "Dentist");
  Store(3, tuesday + 11 * 3600, 3600, "Board", "Budget review");
  Store(4, week_ + 4 * 86400 + 14 * 3600, 900, "Ann Smith", "Call about the roof");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 3; }));
  const uint32_t dentist = IdOf(paneList_, "Dentist");
  const uint32_t budget = IdOf(paneList_, "Budget");
  ASSERT_NE(dentist, 0u);

  bool ran = false;
  std::vector<std::string> afterRevise, afterErase;
  script_[kChooseNoteDialogId] = [&](HWND d) {
    ran = true;
    const HWND list = WinWindowFromID(d, 605);
    ASSERT_TRUE(PumpUntil([&] { return RowTexts(list).size() == 3; }));
    EXPECT_EQ(Text(d, 0), "Weekly Schedule");
    EXPECT_EQ(Text(d, 604), "3 Notes");
    EXPECT_FALSE(WinIsControlEnabled(d, 222));  // nothing chosen yet
    RenderPng(d, "choose_note");
    // Revise the budget review in the note entry dialog.
    script_[2100] = [](HWND entry) {
      WinSetDlgItemText(entry, 312, "Budget review moved");
      WinPostMsg(entry, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
    };
    Select(list, RowWith(list, "Budget"));
    EXPECT_TRUE(WinIsControlEnabled(d, 222));
    EXPECT_TRUE(WinIsControlEnabled(d, 223));
    Press(d, 222);
    // The keeper's push refills the pane, and the pane the dialog.
    EXPECT_TRUE(PumpUntil([&] { return RowWith(list, "Budget review moved") != nullptr; }));
    afterRevise = RowTexts(list);
    EXPECT_EQ(GetUndoKind(), 5714);  // Undo Revise
    // Erase the dentist: the question first.
    Select(list, RowWith(list, "Dentist"));
    Press(d, 223);
    EXPECT_TRUE(PumpUntil([&] { return RowTexts(list).size() == 2; }));
    afterErase = RowTexts(list);
    EXPECT_EQ(GetUndoKind(), 5715);  // Undo Erase
    EXPECT_EQ(Text(d, 604), "2 Notes");
    Select(list, RowWith(list, "Budget"));
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  OpenChooseNote(client_, &state_);
  ASSERT_TRUE(ran);
  EXPECT_FALSE(IsChooseNoteOpen());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Erase note completely?");
  EXPECT_EQ(afterRevise.size(), 3u);
  EXPECT_EQ(afterErase.size(), 2u);

  NoteRecord note;
  ASSERT_TRUE(Fetch(budget, &note));
  EXPECT_EQ(std::string(FieldText(note.what)), "Budget review moved");
  EXPECT_EQ(note.startTime, tuesday + 11 * 3600);  // the rest of the note unchanged
  EXPECT_FALSE(Fetch(dentist, &note));
  // The pane shows the same, with the chosen note current.
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 2; }));
  EXPECT_NE(RowWith(paneList_, "Budget review moved"), nullptr);
  uint32_t cursor = 0;
  ASSERT_TRUE(PumpUntil([&] {
    QuerySummaryCursorNote(&cursor);
    return cursor == budget;
  }));
}

TEST_F(ChooseNoteTest, CancelPutsBackTheViewOfTheOpeningAndItsNote) {
  Store(2, week_ + 86400 + 10 * 3600, 1800, "", "This week");
  Store(2, week_ + 8 * 86400 + 10 * 3600, 1800, "", "Next week");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 1; }));
  const uint32_t thisWeek = IdOf(paneList_, "This week");
  SendSummaryCursorNote(thisWeek);

  std::string periodBefore, periodAfter;
  script_[kChooseNoteDialogId] = [&](HWND d) {
    const HWND list = WinWindowFromID(d, 605);
    ASSERT_TRUE(PumpUntil([&] { return RowWith(list, "This week") != nullptr; }));
    periodBefore = Text(d, 602);
    // Later: the client steps the view; the dialog follows the pane.
    Press(d, 108);
    Request(kUnitWeek, week_ + 7 * 86400);
    EXPECT_TRUE(PumpUntil([&] { return RowWith(list, "Next week") != nullptr; }));
    periodAfter = Text(d, 602);
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  OpenChooseNote(client_, &state_);
  EXPECT_NE(periodBefore, periodAfter);
  ASSERT_FALSE(ClientMessages().empty());
  EXPECT_EQ(ClientMessages()[0], (std::pair<ULONG, LONG>{WM_COMMAND, 108}));

  ASSERT_TRUE(PumpUntil([&] { return RowWith(paneList_, "This week") != nullptr; }));
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(request.startTime, week_);
  uint32_t cursor = 0;
  QuerySummaryCursorNote(&cursor);
  EXPECT_EQ(cursor, thisWeek);
}

TEST_F(ChooseNoteTest, FindRunsOnTheDialogsListWhileItIsOpen) {
  for (const char* what : {"alpha", "beta", "gamma"}) Store(7, week_ + 86400, 0, "", what);
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 3; }));
  uint32_t chosen = 0;
  script_[kChooseNoteDialogId] = [&](HWND d) {
    const HWND list = WinWindowFromID(d, 605);
    ASSERT_TRUE(PumpUntil([&] { return RowTexts(list).size() == 3; }));
    static char text[] = "GAMMA";
    PostSummaryFind(0, text);  // what the client's Find does
    EXPECT_TRUE(PumpUntil([&] { return !ClientMessages().empty(); }));
    chosen = QueryCursoredListNote(list);
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  OpenChooseNote(client_, &state_);
  ASSERT_FALSE(ClientMessages().empty());
  EXPECT_EQ(ClientMessages()[0], (std::pair<ULONG, LONG>{UM_FINDRESULT, 1}));
  EXPECT_EQ(chosen, IdOf(paneList_, "gamma"));
}

TEST_F(ChooseNoteTest, LookUpNoteMarksDoneAndUndoneAndErases) {
  Store(7, week_ + 86400 + 9 * 3600, 0, "", "Taxes");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 1; }));
  const uint32_t taxes = IdOf(paneList_, "Taxes");
  NoteRecord note;
  ASSERT_TRUE(Fetch(taxes, &note));
  const int16_t open = note.status;
  ASSERT_NE(open, kStatusClosed);

  int found = 0;
  state_.entryMode = 9;
  EXPECT_EQ(LookUpNote(client_, taxes, &found, &state_), 0);
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(PollUntil([&] { return Fetch(taxes, &note) && note.status == kStatusClosed; }));
  state_.entryMode = 9;
  EXPECT_EQ(LookUpNote(client_, taxes, &found, &state_), 0);
  EXPECT_TRUE(PollUntil([&] { return Fetch(taxes, &note) && note.status != kStatusClosed; }));
  EXPECT_TRUE(boxes_.empty());

  EXPECT_EQ(EraseNote(taxes, &state_), 0);
  EXPECT_TRUE(PollUntil([&] { return !Fetch(taxes, &note); }));
  // A note that is gone is told.
  state_.entryMode = 9;
  EXPECT_EQ(LookUpNote(client_, taxes, &found, &state_), 0);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Note no longer exists.");
}

// The service and the keeper are killed while the note entry dialog is
// open: the revision cannot be stored, and the user is told so.
TEST_F(ChooseNoteTest, ARevisionThatCannotBeStoredIsReportedToTheUser) {
  Store(7, week_ + 86400 + 9 * 3600, 0, "", "Taxes");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 1; }));
  const uint32_t taxes = IdOf(paneList_, "Taxes");
  script_[2100] = [&](HWND entry) {
    WinSetDlgItemText(entry, 312, "Taxes filed");
    for (const char* queue : {"\\QUEUES\\OLMSERVE", "\\QUEUES\\OLMKEEP"}) {
      sys::ProcessWatch watch;
      ASSERT_EQ(watch.WatchRealPid(QueueOwnerRealPid(queue)), 0) << queue;
      ASSERT_EQ(::kill(watch.WatchedRealPid(), SIGKILL), 0);
      ASSERT_EQ(watch.WaitForEnd(olm::testing::kWaitMilliseconds), 0) << queue;
    }
    WinPostMsg(entry, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  int found = 0;
  state_.entryMode = 0;
  EXPECT_NE(LookUpNote(client_, taxes, &found, &state_), 0);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Cannot communicate with OLM Service Process!");
}

TEST_F(ChooseNoteTest, LookingUpEveryNoteOfAnEmptyViewDoesNothing) {
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return !IsSummaryUpdatePending(); }));
  int found = 1;
  state_.entryMode = 9;
  EXPECT_EQ(LookUpNote(client_, 0, &found, &state_), 0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
}

TEST_F(ChooseNoteTest, ASeriesChangeAppliesTheFirstNotesDialogToEveryNote) {
  for (const char* what : {"one", "two", "three"}) Store(7, week_ + 2 * 86400, 0, "", what);
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 3; }));
  const std::vector<uint32_t> ids = RowIds(paneList_);
  int dialogs = 0;
  script_[2100] = [&](HWND entry) {
    ++dialogs;
    WinCheckButton(entry, 230, 1);  // Done
    WinPostMsg(entry, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  int found = 0;
  state_.entryMode = 7;
  EXPECT_EQ(LookUpNote(client_, 0, &found, &state_), 0);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(found, 1);
  for (uint32_t id : ids) {
    NoteRecord note;
    EXPECT_TRUE(PollUntil([&] { return Fetch(id, &note) && note.status == kStatusClosed; })) << id;
  }
}

TEST_F(ChooseNoteTest, ANewNoteFromTheViewStartsInItsPeriodAndWaitsForAChooseNoteOpenedMeanwhile) {
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return !IsSummaryUpdatePending(); }));
  std::string start;
  int oks = 0;
  script_[2100] = [&](HWND entry) {
    start = Text(entry, 301);
    WinSetDlgItemText(entry, 312, "Planning");
    // A Choose Note dialog opened meanwhile must be closed first.
    SetChooseNoteOpen(1);
    Press(entry, DID_OK);
    ++oks;
    EXPECT_TRUE(WinIsWindowVisible(entry));
    SetChooseNoteOpen(0);
    WinPostMsg(entry, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  // As the client window's Add does: the view's start and unit, the type
  // given (so it is not asked for).
  EXPECT_EQ(AddNoteFromView(client_, &state_, 1, 0, 0, 0, 2), 0);
  EXPECT_EQ(oks, 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Please close summary dialog before continuing.");
  EXPECT_FALSE(start.empty());
  ASSERT_TRUE(PumpUntil([&] { return RowWith(paneList_, "Planning") != nullptr; }));
  NoteRecord note;
  ASSERT_TRUE(Fetch(IdOf(paneList_, "Planning"), &note));
  EXPECT_EQ(note.type, 2);
  EXPECT_EQ(note.startTime, week_);

  // A note dialog already open refuses a second one.
  script_[2100] = [&](HWND entry) {
    EXPECT_EQ(AddNoteFromView(entry, &state_, 1, 0, 0, 0, 2), 0);
    WinPostMsg(entry, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  boxes_.clear();
  AddNoteFromView(client_, &state_, 1, 0, 0, 0, 2);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Sorry, already adding or revising a note.");
}

TEST_F(ChooseNoteTest, EnterOnARowRevisesItsNoteAndCancelStoresNothing) {
  Store(1, week_ + 3 * 86400 + 8 * 3600, 0, "", "Water the plants");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 1; }));
  const uint32_t id = RowIds(paneList_)[0];
  std::string revised;
  script_[kChooseNoteDialogId] = [&](HWND d) {
    const HWND list = WinWindowFromID(d, 605);
    ASSERT_TRUE(PumpUntil([&] { return RowTexts(list).size() == 1; }));
    script_[2100] = [&](HWND entry) {
      revised = Text(entry, 312);
      WinSetDlgItemText(entry, 312, "Not stored");
      WinPostMsg(entry, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    };
    Select(list, RowWith(list, "plants"));
    WinSetFocus(HWND_DESKTOP, list);
    gui::PumpUntilIdle();
    gui::InjectVirtualKey(VK_ENTER);
    gui::PumpUntilIdle();
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  OpenChooseNote(client_, &state_);
  EXPECT_EQ(revised, "Water the plants");
  EXPECT_EQ(state_.storeCode, 'C');
  NoteRecord note;
  ASSERT_TRUE(Fetch(id, &note));
  EXPECT_EQ(std::string(FieldText(note.what)), "Water the plants");
}

// The keeper stops answering while the dialog opens: the view's request is
// still on its way, so the dialog shows only its title and waits no longer
// than its half second; the list comes with the pane's next refill.
TEST_F(ChooseNoteTest, OpenedWhileARequestIsOnItsWayItFillsAtTheNextRefill) {
  Store(2, week_ + 86400 + 10 * 3600, 1800, "", "Haircut");
  Store(2, week_ + 8 * 86400 + 10 * 3600, 1800, "", "Next week's haircut");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 1; }));
  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  ASSERT_GT(keeper, 0);
  ASSERT_EQ(::kill(keeper, SIGSTOP), 0);
  struct Resume {
    int pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{keeper};
  Request(kUnitWeek, week_ + 7 * 86400);
  ASSERT_TRUE(IsSummaryUpdatePending());

  std::string title, period, count;
  size_t rowsAtOpening = 99;
  std::vector<std::string> rowsAfter;
  script_[kChooseNoteDialogId] = [&](HWND d) {
    const HWND list = WinWindowFromID(d, 605);
    title = Text(d, 0);
    period = Text(d, 602);
    count = Text(d, 604);
    rowsAtOpening = RowTexts(list).size();
    ::kill(keeper, SIGCONT);
    EXPECT_TRUE(PumpUntil([&] { return RowTexts(list).size() == 1; }));
    rowsAfter = RowTexts(list);
    EXPECT_NE(Text(d, 602), "Searching...");
    EXPECT_NE(Text(d, 604), "");
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  OpenChooseNote(client_, &state_);
  EXPECT_EQ(title, "Weekly Schedule");
  EXPECT_EQ(period, "Searching...");
  EXPECT_EQ(count, "");
  EXPECT_EQ(rowsAtOpening, 0u);
  ASSERT_EQ(rowsAfter.size(), 1u);
  EXPECT_NE(rowsAfter[0].find("Next week's haircut"), std::string::npos);
}

// The context menu of a row: the menu of its kind of note, opened at the
// pointer; the row is marked while it is open and the client can ask which
// note it is for.
TEST_F(ChooseNoteTest, ARowsContextMenuIsTheMenuOfItsNoteAtThePointer) {
  Store(2, week_ + 86400 + 10 * 3600, 1800, "", "Dentist");
  Store(4, week_ + 2 * 86400 + 10 * 3600, 900, "Ann", "Call about the roof");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 2; }));
  struct Seen {
    ULONG menu = 0;
    bool visible = false;
    uint32_t queried = 0;
    bool marked = false, markedAfter = true;
    RECTL menuRect{};
  };
  std::map<std::string, Seen> seen;
  POINTL pointer{};
  MakeMainFrameForPopups();
  script_[kChooseNoteDialogId] = [&](HWND d) {
    const HWND list = WinWindowFromID(d, 605);
    ASSERT_TRUE(PumpUntil([&] { return RowTexts(list).size() == 2; }));
    // Away from the screen's corner, so that a menu placed by the dialog's
    // own offset shows off the pointer.
    WinSetWindowPos(d, 0, 160, 120, 0, 0, SWP_MOVE);
    gui::PumpUntilIdle();
    SWP dialog{};
    WinQueryWindowPos(d, &dialog);
    pointer = {dialog.x + dialog.cx / 2, dialog.y + dialog.cy / 2};
    for (const char* text : {"Dentist", "roof"}) {
      Seen& s = seen[text];
      PRECORDCORE row = RowWith(list, text);
      Select(list, row);
      WinSetPointerPos(HWND_DESKTOP, pointer.x, pointer.y);
      WinSendMsg(list, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, FALSE));
      gui::PumpUntilIdle();
      const HWND menu = GetLoadedPopupMenu();
      ASSERT_NE(menu, 0u) << text;
      s.menu = WinQueryWindowUShort(menu, QWS_ID);
      s.visible = WinIsWindowVisible(menu);
      WinQueryWindowRect(menu, &s.menuRect);
      WinMapWindowPoints(menu, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&s.menuRect), 2);
      s.queried = LONGFROMMR(WinSendMsg(d, UM_SUMMARYQUERYPOPUPITEM, nullptr, nullptr));
      s.marked = (row->flRecordAttr & CRA_SOURCE) != 0;
      WinSendMsg(menu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
      WinSendMsg(d, UM_POPUPENDED, nullptr, nullptr);  // what the client passes on when a menu ends
      gui::PumpUntilIdle();
      s.markedAfter = (row->flRecordAttr & CRA_SOURCE) != 0;
      EXPECT_EQ(s.queried, GetListRecordNoteId(row)) << text;
    }
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  OpenChooseNote(client_, &state_);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen["Dentist"].menu, 1070u);
  EXPECT_EQ(seen["roof"].menu, 1071u);  // a phone call
  for (const auto& [text, s] : seen) {
    EXPECT_TRUE(s.visible) << text;
    EXPECT_NE(s.queried, 0u) << text;
    EXPECT_TRUE(s.marked) << text;
    EXPECT_FALSE(s.markedAfter) << text;
    // Opened where the pointer is, not somewhere off the dialog.
    EXPECT_LE(std::abs(s.menuRect.xLeft - pointer.x), 40) << text << " " << s.menuRect.xLeft << " " << pointer.x;
    EXPECT_TRUE(s.menuRect.yBottom - 40 <= pointer.y && pointer.y <= s.menuRect.yTop + 40)
        << text << " " << s.menuRect.yBottom << ".." << s.menuRect.yTop << " " << pointer.y;
  }
}

// Marking a closed note done again reopens it: with its deferral still
// ahead it is deferred again (DeferNote), otherwise it is scheduled
// (ResetNote).
TEST_F(ChooseNoteTest, MarkingAClosedNoteDoneAgainDefersItWhenItsDeferralLiesAhead) {
  const struct {
    const char* what;
    uint32_t deferAfterStart;  // 0: none
  } cases[] = {{"Deferred taxes", 2 * 86400}, {"Plain taxes", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NoteRecord note = ScheduledNote(7, week_ + 86400 + 9 * 3600, 0, "", c.what);
    if (c.deferAfterStart) note.deferTime = note.startTime + c.deferAfterStart;
    const uint32_t id = Store(note);
    NoteRecord stored;
    ASSERT_TRUE(PollUntil([&] { return Fetch(id, &stored); }));
    int found = 0;
    state_.entryMode = 9;
    ASSERT_EQ(LookUpNote(client_, id, &found, &state_), 0);
    EXPECT_EQ(state_.storeCode, 13);  // CloseNote
    ASSERT_TRUE(PollUntil([&] { return Fetch(id, &stored) && stored.status == kStatusClosed; }));
    state_.entryMode = 9;
    ASSERT_EQ(LookUpNote(client_, id, &found, &state_), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(state_.storeCode, c.deferAfterStart ? 14 : 15);  // DeferNote, ResetNote
    EXPECT_TRUE(PollUntil([&] { return Fetch(id, &stored) && stored.status != kStatusClosed; })) << stored.status;
    // Deferred again, or waiting for its start.
    EXPECT_EQ(stored.status, c.deferAfterStart ? kStatusDeferred : kStatusStartPending);
    if (c.deferAfterStart) EXPECT_EQ(stored.deferTime, note.startTime + c.deferAfterStart);
  }
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace olm::testing
