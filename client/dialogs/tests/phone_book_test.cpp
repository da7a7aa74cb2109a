// The phone book against the real service and keeper: entries added
// through the "Phone Book Entry" form, listed by the lookup in the order of
// each sort word, found by a prefix, copied into the note entry, and
// dialled; the preferences dialog and the saved sort word. Dialogs are
// driven by scripts the way a user drives them, message boxes answered.
#include "client/dialogs/phone_book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/dial_dialog.h"
#include "client/dialogs/dialer.h"
#include "client/dialogs/modem_dialogue.h"
#include "client/dialogs/list_chooser.h"
#include "client/dialogs/note_entry.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "client/views/client_views.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/pm.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "tests/support/fake_modem.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

// Store maps these to the note's fields: the name to who, the number to where, the remarks to what
// and the address to comment.
struct Entry {
  const char* who;
  const char* where;
  const char* what;
  const char* address;
};

// Each sort key puts these in a different order.
const Entry kEntries[] = {
    {"Smith, Alice", "555-0300", "Bakery", "3 Elm St"},
    {"Bob Jones", "555-0100", "Carpenter", "1 Oak Ave"},
    {"Carol Adams", "555-0200", "Accountant", "2 Pine Rd"},
};

// Scripts are kept by dialog id, so one test can drive a dialog and another opened from inside it.
// The modal hook records each id in opened_ before it runs the script, which puts an outer dialog
// ahead of the ones it opens. Entries go through the running service, so tests poll Book until a
// change can be seen.
class PhoneBookTest : public testing::ToolkitBackEndTest {
 protected:
  void SetUp() override {
    ToolkitBackEndTest::SetUp();
    LoadStringById(hab_, 1000);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    // The sort word lives outside the fixture, so it is set to 0 here and again in TearDown;
    // otherwise one test's order would carry over into the next.
    SetPhoneBookSort(0);
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return answer_;
    });
    gui::SetModalHook([this](HWND window) {
      const ULONG id = WinQueryWindowUShort(window, QWS_ID);
      opened_.push_back(id);
      auto it = script_.find(id);
      if (it != script_.end()) {
        // A script can open further dialogs, which enter this hook again. The copy keeps the
        // running callable independent of changes to the map.
        auto script = it->second;
        script(window);
      }
      // A dialog the script left open (or had none) is cancelled.
      if (WinIsWindow(hab_, window)) WinPostMsg(window, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
  }
  void TearDown() override {
    // The hooks capture this and go first, while the fixture is still whole. The base class, whose
    // SetUp ran first, is torn down last.
    gui::SetModalHook({});
    gui::SetMessageBoxHook(nullptr);
    SetNoteDialogOpen(false);
    SetPhoneBookSort(0);
    ToolkitBackEndTest::TearDown();
  }

  // The command goes to the dialog itself, so it arrives even when its button is disabled. If it
  // opens another dialog, the call returns only after that one has ended.
  static void Press(HWND dialog, USHORT command) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(command), nullptr);
    gui::PumpUntilIdle();
  }
  // Sets the box's state without a click. That is enough for a box the dialog reads when OK is
  // pressed; radio buttons need Click, which also unchecks the rest of the group.
  static void Check(HWND dialog, ULONG id, bool on) {
    WinSendMsg(WinWindowFromID(dialog, id), BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), nullptr);
  }
  // A click, as the user gives it: a radio button unchecks its group.
  static void Click(HWND dialog, ULONG id) {
    WinSendMsg(WinWindowFromID(dialog, id), BM_CLICK, nullptr, nullptr);
    gui::PumpUntilIdle();
  }
  static bool Checked(HWND dialog, ULONG id) {
    return SHORT1FROMMR(WinSendMsg(WinWindowFromID(dialog, id), BM_QUERYCHECK, nullptr, nullptr)) != 0;
  }
  static std::string Text(HWND dialog, ULONG id) {
    char text[600] = {};
    WinQueryWindowText(WinWindowFromID(dialog, id), sizeof text, text);
    return text;
  }
  // The list's rows, top to bottom.
  static std::vector<PRECORDCORE> Records(HWND dialog, ULONG listId) {
    const HWND list = WinWindowFromID(dialog, listId);
    std::vector<PRECORDCORE> rows;
    PRECORDCORE r = nullptr;
    // The first query asks for the first record, with r still null; each later one asks for the
    // record after r. The walk follows the item order and ends on null or on one of the marker
    // values, which are not real records and must not be read as rows.
    for (USHORT how = CMA_FIRST;; how = CMA_NEXT) {
      r = static_cast<PRECORDCORE>(
          PVOIDFROMMR(WinSendMsg(list, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(how, CMA_ITEMORDER))));
      if (!r || r == CnrMarker(CMA_FIRST) || r == CnrMarker(CMA_END)) break;
      rows.push_back(r);
    }
    return rows;
  }
  static std::vector<std::string> Rows(HWND dialog, ULONG listId) {
    std::vector<std::string> rows;
    for (PRECORDCORE r : Records(dialog, listId)) rows.push_back(GetTextRecordText(r));
    return rows;
  }
  // The picked row's index, -1 when none.
  static LONG Selected(HWND dialog, ULONG listId) {
    const std::vector<PRECORDCORE> rows = Records(dialog, listId);
    for (size_t i = 0; i < rows.size(); ++i) {
      // The first row with the selected attribute counts; the lookup is expected to have one
      // picked row at most.
      if (rows[i]->flRecordAttr & CRA_SELECTED) return static_cast<LONG>(i);
    }
    return -1;
  }
  // The index must be that of an existing row, since the list of records is indexed without a
  // check. Pumping afterwards lets the dialog react to the new selection before the script goes
  // on.
  static void Pick(HWND dialog, ULONG listId, LONG index) {
    WinSendMsg(WinWindowFromID(dialog, listId), CM_SETRECORDEMPHASIS,
               MPFROMP(Records(dialog, listId)[static_cast<size_t>(index)]), MPFROM2SHORT(TRUE, CRA_SELECTED));
    gui::PumpUntilIdle();
  }
  // The name each shown row begins with.
  static std::vector<std::string> Names(const std::vector<std::string>& rows) {
    std::vector<std::string> names;
    // A row's text has the name up to its first colon. A row without a colon is kept whole,
    // because substr then runs to the end.
    for (const std::string& row : rows) names.push_back(row.substr(0, row.find(':')));
    return names;
  }
  static void RenderPng(HWND window, const std::string& name) {
    const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
    if (!dir || !*dir) return;
    gui::PumpUntilIdle();
    gui::WithWindowCanvas(window, [&](gui::Canvas* c) {
      if (c) gui::qt::SaveCanvasPng(c, QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    });
  }

  // Stores an entry directly through the service; its number.
  static uint32_t Store(const Entry& e, uint32_t number) {
    // What makes this an entry of the book is the phone call type together with
    // kPhoneBookStartTime as both start and end. The entry form is expected to store the same type
    // and start time.
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = number;
    note.type = kNotePhoneCall;
    note.startTime = kPhoneBookStartTime;
    note.endTime = kPhoneBookStartTime;
    note.postType = 6;
    SetFieldText(note.who, e.who);
    SetFieldText(note.where, e.where);
    SetFieldText(note.what, e.what);
    SetFieldText(note.comment, e.address);
    EXPECT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
    // This is the number sent with the request. The service numbers notes from its own counter, so
    // tests look the stored number up with IdOf.
    return number;
  }
  // The stored phone book entries.
  static std::vector<NoteRecord> Book() {
    NoteRecord request;
    // The template is the request that selects the phone book's entries from all stored notes.
    MakePhoneBookTemplate(&request);
    int count = 0;
    void* buffer = nullptr;
    size_t length = 0;
    std::vector<NoteRecord> notes;
    // A failed request gives an empty list, which the polling callers treat as not there yet and
    // try again.
    if (RequestNotes(kRetrieveNotes, &count, &request, &buffer, &length) != 0) return notes;
    for (int i = 0; i < count; ++i) {
      NoteRecord note;
      // Each note is read into a record of its own before the buffer goes back to the service
      // below; one that cannot be read is left out.
      if (ReadNoteFromBuffer(buffer, i, &note) == 0) notes.push_back(note);
    }
    if (buffer) ReturnServiceBuffer(buffer, length);
    return notes;
  }
  void StoreAll() {
    // The number is raised before each use, so the three entries are sent as 5001, 5002 and 5003.
    uint32_t number = 5000;
    for (const Entry& e : kEntries) Store(e, ++number);
    // A note that was sent need not be retrievable at once, so this waits until all the entries
    // are listed.
    ASSERT_TRUE(testing::PollUntil([] { return Book().size() == std::size(kEntries); }));
  }
  // Gives 0 when no entry has that name. The comparison is with the whole name as stored, so
  // "Jones" does not find "Bob Jones".
  uint32_t IdOf(const std::string& who) {
    for (const NoteRecord& n : Book()) {
      if (FieldText(n.who) == who) return n.controlNumber;
    }
    return 0;
  }

  ClientState state_;
  std::map<ULONG, std::function<void(HWND)>> script_;
  std::vector<std::string> boxes_;
  std::vector<ULONG> opened_;
  // Questions are answered Yes unless a test chooses otherwise.
  ULONG answer_ = MBID_YES;
};

