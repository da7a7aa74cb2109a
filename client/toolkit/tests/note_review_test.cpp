// Note review and import against the real service and keeper, with
// stand-ins for the note entry dialogs.
#include "client/toolkit/note_review.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/toolkit/client_state.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "platform/gui/pm.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

// What the stand-in dialog saw and what it answers.
struct DialogScript {
  bool confirm = true;
  uint8_t storeCode = kScheduleNote;
  ULONG dialogId = 0;
  int32_t entryMode = 0;
  bool editsOwnNote = false;
  size_t memoSize = 0;
  int runs = 0;
};
// The dialog procedure is a plain function without access to the fixture, so the script is global
// and SetUp resets it for each test.
DialogScript g_script;

constexpr ULONG kDismiss = WM_USER + 5;

// Plays the user's part in one pass: at WM_INITDLG it takes the ClientState from the creation
// parameter, notes what it was given, makes its edit if it is to confirm, and posts itself the
// message that ends the dialog.
MRESULT EntryDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
    ++g_script.runs;
    g_script.dialogId = WinQueryWindowUShort(dialog, QWS_ID);
    g_script.entryMode = state->entryMode;
    // Records whether the dialog was pointed at the state's own copy of the note.
    g_script.editsOwnNote = state->editNote == &state->note;
    g_script.memoSize = state->memoItem.size();
    if (g_script.confirm) {
      SetFieldText(state->note.what, "Edited");
      state->storeCode = g_script.storeCode;
    }
    // Posted rather than dismissed at once, so that the dialog finishes its initialization and
    // ends from its message loop, as it would after a button press.
    WinPostMsg(dialog, kDismiss, nullptr, nullptr);
    return MRFROMLONG(FALSE);
  }
  if (msg == kDismiss) {
    // The review takes result 1 as confirmed; 2 stands for a cancelled dialog.
    WinDismissDlg(dialog, g_script.confirm ? 1 : 2);
    return nullptr;
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

class NoteReviewTest : public testing::ToolkitBackEndTest {
 protected:
  void SetUp() override {
    ToolkitBackEndTest::SetUp();
    g_script = DialogScript{};
    // One procedure serves both dialogs, and the recorded dialogId tells which of them was opened.
    SetNoteEntryDialogs(&EntryDialogProc, &EntryDialogProc);
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      questions_.push_back(r.text);
      return answer_;
    });
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
  }
  void TearDown() override {
    SetNoteEntryDialogs(nullptr, nullptr);
    // The hook holds a pointer to this fixture and must not outlive it.
    gui::SetMessageBoxHook(nullptr);
    ToolkitBackEndTest::TearDown();
  }

  // Builds a new half-hour appointment (1800 seconds) without a chime tone. Tests vary the start,
  // because a start in the past changes the status the import stores.
  NoteRecord Imported(uint32_t controlNumber, uint32_t start) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = controlNumber;
    note.type = kNoteAppointment;
    note.status = kStatusNew;
    note.startTime = start;
    note.endTime = start + 1800;
    note.duration = 1800;
    note.granularity = 4;
    note.postType = kPostDetailed;
    SetFieldText(note.what, "Imported");
    return note;
  }

  // The record is initialized first, then its fixed part is decoded, given the memo type and
  // encoded back, and last the text goes in behind it with its terminating zero. The text must fit
  // in what the fixed part leaves of kItemPlainMaxLength.
  static std::vector<uint8_t> Memo(const std::string& text) {
    std::vector<uint8_t> item(kItemPlainMaxLength);
    InitItemRecord(item.data(), item.size());
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    fixed.itemId = kItemMemoText;
    EncodeItemFixedPart(fixed, item.data());
    std::memcpy(item.data() + kItemValueOffset, text.c_str(), text.size() + 1);
    return item;
  }

  // The stored note of that number (found false when there is none).
  bool Fetch(uint32_t controlNumber, NoteRecord* note) {
    // The record is both key and result: it is cleared, given the number to look for, and then
    // filled by the request. A note that does not exist is no error: the request still returns 0
    // and only found stays 0.
    InitNoteRecord(note);
    note->controlNumber = controlNumber;
    int found = 0;
    EXPECT_EQ(RequestNote(kFetchNote, &found, note), 0);
    return found == 1;
  }

  // Reads a memo by putting its number into the fixed part of an empty item, which the service
  // fills in. The text length is bounded by the room behind the value offset. A missing memo gives
  // "(none)", which none of the expected texts equals.
  std::string MemoText(uint32_t memoNumber) {
    std::vector<uint8_t> item(kItemPlainMaxLength);
    InitItemRecord(item.data(), item.size());
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    fixed.controlNumber = memoNumber;
    EncodeItemFixedPart(fixed, item.data());
    int found = 0;
    EXPECT_EQ(RequestItem(kReadItem, &found, item.data(), item.size()), 0);
    if (!found) return "(none)";
    return std::string(FieldText(reinterpret_cast<const char*>(item.data() + kItemValueOffset),
                                 item.size() - kItemValueOffset));
  }

  uint32_t Now() const { return static_cast<uint32_t>(sys::Now()); }

  ClientState state_;
  std::vector<std::string> questions_;
  ULONG answer_ = MBID_YES;
};

