// The lookup dialogs and the month chooser against the real service and
// keeper: notes looked up by text and by date range, phone book entries by
// name, each becoming the current summary as a lookup that Choose Note then
// shows; the period the dialog proposes and remembers; a month typed in
// words moves the calendar.
#include <gtest/gtest.h>

#include "client/core/date_time_text.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/phone_book.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/popup_menu.h"
#include "client/views/choose_note.h"
#include "client/views/client_views.h"
#include "client/views/lookup_dialogs.h"
#include "client/views/summary_list.h"
#include "client/views/summary_types.h"
#include "client/views/tests/views_back_end_fixture.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/message_queue.h"
#include "platform/system/clock.h"

namespace olm::testing {
namespace {

std::string Shown(int unit, uint32_t t) {
  char out[kTimeTextSize] = {};
  FormatTimeText(unit, t, ClientContext().dateFormat, out);
  return out;
}

class LookupDialogsTest : public ViewsBackEndTest {
 protected:
  void TearDown() override {
    SetChooseNoteOpen(0);
    SetPhoneBookSort(0);
    ViewsBackEndTest::TearDown();
  }
  // Runs a lookup with `fill` on its dialog, and records the rows Choose
  // Note shows for it, leaving it with `leave` (OK or Cancel).
  void Lookup(ULONG dialogId, int type, std::function<void(HWND)> fill, USHORT leave = DID_OK) {
    chooserRows_.clear();
    script_[dialogId] = [fill](HWND d) {
      fill(d);
      WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
    };
    script_[kChooseNoteDialogId] = [this, leave](HWND d) {
      const HWND list = WinWindowFromID(d, 605);
      // Wait for the lookup's list (the dialog opens at once).
      PumpUntil([&] { return GetSummaryKind() == kSummaryLookup && !IsSummaryUpdatePending() && Text(d, 604) != ""; });
      gui::PumpUntilIdle();
      chooserRows_ = RowTexts(list);
      chooserTitle_ = Text(d, 0);
      RenderPng(d, "choose_note_lookup");
      WinPostMsg(d, WM_COMMAND, MPFROMSHORT(leave), nullptr);
    };
    state_.dialogNoteType = static_cast<uint8_t>(type);
    state_.addStart = dialogId == kLookupPhoneBookDialogId ? -10000 : 0;
    RunLookupDialog(client_, &state_, dialogId);
  }
  static bool Has(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows) {
      if (r.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> chooserRows_;
  std::string chooserTitle_;
};

TEST_F(LookupDialogsTest, AppointmentsAreLookedUpByTextAndByDateRange) {
  const uint32_t tuesday = week_ + 2 * 86400, wednesday = week_ + 3 * 86400;
  Store(2, tuesday + 9 * 3600, 3600, "Dr Gray", "Dentist");
  Store(2, wednesday + 9 * 3600, 3600, "Dr Gray", "Dentist again");
  Store(3, wednesday + 15 * 3600, 3600, "Board", "Dentist fees");  // a meeting
  Store(2, wednesday + 12 * 3600, 3600, "Ann", "Lunch");
  Request(kUnitDay, wednesday);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 3; }));

  // By text: the proposed period is Wednesday and the six days after it.
  std::string title, proposedStart, proposedEnd, whoHint;
  Lookup(kLookupNoteDialogId, 2, [&](HWND d) {
    title = Text(d, 0);
    whoHint = GetControlHintText(583, static_cast<int>(state_.assistFieldId));
    proposedStart = Text(d, 581);
    proposedEnd = Text(d, 582);
    WinSetDlgItemText(d, 581, Shown(kUnitDay, week_).c_str());
    WinSetDlgItemText(d, 582, Shown(kUnitDay, week_ + 6 * 86400).c_str());
    WinSetDlgItemText(d, 585, "dentist");
    RenderPng(d, "lookup_note");
  });
  EXPECT_EQ(title, "Lookup Appointment");
  EXPECT_EQ(whoHint, "  Value to match who the appointment is with.");
  EXPECT_EQ(proposedStart, Shown(kUnitDay, wednesday));
  EXPECT_EQ(proposedEnd, Shown(kUnitDay, wednesday + 6 * 86400));
  EXPECT_EQ(chooserRows_.size(), 2u);
  EXPECT_TRUE(Has(chooserRows_, "Dentist again"));
  EXPECT_FALSE(Has(chooserRows_, "fees"));  // a meeting
  EXPECT_FALSE(Has(chooserRows_, "Lunch"));
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  EXPECT_EQ(kind, kSummaryLookup);
  EXPECT_EQ(request.type, 2);
  EXPECT_EQ(request.spareA, 0u);  // floating notes left out
  EXPECT_EQ(request.spareB, 0u);