TEST_F(PhoneBookTest, AnEntryAddedThroughItsFormIsStoredAsAPhoneBookEntry) {
  script_[kPhoneBookDialogId] = [](HWND d) {
    // The form's fields are name 311, number 314, remarks 312 and address 310. The address is
    // given with a line feed, which must come back unchanged in the stored comment.
    WinSetWindowText(WinWindowFromID(d, 311), "Dana Example");
    WinSetWindowText(WinWindowFromID(d, 314), "555-0400");
    WinSetWindowText(WinWindowFromID(d, 312), "Plumber");
    WinSetWindowText(WinWindowFromID(d, 310), "12 Main St\nSpringfield");
    RenderPng(d, "phone_book_add_entry");
    Press(d, DID_OK);
  };
  state_.editNote = &state_.note;
  EXPECT_EQ(AddPhoneBookEntry(HWND_DESKTOP, &state_, 0), 0);
  ASSERT_TRUE(testing::PollUntil([] { return Book().size() == 1; }));
  const NoteRecord entry = Book()[0];
  EXPECT_EQ(entry.type, kNotePhoneCall);
  EXPECT_EQ(entry.startTime, kPhoneBookStartTime);
  EXPECT_EQ(FieldText(entry.who), "Dana Example");
  EXPECT_EQ(FieldText(entry.where), "555-0400");
  EXPECT_EQ(FieldText(entry.comment), "12 Main St\nSpringfield");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PhoneBookTest, TheLookupListsTheEntriesInTheOrderOfEachSortWord) {
  StoreAll();
  // The low bits of the word pick the key: 1 name, 2 number, 4 remarks, 8 address. With the name,
  // 0x0100 sorts by last name and 0x0200 by first name, and 0x4000 reverses the order. So 0x4101
  // is 0x4000 + 0x0100 + 0x0001 and gives Smith, Jones, Adams. "Smith, Alice" has its last name
  // before the comma, the other two have it at the end.
  const struct {
    uint16_t word;
    std::vector<std::string> order;
  } cases[] = {
      {0, {"Bob Jones", "Carol Adams", "Smith, Alice"}},       // nothing saved: by name as written
      {0x0001, {"Bob Jones", "Carol Adams", "Smith, Alice"}},  // by name as written
      {0x0101, {"Carol Adams", "Bob Jones", "Smith, Alice"}},  // last names: Adams, Jones, Smith
      {0x0201, {"Smith, Alice", "Bob Jones", "Carol Adams"}},  // first names: Alice, Bob, Carol
      {0x0002, {"Bob Jones", "Carol Adams", "Smith, Alice"}},  // numbers 0100, 0200, 0300
      {0x0004, {"Carol Adams", "Smith, Alice", "Bob Jones"}},  // Accountant, Bakery, Carpenter
      {0x0008, {"Bob Jones", "Carol Adams", "Smith, Alice"}},  // 1 Oak, 2 Pine, 3 Elm
      {0x4101, {"Smith, Alice", "Bob Jones", "Carol Adams"}},  // last names, descending
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    SetPhoneBookSort(c.word);
    std::vector<std::string> rows;
    // The rows are read while the dialog is open; the hook's cancel then closes it, so nothing is
    // picked or copied.
    script_[kLookupPhoneBookDialogId] = [&](HWND d) {
      rows = Rows(d, 10530);
      if (c.word == 0x0101) RenderPng(d, "phone_book_lookup");
    };
    LookUpPhoneBookInfo(HWND_DESKTOP, &state_);
    EXPECT_EQ(Names(rows), c.order);
  }
  // A row shows the entry's name, number and remarks.
  SetPhoneBookSort(0);
  std::vector<std::string> rows;
  script_[kLookupPhoneBookDialogId] = [&](HWND d) { rows = Rows(d, 10530); };
  LookUpPhoneBookInfo(HWND_DESKTOP, &state_);
  // The rows are indexed below, so a wrong count has to stop the test here. Row 0 is Bob Jones,
  // the first by name as written.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[0].find("555-0100"), std::string::npos);
  EXPECT_NE(rows[0].find("Carpenter"), std::string::npos);
}