TEST_F(NoteReviewTest, ImportStoresAPastNewNoteClosedWithItsMemo) {
  NoteRecord note = Imported(Now() + 5000000, Now() - 7200);
  std::vector<uint8_t> memo = Memo("Bring the slides");
  // No review is asked for, so no client state is needed and null is passed. The start lies two
  // hours back, so the note is closed although the action says kScheduleNote.
  ASSERT_EQ(StoreImportedNote(nullptr, &note, &memo, false, kScheduleNote), 0);
  EXPECT_EQ(note.status, kStatusClosed);
  EXPECT_EQ(note.chimeKind, 1);  // no tune of its own
  // The import numbers the memo and writes that number into the caller's note, which the checks
  // below use to read the memo back.
  ASSERT_NE(note.memoNumber, 0u);
  EXPECT_EQ(g_script.runs, 0);

  NoteRecord stored;
  ASSERT_TRUE(Fetch(note.controlNumber, &stored));
  EXPECT_EQ(FieldText(stored.what), "Imported");
  EXPECT_EQ(stored.memoNumber, note.memoNumber);
  EXPECT_EQ(MemoText(note.memoNumber), "Bring the slides");
  uint32_t memoNumber = 0;
  EXPECT_EQ(GetMemoNumber(note.controlNumber, &memoNumber), 0);
  EXPECT_EQ(memoNumber, note.memoNumber);

  // Imported again (without its memo number): the note keeps its memo,
  // which takes the new text.
  NoteRecord again = Imported(note.controlNumber, note.startTime);
  // With a tone of its own the note gets chime kind 2, where the first import without one got 1.
  SetFieldText(again.chimeTone, "C D E");
  std::vector<uint8_t> newMemo = Memo("Bring the handouts");
  ASSERT_EQ(StoreImportedNote(nullptr, &again, &newMemo, false, kScheduleNote), 0);
  // The number is found through the note already stored, so the new text replaces the old under
  // the same memo number.
  EXPECT_EQ(again.memoNumber, note.memoNumber);
  EXPECT_EQ(again.chimeKind, 2);
  EXPECT_EQ(MemoText(note.memoNumber), "Bring the handouts");

  // A note nobody stored has no memo.
  EXPECT_EQ(GetMemoNumber(12345, &memoNumber), 0);
  EXPECT_EQ(memoNumber, 0u);
}

