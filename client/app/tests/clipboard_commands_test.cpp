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
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

class ClipboardCommandsTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "zorvel"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(SetFixedTimeZone(), 0);
    hab_ = GetAnchorBlock();
    hmq_ = WinCreateMsgQueue(hab_, 0);
    LoadStringById(hab_, 0);
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& box) -> ULONG {
      boxes_.push_back(box.text);
      return MBID_CANCEL;
    });
    ASSERT_EQ(ConnectAsClient(), 0);
    ASSERT_EQ(RequestContextRecord(), 0);
    SetServerPresent(static_cast<int16_t>(ClientContext().serviceLevel) > 201);
    ResetClientState(&state_, 5);
    ClientData().state = &state_;
  }
  void TearDown() override {
    gui::SetMessageBoxHook(nullptr);
    SetUndoKind(0);
    ClientData().state = nullptr;
    BackEndRig::TearDown();
    WinDestroyMsgQueue(hmq_);
  }

  static bool Fetch(uint32_t id, NoteRecord* out) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = id;
    int found = 0;
    if (RequestNote(kFetchNote, &found, &note) != 0 || found == 0) return false;
    if (out) *out = note;
    return true;
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  ClientState state_;
  std::vector<std::string> boxes_;
};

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

  HandleClientCommand(0, IDM_PASTE);
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(GetUndoKind(), 5711);
  const uint32_t id = GetUndoNote().controlNumber;
  ASSERT_NE(id, 0u);
  EXPECT_NE(id, copied.controlNumber);
  NoteRecord pasted;
  ASSERT_TRUE(PollUntil([&] { return Fetch(id, &pasted); }));
  EXPECT_EQ(std::string(FieldText(pasted.what, sizeof pasted.what)), "Lunch with Sam");

  HandleClientCommand(0, IDM_UNDO);
  EXPECT_TRUE(PollUntil([&] { return !Fetch(id, nullptr); }));
}

}  // namespace
}  // namespace olm