TEST_F(PhoneBookTest, SortInTheLookupResortsWithoutChangingTheSavedWord) {
  StoreAll();
  SetPhoneBookSort(0x0001);
  std::vector<std::string> before, after;
  script_[kSortPhoneBookDialogId] = [](HWND d) {
    // The saved word 0x0001 opens as name (10821), not by last name (10881), ascending (10891).
    // Clicking 10881 adds the last name option, which gives the order of 0x0101.
    EXPECT_TRUE(Checked(d, 10821));
    EXPECT_FALSE(Checked(d, 10881));
    EXPECT_TRUE(Checked(d, 10891));
    Click(d, 10881);
    RenderPng(d, "phone_book_sort");
    Press(d, DID_OK);
  };
  script_[kLookupPhoneBookDialogId] = [&](HWND d) {
    before = Rows(d, 10530);
    // Opens the sort dialog from within the lookup. Its script runs during this call, so the rows
    // read next are already in the new order.
    Press(d, 10547);
    after = Rows(d, 10530);
  };
  LookUpPhoneBookInfo(HWND_DESKTOP, &state_);
  EXPECT_EQ(Names(before), (std::vector<std::string>{"Bob Jones", "Carol Adams", "Smith, Alice"}));
  EXPECT_EQ(Names(after), (std::vector<std::string>{"Carol Adams", "Bob Jones", "Smith, Alice"}));
  // The new order holds for this lookup only; the saved word is still the one set before it
  // opened.
  EXPECT_EQ(GetPhoneBookSort(), 0x0001);
}