TEST_F(NoteReviewTest, ReviewedImportStoresTheEditedNote) {
  NoteRecord note = Imported(Now() + 5100000, Now() + 86400);
  std::vector<uint8_t> memo = Memo("Agenda");
  // The start is a day ahead, so closing does not come into play and the note can keep its new
  // status after the review.
  ASSERT_EQ(StoreImportedNote(&state_, &note, &memo, true, kScheduleNote), 0);
  EXPECT_EQ(g_script.runs, 1);
  EXPECT_EQ(g_script.dialogId, kNoteEntryDialogId);
  EXPECT_EQ(g_script.entryMode, kEntryPreviewImport);
  EXPECT_TRUE(g_script.editsOwnNote);
  // The memo travels into the dialog through the client state, at its full record size.
  EXPECT_EQ(g_script.memoSize, kItemPlainMaxLength);
  EXPECT_EQ(state_.editNote, &state_.note);  // restored
  // The dialog edited the state's copy; the edit must reach both the caller's note and the stored
  // one.
  EXPECT_EQ(FieldText(note.what), "Edited");
  EXPECT_EQ(note.status, kStatusNew);  // its start is ahead
  NoteRecord stored;
  ASSERT_TRUE(Fetch(note.controlNumber, &stored));
  EXPECT_EQ(FieldText(stored.what), "Edited");
  EXPECT_TRUE(questions_.empty());
}

TEST_F(NoteReviewTest, ACancelledReviewAsksWhetherToGoOn) {
  g_script.confirm = false;
  NoteRecord note = Imported(Now() + 5200000, Now() + 86400);
  answer_ = MBID_YES;
  // After a cancelled review the answer decides only about the rest of the import: Yes returns 0
  // to go on and No returns -1 to stop. This note is stored in neither case, as the fetch below
  // shows.
  EXPECT_EQ(StoreImportedNote(&state_, &note, nullptr, true, kScheduleNote), 0);
  answer_ = MBID_NO;
  EXPECT_EQ(StoreImportedNote(&state_, &note, nullptr, true, kScheduleNote), -1);
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0], "Continue processing import request?");
  EXPECT_EQ(FieldText(note.what), "Imported");  // unchanged
  NoteRecord stored;
  EXPECT_FALSE(Fetch(note.controlNumber, &stored));

  // Viewing only (action 67): nothing is stored and nothing asked.
  g_script.confirm = true;
  // The dialog confirms this time, yet the action keeps the note from being stored. The question
  // count stays at the 2 from the cancelled reviews.
  EXPECT_EQ(StoreImportedNote(&state_, &note, nullptr, true, kStoreNothing), 0);
  EXPECT_EQ(g_script.entryMode, kEntryViewOnly);
  EXPECT_FALSE(Fetch(note.controlNumber, &stored));
  EXPECT_EQ(questions_.size(), 2u);
}

TEST_F(NoteReviewTest, ReviewModesAndDialogs) {
  NoteRecord note = Imported(Now() + 5300000, Now() + 86400);
  // The result 1 means the dialog was confirmed. With both flags false the note is open for
  // revision; with both true it is only viewed.
  EXPECT_EQ(ReviewNoteInDialog(&note, &state_, false, false), 1);
  EXPECT_EQ(g_script.entryMode, kEntryRevise);
  EXPECT_EQ(g_script.dialogId, kNoteEntryDialogId);
  EXPECT_EQ(ReviewNoteInDialog(&note, &state_, true, true), 1);
  EXPECT_EQ(g_script.entryMode, kEntryViewOnly);

  NoteRecord entry = note;
  entry.type = kNotePhoneCall;
  // A phone call that starts and ends at kPhoneBookStartTime is a phone book entry and opens the
  // other dialog.
  entry.startTime = entry.endTime = kPhoneBookStartTime;
  EXPECT_EQ(ReviewNoteInDialog(&entry, &state_, false, false), 1);
  EXPECT_EQ(g_script.dialogId, kPhoneBookEntryDialogId);

  // Without the dialogs a review counts as cancelled.
  SetNoteEntryDialogs(nullptr, nullptr);
  NoteRecord untouched = Imported(1, Now());
  // With no procedure registered the review returns 0 and leaves the note's text as it was.
  EXPECT_EQ(ReviewNoteInDialog(&untouched, &state_, false, false), 0);
  EXPECT_EQ(FieldText(untouched.what), "Imported");
}

}  // namespace
}  // namespace olm
