/*
 * Runs a client main window in the test process against the back end and lets a test drive it and
 * read what it shows. SetUp builds upwards: back end, queue, connection, window, background
 * thread, and last the hooks, which record dialogs and answer them from fields a test may change
 * at any moment. The helpers send to the window and then pump the queue, so they belong on the
 * thread that ran SetUp.
 */
#include "client/app/tests/client_back_end_rig.h"

#include "client/app/analysis_window.h"
#include "client/app/background_thread.h"
#include "client/app/client_context.h"
#include "client/app/tests/client_window_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/note_undo.h"
#include "client/views/choose_note.h"
#include "client/views/note_list.h"
#include "client/views/summary_pane.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/server_info.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/message_queue.h"
#include "platform/system/clock.h"
#include "tests/support/polling.h"
#include "tests/support/test_notes.h"

namespace olm::testing {

void ClientBackEndRig::SetUp() {
  BackEndRig::SetUp();
  InstallPrograms({"olmserve", "olmkeep", "olmbuild", "zorvel"});
  // Qt reads this variable when its application object is made, so it is set ahead of the window
  // calls.
  SetEnv("QT_QPA_PLATFORM", "offscreen");
  ASSERT_EQ(SetFixedTimeZone(), 0);
  hab_ = GetAnchorBlock();
  hmq_ = WinCreateMsgQueue(hab_, 100);
  ASSERT_EQ(ConnectAsClient(), 0);
  ASSERT_EQ(RequestContextRecord(), 0);
  // The level is compared as a signed 16-bit number: 0xFFFF becomes -1 and counts as no server,
  // 202 is the lowest that counts as one.
  SetServerPresent(static_cast<int16_t>(ClientContext().serviceLevel) > 201);
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  WinEmptyClipbrd(hab_);
  WinCloseClipbrd(hab_);
  SetUndoKind(kUndoNothing);
  nextId_ = static_cast<uint32_t>(sys::Now()) + 2000000;
  MakeClientMainWindow(hab_, 5, &state_, &frame_, &client_);
  ASSERT_EQ(StartBackgroundThread(5), 0);
  // Set only once the assertion has passed: GoogleTest runs TearDown even after a failed SetUp,
  // and it must not end a thread that never started.
  backgroundStarted_ = true;
  gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
    boxes_.push_back(r.text);
    return boxAnswer_;
  });
  gui::SetModalHook([this](HWND d) {
    const ULONG id = WinQueryWindowUShort(d, QWS_ID);
    shown_.push_back(id);
    char title[100] = {};
    WinQueryWindowText(d, sizeof title, title);
    titles_.push_back(title);
    const USHORT answer = id == kChooseNoteDialogId ? chooserAnswer_ : DID_CANCEL;
    // Posted, not sent, so the answer waits in the queue until the hook has returned.
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(answer), nullptr);
  });
}

void ClientBackEndRig::TearDown() {
  // The hooks capture this fixture, so they go before anything below can open another box.
  gui::SetMessageBoxHook(nullptr);
  gui::SetModalHook(nullptr);
  if (backgroundStarted_) EndBackgroundThread();
  if (frame_) WinDestroyWindow(frame_);
  // Messages still queued are handled while the queue and the back end exist.
  gui::PumpUntilIdle(1000);
  if (HWND analysis = AnalysisFrame()) WinDestroyWindow(analysis);
  SetUndoKind(kUndoNothing);
  BackEndRig::TearDown();
  WinDestroyMsgQueue(hmq_);
  CloseLog();
}

uint32_t ClientBackEndRig::StoreAppointment(uint32_t start, const std::string& what) {
  NoteRecord note = ScheduledTestNote(kNoteAppointment, start, 3600, "", what);
  // Incremented before use: the first note gets the seed plus one.
  note.controlNumber = ++nextId_;
  EXPECT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  return note.controlNumber;
}

bool ClientBackEndRig::Fetch(uint32_t id, NoteRecord* out) {
  NoteRecord note;
  // A failed fetch leaves `out` untouched; a null `out` just asks whether the note exists.
  if (!FetchStoredNote(id, &note)) return false;
  if (out) *out = note;
  return true;
}

bool ClientBackEndRig::PumpUntil(const std::function<bool()>& condition) {
  return PollUntil([&] {
    gui::PumpUntilIdle(100);
    return condition();
  });
}

PRECORDCORE ClientBackEndRig::PaneRow(const std::string& text) {
  const HWND list = WinWindowFromID(SummaryPaneWindow(), kSummaryListId);
  auto next = [list](PRECORDCORE r) -> PRECORDCORE {
    // Null asks for the first record, a record for the one after it; a marker value becomes null
    // and ends the walk.
    r = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
        list, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(r ? CMA_NEXT : CMA_FIRST, CMA_ITEMORDER))));
    return r == CnrMarker(CMA_FIRST) || r == CnrMarker(CMA_END) ? nullptr : r;
  };
  for (PRECORDCORE r = next(nullptr); r; r = next(r)) {
    if (std::string(GetListRecordText(r)).find(text) != std::string::npos) return r;
  }
  return nullptr;
}

void ClientBackEndRig::ShowSchedule(int unit, uint32_t around) {
  // OK stays in force until the pump is over, because the chooser may open from a queued message;
  // then the test's own answer returns.
  const USHORT saved = chooserAnswer_;
  chooserAnswer_ = DID_OK;
  WinSendMsg(client_, UM_SHOWSCHEDULE, MPFROMLONG(static_cast<ULONG>(unit)), MPFROMLONG(around));
  gui::PumpUntilIdle();
  chooserAnswer_ = saved;
}

bool ClientBackEndRig::CursorNoteInWeek(uint32_t start, const std::string& text) {
  ShowSchedule(kUnitWeek, start);
  if (!PumpUntil([&] { return PaneRow(text) != nullptr; })) return false;
  const HWND list = WinWindowFromID(SummaryPaneWindow(), kSummaryListId);
  // The row is looked up afresh, since pumping may have replaced the records seen during the wait.
  WinSendMsg(list, CM_SETRECORDEMPHASIS, MPFROMP(PaneRow(text)), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
  gui::PumpUntilIdle();
  return true;
}

void ClientBackEndRig::Command(ULONG command) {
  WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  gui::PumpUntilIdle();
}

}  // namespace olm::testing