TEST_F(PhoneBookTest, APrefixFindsTheEntryAndOkCopiesTheCheckedTexts) {
  StoreAll();
  // The address as the entry form stores it: lines separated by line feeds.
  NoteRecord two = Book()[0];
  // The copied entry keeps its type, times and number text, so the new one also belongs to the
  // book. Only the name, the address and the control number change.
  SetFieldText(two.who, "Erin Lane");
  SetFieldText(two.comment, "12 Main St\nSpringfield");
  two.controlNumber = 6001;
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &two), 0);
  ASSERT_TRUE(testing::PollUntil([] { return Book().size() == 4; }));

  // The start values show which texts OK has written: one that still reads "old" was left alone.
  std::string name = "old", number = "old", address = "old";
  bool done = false;
  uint32_t id = 0;
  PhoneBookCopy copy;
  // No buffer is given for the remarks, and the lookup turns that into an unchecked, disabled copy
  // box.
  copy.name = &name;
  copy.number = &number;
  copy.address = &address;
  copy.done = &done;
  copy.id = &id;
  script_[kLookupPhoneBookDialogId] = [&](HWND d) {
    // Copy boxes: checked for the buffers given, the remarks box disabled.
    EXPECT_TRUE(Checked(d, 11821));
    EXPECT_TRUE(Checked(d, 11822));
    EXPECT_TRUE(Checked(d, 11824));
    EXPECT_FALSE(Checked(d, 11823));
    EXPECT_FALSE(WinIsControlEnabled(d, 11823));
    // Find takes the first row holding the text, Find next (Ctrl+N) the next.
    WinSendMsg(d, UM_FINDTEXT, MPFROMLONG(1), MPFROMP("555-0"));
    gui::PumpUntilIdle();
    // All four rows hold "555-0" in their numbers, so the search takes row 0 and Find next moves
    // on to row 1.
    EXPECT_EQ(Selected(d, 10530), 0);
    Press(d, IDM_FINDNEXT);
    EXPECT_EQ(Selected(d, 10530), 1);
    // The kept Find Text options count: with case sensitive on, "eri" is
    // in no row and the selection stays.
    SetFindTextFlags(static_cast<uint16_t>(kFindCaseSensitive));
    WinSendMsg(d, UM_FINDTEXT, MPFROMLONG(1), MPFROMP("eri"));
    // The search has run without a match. The selection from the step before must survive it
    // instead of being cleared.
    gui::PumpUntilIdle();
    EXPECT_EQ(Selected(d, 10530), 1);
    SetFindTextFlags(0);
    WinSendMsg(d, UM_FINDTEXT, MPFROMLONG(1), MPFROMP("eri"));
    gui::PumpUntilIdle();
    const LONG found = Selected(d, 10530);
    ASSERT_GE(found, 0);
    // The row's position is not fixed here, only its text: rfind with position 0 matches just at
    // the start, so the row must begin with the name.
    EXPECT_EQ(Rows(d, 10530)[static_cast<size_t>(found)].rfind("Erin Lane", 0), 0u);
    EXPECT_TRUE(WinIsControlEnabled(d, 10548));
    // Unchecking comes after the boxes were checked for their buffers, so the user's choice
    // decides: number stays "old" although a buffer was given.
    Check(d, 11822, false);  // the number is not wanted after all
    Press(d, DID_OK);
  };
  EXPECT_EQ(LookUpPhoneBookInfo(HWND_DESKTOP, &state_, &copy), 0);
  EXPECT_TRUE(done);
  // The id handed back is the service's number for the entry, not the 6001 sent with it.
  EXPECT_EQ(id, IdOf("Erin Lane"));
  EXPECT_EQ(name, "Erin Lane");
  EXPECT_EQ(number, "old");
  // The address is copied as a single line, with its line feed turned into a comma and a space.
  EXPECT_EQ(address, "12 Main St, Springfield");
  // The caller's request fields are its own again.
  EXPECT_EQ(state_.editNote, &state_.note);
  EXPECT_EQ(state_.assistFieldId, 0u);

  // Cancel copies nothing and leaves the done flag clear.
  name = "kept";
  script_[kLookupPhoneBookDialogId] = [](HWND d) { Press(d, DID_CANCEL); };
  LookUpPhoneBookInfo(HWND_DESKTOP, &state_, &copy);
  // The flag was still true from the first lookup, so false here shows that the lookup resets it
  // itself.
  EXPECT_FALSE(done);
  EXPECT_EQ(name, "kept");
}