  // Opened again, the appointment lookup starts with the last one's values;
  // by date range alone: Tuesday only.
  std::string rememberedWhat;
  Lookup(kLookupNoteDialogId, 2, [&](HWND d) {
    rememberedWhat = Text(d, 585);
    WinSetDlgItemText(d, 581, Shown(kUnitDay, tuesday).c_str());
    WinSetDlgItemText(d, 582, "");
    WinSetDlgItemText(d, 585, "");
  });
  EXPECT_EQ(rememberedWhat, "dentist");
  ASSERT_EQ(chooserRows_.size(), 1u);
  EXPECT_TRUE(Has(chooserRows_, "Dentist"));

  // The meeting lookup keeps only the period; Cancel in Choose Note goes
  // back to the view shown before the lookup dialog opened.
  std::string meetingWhat, meetingStart;
  Lookup(
      kLookupNoteDialogId, 3,
      [&](HWND d) {
        meetingWhat = Text(d, 585);
        meetingStart = Text(d, 581);
      },
      DID_CANCEL);
  EXPECT_EQ(meetingWhat, "");
  EXPECT_EQ(meetingStart, Shown(kUnitDay, tuesday));
  GetSummaryRequest(&request, &kind);
  EXPECT_EQ(kind, kSummaryLookup);  // the lookup shown before this one
  EXPECT_EQ(request.type, 2);
}

TEST_F(LookupDialogsTest, PhoneBookEntriesAreLookedUpByName) {
  StorePhoneBookEntry("Smith, Ann", "555-1234");
  StorePhoneBookEntry("Smithers, Bob", "555-9876");
  StorePhoneBookEntry("Jones, Carl", "555-0000");
  Store(4, week_ + 86400 + 9 * 3600, 900, "Smith, Ann", "Call back");  // a phone call, not an entry
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 1; }));
  // The phone book's saved sort (no phone book is shown): names descending.
  SetPhoneBookSort(0x4001);
  std::string title, nameLabel, nameHint;
  bool hasDates = true;
  state_.assistFieldId = 2;  // left by an appointment's dialog
  Lookup(kLookupPhoneBookDialogId, 4, [&](HWND d) {
    title = Text(d, 0);
    nameLabel = Text(d, 381);
    nameHint = GetControlHintText(583, static_cast<int>(state_.assistFieldId));
    hasDates = WinWindowFromID(d, 581) != 0;
    WinSetDlgItemText(d, 583, "smith");
    RenderPng(d, "lookup_phone_book");
  });
  EXPECT_EQ(title, "Lookup Phone Book");
  EXPECT_EQ(nameLabel, "~Name:");
  // The hint line speaks of phone book entries, not of notes; the hint
  // type the dialog found is back afterwards.
  EXPECT_EQ(nameHint, "  Value to match the name of phone book entries.");
  EXPECT_EQ(state_.assistFieldId, 2u);
  EXPECT_FALSE(hasDates);
  ASSERT_EQ(chooserRows_.size(), 2u);
  EXPECT_NE(chooserRows_[0].find("Smithers"), std::string::npos);  // descending
  EXPECT_FALSE(Has(chooserRows_, "Jones"));
  EXPECT_FALSE(Has(chooserRows_, "Call back"));
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  EXPECT_EQ(kind, kSummaryLookup);
  EXPECT_EQ(request.startTime, kPhoneBookStartTime);
  EXPECT_EQ(request.type, 4);
  EXPECT_EQ(request.specialFlags, 0x4001);  // the phone book's sort

  // A note lookup opened over the phone book lookup proposes a real
  // period (the phone book's is none), from today.
  std::string start;
  script_[kLookupNoteDialogId] = [&](HWND d) {
    start = Text(d, 581);
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  state_.dialogNoteType = 4;
  state_.addStart = 0;
  RunLookupDialog(client_, &state_, kLookupNoteDialogId);
  EXPECT_EQ(start, Shown(kUnitDay, static_cast<uint32_t>(sys::Now())));
}

