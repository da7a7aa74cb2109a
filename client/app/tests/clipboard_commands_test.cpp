// The Edit menu's Paste and Undo as the client window carries them out,
// against the real service and keeper: a pasted note is stored and kept for
// undo, and Undo Paste takes it away again.
#include <gtest/gtest.h>

#include "client/app/client_context.h"
#include "client/app/client_window.h"
#include "client/app/menu_commands.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/string_loading.h"
#include "client/views/note_clipboard.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/server_info.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "client/app/tests/client_back_end_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

// A client window of the test process against the real service and keeper.
using ClipboardCommandsTest = testing::ClientBackEndRig;

TEST_F(ClipboardCommandsTest, APastedNoteIsStoredAndUndoPasteTakesItAway) {
  NoteRecord copied;
  InitNoteRecord(&copied);
  copied.controlNumber = 777;
  copied.type = kNoteAppointment;
  copied.startTime = static_cast<uint32_t>(sys::Now()) + 7200;
  copied.endTime = copied.startTime + 900;
  copied.duration = 900;
  copied.granularity = kUnitMinute;
  copied.postType = kPostNever;
  SetFieldText(copied.what, "Lunch with Sam");
  int status = 0;
  ASSERT_EQ(PutNoteOnClipboard(hab_, copied, nullptr, &status), 0);

  Command(IDM_PASTE);
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(GetUndoKind(), 5711);
  const uint32_t id = GetUndoNote().controlNumber;
  ASSERT_NE(id, 0u);
  EXPECT_NE(id, copied.controlNumber);
  NoteRecord pasted;
  ASSERT_TRUE(PollUntil([&] { return Fetch(id, &pasted); }));
  EXPECT_EQ(std::string(FieldText(pasted.what, sizeof pasted.what)), "Lunch with Sam");

  Command(IDM_UNDO);
  EXPECT_TRUE(PollUntil([&] { return !Fetch(id, nullptr); }));
}

}  // namespace
}  // namespace olm