TEST_F(PhoneBookTest, AnEmptyBookHasNothingToDialAndOkChoosesNoEntry) {
  std::string name = "kept";
  bool done = false;
  // 99 is no real id; it shows that OK without a picked row writes 0.
  uint32_t id = 99;
  PhoneBookCopy copy;
  copy.name = &name;
  copy.done = &done;
  copy.id = &id;
  bool dialEnabled = true;
  script_[kLookupPhoneBookDialogId] = [&](HWND d) {
    dialEnabled = WinIsControlEnabled(d, 10548);
    Press(d, 10548);  // as a key would, past the disabled button
    Press(d, DID_OK);
  };
  LookUpPhoneBookInfo(HWND_DESKTOP, &state_, &copy);
  EXPECT_FALSE(dialEnabled);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Sorry, no such entry exists."});
  // Besides the lookup no dialog was opened, so the dial command ended with the message box.
  EXPECT_TRUE(opened_.size() == 1 && opened_[0] == kLookupPhoneBookDialogId);
  // OK counts as done even when nothing is picked. A caller therefore has to look at the id too: 0
  // means no entry, and the texts keep their old values.
  EXPECT_TRUE(done);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(name, "kept");
}

TEST_F(PhoneBookTest, TheNoteEntryLookupFillsNameNumberAndRemarks) {
  StoreAll();
  std::map<ULONG, std::string> fields;
  script_[kLookupPhoneBookDialogId] = [](HWND d) {
    const std::vector<std::string> rows = Rows(d, 10530);
    for (size_t i = 0; i < rows.size(); ++i) {
      // The row is found by its text, so the script does not depend on the sort order.
      if (rows[i].rfind("Carol Adams", 0) == 0) Pick(d, 10530, static_cast<LONG>(i));
    }
    Press(d, DID_OK);
  };
  script_[kAddNoteDialogId] = [&](HWND d) {
    WinSetWindowText(WinWindowFromID(d, 312), "typed before");
    // Opens the lookup on top of the note entry. Its script picks Carol Adams and presses OK
    // before this call returns, so the fields read next hold the copied texts.
    Press(d, 10550);
    // The fields are read before the cancel, since they go away with the dialog. Field 312 held
    // "typed before" and must now show the entry's remarks.
    for (ULONG id : {311, 314, 312}) fields[id] = Text(d, id);
    Press(d, DID_CANCEL);
  };
  state_.editNote = &state_.note;
  AddNoteOfType(HWND_DESKTOP, &state_, kNotePhoneCall);
  EXPECT_EQ(fields[311], "Carol Adams");
  EXPECT_EQ(fields[314], "555-0200");
  EXPECT_EQ(fields[312], "Accountant");
}