// View Phone Book shows the book in its sort and then Choose Note on it:
// its rows are the entries only, a row's context menu is the phone book
// entry's, Cancel goes back to the view shown before, OK keeps the book.
TEST_F(LookupDialogsTest, ViewPhoneBookShowsTheBookThenChooseNoteOnIt) {
  // Choose Note follows a view change here, as the desktop options allow.
  ContextRecord context = ClientContext();
  context.flags2 &= static_cast<uint16_t>(~0x0008);
  SetClientContext(context);
  StorePhoneBookEntry("Adams, Carol", "555-0200");
  StorePhoneBookEntry("Baker, Dan", "555-0300");
  Store(4, week_ + 86400 + 9 * 3600, 900, "Adams, Carol", "Call back");  // a phone call, not an entry
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 1; }));
  SetPhoneBookSort(0x4001);
  MakeMainFrameForPopups();

  std::vector<std::string> rows;
  ULONG menu = 0;
  USHORT leave = DID_CANCEL;
  script_[kChooseNoteDialogId] = [&](HWND d) {
    const HWND list = WinWindowFromID(d, 605);
    EXPECT_TRUE(PumpUntil([&] { return RowTexts(list).size() == 2; }));
    rows = RowTexts(list);
    WinSendMsg(list, CM_SETRECORDEMPHASIS, MPFROMP(RowWith(list, "Baker")),
               MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
    WinSendMsg(list, WM_CONTEXTMENU, MPFROM2SHORT(0, 0), MPFROM2SHORT(0, FALSE));
    gui::PumpUntilIdle();
    if (HWND popup = GetLoadedPopupMenu()) {
      menu = WinQueryWindowUShort(popup, QWS_ID);
      WinSendMsg(popup, MM_ENDMENUMODE, MPFROMSHORT(TRUE), nullptr);
    }
    WinSendMsg(d, UM_POPUPENDED, nullptr, nullptr);
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(leave), nullptr);
  };
  EXPECT_EQ(ViewPhoneBook(client_, &state_, 2), 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find("Baker"), std::string::npos);  // names descending
  EXPECT_NE(rows[1].find("Adams"), std::string::npos);
  EXPECT_EQ(menu, 1072u);  // a phone book entry's menu
  ASSERT_TRUE(PumpUntil([&] { return GetSummaryKind() == kSummarySchedule && !IsSummaryUpdatePending(); }));

  leave = DID_OK;
  rows.clear();
  EXPECT_EQ(ViewPhoneBook(client_, &state_, 2), 0);
  EXPECT_EQ(rows.size(), 2u);
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  EXPECT_EQ(kind, kSummaryPhoneBook);
  EXPECT_EQ(request.specialFlags, 0x4001);
  EXPECT_EQ(request.startTime, kPhoneBookStartTime);
}

TEST_F(LookupDialogsTest, ABadDateKeepsTheDialogOpenAndChangesNothing) {
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return !IsSummaryUpdatePending(); }));
  int opened = 0;
  script_[kLookupNoteDialogId] = [&](HWND d) {
    ++opened;
    WinSetDlgItemText(d, 581, "the day after never");
    Press(d, DID_OK);
    EXPECT_TRUE(WinIsWindowVisible(d));
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  state_.dialogNoteType = 9;
  state_.addStart = 0;
  NoteRecord* before = state_.editNote;
  RunLookupDialog(client_, &state_, kLookupNoteDialogId);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(boxes_.empty());  // the field's error was told
  EXPECT_EQ(state_.editNote, before);
  EXPECT_EQ(GetSummaryKind(), kSummarySchedule);
}

// An end that does not read as a date is told at its field and kept there,
// also when the start typed with it lies past the proposed end.
TEST_F(LookupDialogsTest, ABadEndIsToldAndKeptWhenTheStartPassesTheProposedEnd) {
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return !IsSummaryUpdatePending(); }));
  std::string endAfterOk;
  bool openAfterOk = false;
  script_[kLookupNoteDialogId] = [&](HWND d) {
    WinSetDlgItemText(d, 581, Shown(kUnitDay, week_ + 20 * 86400).c_str());
    WinSetDlgItemText(d, 582, "flurbday");
    Press(d, DID_OK);
    openAfterOk = WinIsWindowVisible(d);
    endAfterOk = Text(d, 582);
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
  };
  state_.dialogNoteType = 2;
  state_.addStart = 0;
  RunLookupDialog(client_, &state_, kLookupNoteDialogId);
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(endAfterOk, "flurbday");
  EXPECT_EQ(boxes_.size(), 1u);  // the end field's error
  EXPECT_EQ(GetSummaryKind(), kSummarySchedule);
}

TEST_F(LookupDialogsTest, TheMonthChooserShowsTheCalendarAtAMonthInWords) {
  ASSERT_EQ(CreateCalendarWindow(hab_, client_), 0);
  SetWindowOptions(static_cast<uint16_t>(GetWindowOptions() | 0x4000));
  ShowCalendarWindow(false);
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  SetCalendarState(TruncateToUnit(kUnitMonth, now), GetCalendarFormat());
  std::string shown;
  script_[kChooseMonthDialogId] = [&](HWND d) {
    shown = Text(d, 501);
    WinSetDlgItemText(d, 501, "next month");
    RenderPng(d, "choose_month");
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  };
  RunChooseMonthDialog(client_, &state_);
  EXPECT_FALSE(shown.empty());
  const uint32_t next = StepTimeForward(kUnitMonth, TruncateToUnit(kUnitMonth, now), 0);
  EXPECT_TRUE(PumpUntil([&] { return GetCalendarMonth() == TruncateToUnit(kUnitMonth, next); }));
  EXPECT_FALSE(GetWindowOptions() & 0x4000);
  EXPECT_TRUE(IsCalendarShown());
}

}  // namespace
}  // namespace olm::testing
