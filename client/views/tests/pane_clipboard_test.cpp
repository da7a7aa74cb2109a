// Cut and paste on the summary pane, against the real service and keeper:
// the cursored note goes to the clipboard and is erased as the client
// window's Cut does, the pane follows, and Paste brings it back into the
// view as a new note.
#include <gtest/gtest.h>

#include "client/toolkit/context_copy.h"
#include "client/views/client_views.h"
#include "client/views/note_clipboard.h"
#include "client/views/note_list.h"
#include "client/views/tests/views_back_end_fixture.h"
#include "foundation/field_text.h"
#include "foundation/server_info.h"
#include "foundation/service_buffer.h"
#include "foundation/transport.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/message_queue.h"

namespace olm::testing {
namespace {

class PaneClipboardTest : public ViewsBackEndTest {
 protected:
  void SetUp() override {
    ViewsBackEndTest::SetUp();
    // The service's context, as the client takes it at start-up: its level
    // lets a paste keep the pasted note's state and memo.
    void* buffer = nullptr;
    size_t length = 0;
    ASSERT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0);
    uint8_t bytes[kContextRecordSize] = {};
    ASSERT_EQ(CopyFromPayload(buffer, 0, bytes, sizeof bytes), 0);
    ReturnServiceBuffer(buffer, length);
    saved_ = ClientContext();
    ReplaceClientContext(bytes);
    SetServerPresent(static_cast<int16_t>(ClientContext().serviceLevel) > 201);
  }
  void TearDown() override {
    SetServerPresent(false);
    SetClientContext(saved_);
    ViewsBackEndTest::TearDown();
  }
  ContextRecord saved_;
};

TEST_F(PaneClipboardTest, ACutNoteLeavesThePaneAndPasteBringsItBack) {
  const uint32_t tuesday = week_ + 2 * 86400;
  Store(2, tuesday + 9 * 3600, 3600, "Dr Gray", "Dentist");
  Store(3, tuesday + 11 * 3600, 3600, "Board", "Budget review");
  Request(kUnitWeek, week_);
  ASSERT_TRUE(PumpUntil([&] { return RowTexts(paneList_).size() == 2; }));
  WinSendMsg(paneList_, CM_SETRECORDEMPHASIS, MPFROMP(RowWith(paneList_, "Dentist")),
             MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
  gui::PumpUntilIdle();
  uint32_t cut = 0;
  QuerySummaryCursorNote(&cut);
  ASSERT_NE(cut, 0u);
  ASSERT_EQ(cut, GetListRecordNoteId(RowWith(paneList_, "Dentist")));

  // Cut: the copy first, the erase (without a question) only after it.
  uint32_t id = cut;
  ASSERT_EQ(TransferNote(hab_, client_, kTransferCopy, &id), 0);
  ASSERT_EQ(EraseNote(id, &state_), 0);
  ASSERT_TRUE(PumpUntil([&] { return RowWith(paneList_, "Dentist") == nullptr; }));
  NoteRecord gone;
  EXPECT_FALSE(Fetch(cut, &gone));
  EXPECT_TRUE(ClipboardHasNote(hab_));

  uint32_t pasted = 0;
  ASSERT_EQ(TransferNote(hab_, client_, kTransferPaste, &pasted), 0);
  ASSERT_NE(pasted, 0u);
  EXPECT_NE(pasted, cut);
  ASSERT_TRUE(PumpUntil([&] { return RowWith(paneList_, "Dentist") != nullptr; }));
  EXPECT_EQ(GetListRecordNoteId(RowWith(paneList_, "Dentist")), pasted);
  NoteRecord note;
  ASSERT_TRUE(Fetch(pasted, &note));
  EXPECT_EQ(note.startTime, tuesday + 9 * 3600);  // already in the view's week: it stays where it was
  EXPECT_EQ(std::string(FieldText(note.who, sizeof note.who)), "Dr Gray");
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace olm::testing