TEST_F(PhoneBookTest, DiallingAsksForNotesOtherThanPhoneCallsDialsAnEntryAndTellsAMissingNote) {
  StoreAll();
  NoteRecord meeting;
  InitNoteRecord(&meeting);
  meeting.controlNumber = 7001;
  meeting.type = kNoteMeeting;
  // A week ahead, 7 * 86400 = 604800 seconds, so the meeting does not come due while the test
  // runs.
  meeting.startTime = static_cast<uint32_t>(time(nullptr)) + 7 * 86400;
  meeting.endTime = meeting.startTime + 3600;
  meeting.postType = 6;
  SetFieldText(meeting.where, "555-0900");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &meeting), 0);
  // The service numbers the note from its own counter, after the entries'.
  uint32_t last = 0;
  // The highest number in the book marks where the search for the meeting's number starts.
  for (const NoteRecord& n : Book()) last = std::max(last, n.controlNumber);
  uint32_t meetingId = 0;
  ASSERT_TRUE(testing::PollUntil(
      [&] {
        // Tries the 63 numbers after the last entry, last + 1 to last + 63, and takes the first
        // that holds a meeting. The polling repeats the search until the note can be fetched.
        for (uint32_t n = last + 1; n < last + 64 && meetingId == 0; ++n) {
          NoteRecord probe;
          InitNoteRecord(&probe);
          // The request carries only the number; the fetched note comes back in the same record,
          // whose type is then checked.
          probe.controlNumber = n;
          int found = 0;
          if (RequestNote(kFetchNote, &found, &probe) == 0 && found == 1 && probe.type == kNoteMeeting) meetingId = n;
        }
        return meetingId != 0;
      }));

  // No: nothing is dialled.
  answer_ = MBID_NO;
  DialNoteById(HWND_DESKTOP, meetingId, &state_);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Not a phone call or phone book entry -- try to dial anyway?");
  EXPECT_TRUE(opened_.empty());

  // A phone book entry is dialled through the modem from the dial dialog.
  testing::FakeModem modem("0\r");
  ASSERT_FALSE(modem.path().empty());
  ModemTimings fast;
  // No waiting after reset and setup, and short polls, since the fake modem needs no time to
  // settle. The limits only bound how long a missing echo or reply is waited for.
  fast.afterReset = 0;
  fast.afterSetup = 0;
  fast.echoLimit = 2000;
  fast.replyLimit = 5000;
  fast.pollInterval = 5;
  SetModemTimings(fast);
  // The context and the modem timings are shared by the whole client, so they are put back after
  // the call.
  const ContextRecord saved = ClientContext();
  ContextRecord context = saved;
  context.flags |= kContextDialerAvailable;
  context.dialerPort = 1;  // the port named
  // The port named is the fake modem's path, so the dialer opens that instead of a real device.
  SetFieldText(context.dialerPortName, modem.path());
  context.dialerFlags = 0x0001;  // tone
  SetClientContext(context);
  // The box to expect now is the notice to pick up the phone, which is answered with OK.
  answer_ = MBID_OK;
  std::string shown;
  script_[kDialDialogId] = [&](HWND d) {
    shown = state_.phoneText;
    Press(d, 21);  // Yes: dial
    // Dialling goes on after the command has returned, so messages are pumped until its box
    // appears. The refused meeting has already left one box, which is why more than one is waited
    // for.
    testing::PollUntil([&] {
      gui::PumpUntilIdle(20);
      return boxes_.size() > 1;
    });
  };
  DialNoteById(HWND_DESKTOP, IdOf("Bob Jones"), &state_);
  // The dialer is stopped before its port is closed, and both happen before the timings and the
  // context are put back.
  StopDialer();
  CloseModemPort();
  SetModemTimings(ModemTimings{});
  SetClientContext(saved);
  EXPECT_EQ(opened_, std::vector<ULONG>{kDialDialogId});
  EXPECT_EQ(shown, "555-0100");
  // One box from the meeting and one from dialling: a phone book entry is dialled without being
  // asked about.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "Pickup phone now... Press to talk...");
  const std::vector<std::string> commands = modem.Commands();
  // ATDT is the modem command for tone dialling, as the context's tone flag asks. The semicolon
  // keeps the modem in command mode after dialling, so the user can take over the call. Other
  // commands may come before it, so the list is searched.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "ATDT555-0100;\r"), commands.end());

  // A note that is gone.
  DialNoteById(HWND_DESKTOP, 999999, &state_);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2], "Note no longer exists.");
}

TEST_F(PhoneBookTest, PreferencesSaveTheSortAndViewShowsTheBookInIt) {
  // Preferences while another view is shown: the word is saved, the view stays.
  const SummaryKind kindBefore = GetSummaryKind();
  // 9 is the phone book's own view. If it were already shown, the check that the view stays would
  // prove nothing.
  ASSERT_NE(kindBefore, 9);
  script_[kViewPhoneBookDialogId] = [](HWND d) {
    // A sort word of 0 opens as by name. The checked box 10559 means that the dialog asks each
    // time; the click below unchecks it, which sets kPhoneBookAsksNothing in the window options.
    EXPECT_TRUE(Checked(d, 10821));
    EXPECT_TRUE(Checked(d, 10559));
    RenderPng(d, "phone_book_view");
    Click(d, 10822);
    Click(d, 10892);
    Click(d, 10559);
    Press(d, DID_OK);
  };
  const uint16_t options = GetWindowOptions();
  EXPECT_EQ(ViewPhoneBook(HWND_DESKTOP, &state_, 1), 0);
  // By number (0x0002) and descending (0x4000) together give 0x4002.
  EXPECT_EQ(GetPhoneBookSort(), 0x4002);
  EXPECT_EQ(GetSummaryKind(), kindBefore);
  EXPECT_EQ(GetWindowOptions(), options | kPhoneBookAsksNothing);

  // View without asking shows the phone book in that order, then Choose
  // Note on it (kept with OK).
  opened_.clear();
  script_[2200] = [](HWND d) { Press(d, DID_OK); };
  EXPECT_EQ(ViewPhoneBook(HWND_DESKTOP, &state_, 2), 0);
  // Just this one dialog was opened: with the option set, the preferences are skipped on the way
  // to the view.
  EXPECT_EQ(opened_, std::vector<ULONG>{2200});
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  EXPECT_EQ(kind, 9);
  // The saved sort word goes into the summary request, which is how the view gets its order.
  EXPECT_EQ(request.specialFlags, 0x4002);
  EXPECT_EQ(request.startTime, kPhoneBookStartTime);
  // The window options outlast the fixture, so the value from before the test is put back.
  SetWindowOptions(options);

  // Cancel in the preferences changes nothing.
  script_[kViewPhoneBookDialogId] = [](HWND d) {
    Click(d, 10823);
    Press(d, DID_CANCEL);
  };
  EXPECT_EQ(ViewPhoneBook(HWND_DESKTOP, &state_, 0), 0);
  EXPECT_EQ(GetPhoneBookSort(), 0x4002);
}

TEST(PhoneBookSortBits, RowOptionsAndSortWordsConvertBothWays) {
  // The chooser's row options and the saved word use different bits, and first and last name are
  // crosswise: row 0x0100 is word 0x0201, row 0x0200 is word 0x0101. Row 0 stands for by name,
  // word 0x0001. The descending bit 0x0080 becomes 0x4000, so row 0x0280 gives 0x0101 + 0x4000 =
  // 0x4101.
  const struct {
    uint16_t row;
    uint16_t word;
  } cases[] = {{0x0000, 0x0001}, {0x0100, 0x0201}, {0x0200, 0x0101}, {0x0400, 0x0002},
               {0x0800, 0x0004}, {0x1000, 0x0008}, {0x0280, 0x4101}, {0x0080, 0x4001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(SortFlagsToDisplayFlags(c.row), c.word);
    EXPECT_EQ(ChooserSortFlags(c.word), c.row);
  }
}

TEST(PhoneBookAddress, LinesAreJoinedAndCutAt79) {
  EXPECT_EQ(JoinAddressLines("12 Main St\nSpringfield"), "12 Main St, Springfield");
  // A carriage return before the line feed is dropped, so the pair gives one separator. A line
  // feed at the end still leaves its comma and space.
  EXPECT_EQ(JoinAddressLines("12 Main St\r\nSpringfield\n"), "12 Main St, Springfield, ");
  // 50 + 2 + 50 makes 102 characters, cut to 79: the a's, the separator and 27 b's. Positions 48
  // to 52 cover the last two a's, the separator and the first b.
  const std::string joined = JoinAddressLines(std::string(50, 'a') + "\n" + std::string(50, 'b'));
  EXPECT_EQ(joined.size(), 79u);
  EXPECT_EQ(joined.substr(48, 5), "aa, b");
}

}  // namespace
}  // namespace olm
