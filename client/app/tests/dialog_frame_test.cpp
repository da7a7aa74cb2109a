// The common dialog frame, the field checks and the assist keys, driven the
// way a user drives them: a note dialog on the frame (template 101) in front
// of a real client window, keys injected as key presses (so that the
// dialog's accelerators turn them into commands), focus moved between the
// fields, and the client's own tracking validating what is left.
#include "client/toolkit/dialog_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/client_context.h"
#include "client/app/client_window.h"
#include "client/app/tests/client_window_rig.h"
#include "client/core/date_time_text.h"
#include "client/toolkit/assist_keys.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/dialog_services.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/tune_hook.h"
#include "client/views/note_clipboard.h"
#include "foundation/field_text.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/backend_events.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

// A global because the tune queue hook is a plain function pointer and cannot reach the fixture.
// It outlives a test, so SetUp clears it, and tests clear it again just before the step whose
// warning they count.
std::vector<std::string> g_tunes;

// Takes the place of the tune queue: nothing sounds, and a warning shows up as one more entry in
// g_tunes.
int CaptureTune(const char* tune, uint32_t) {
  g_tunes.push_back(tune);
  return 0;
}

// The ClientState comes in as the last argument of WinLoadDlg or WinDlgBox, which Presentation
// Manager hands on as mp2 of WM_INITDLG. Returning FALSE there says that the procedure has not set
// the focus itself.
MRESULT NoteDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    OpenDialogFrame(dialog, static_cast<ClientState*>(mp2));
    return MRFROMSHORT(FALSE);
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

// 1998-05-04 (a Monday) at h:m:s in the fixed zone.
uint32_t At(int h, int m, int s, int day = 4, int month = 5) {
  BrokenDownTime bt{};
  // The broken-down year counts from 1900 and the month from 0, so May 1998 goes in as 98 and 4.
  bt.year = 98;
  bt.month = month - 1;
  bt.day = day;
  bt.hour = h;
  bt.minute = m;
  bt.second = s;
  return MakeTime(&bt);
}

// Expected field texts are built with the process's own date format, so the tests compare times
// and do not depend on how a date is written.
std::string Shown(int unit, uint32_t t) {
  char out[kTimeTextSize] = {};
  FormatTimeText(unit, t, ProcessContext().dateFormat, out);
  return out;
}

// Two client records are in play: state_ belongs to the client window and dialogState_ to the
// dialog in front of it. Tests set dialogState_.note before Open when the granularity matters.
class DialogFrameTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    ClientWindowRig::SetUp();
    DefaultContextRecord();
    // Answers message boxes with Cancel and keeps their text, so a failed field check shows up in
    // boxes_ and does not wait for a user.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return static_cast<ULONG>(MBID_CANCEL);
    });
    g_tunes.clear();
    SetTuneQueueFunction(&CaptureTune);
    MakeMainWindow(5);
    ResetClientState(&dialogState_, 5);
    dialogState_.anchorBlock = hab_;
    // The dialog borrows the client's accelerator table; without it the injected keys would not
    // turn into IDM_KEY commands. It is set after ResetClientState so that the reset cannot undo
    // it.
    dialogState_.dialogAccel = state_.dialogAccel;
  }
  void TearDown() override {
    // The dialog goes first, while the hooks are still in place, so that a box or tune raised by
    // its closing is still caught. A test that destroys the dialog itself sets dialog_ to 0.
    if (dialog_ && WinIsWindow(hab_, dialog_)) WinDestroyWindow(dialog_);
    SetTuneQueueFunction(nullptr);
    gui::SetMessageBoxHook(nullptr);
    sys::SetNowSource(nullptr);
    DefaultContextRecord();
    ClientWindowRig::TearDown();
  }

  // The dialog, modeless, active, with the focus on `id`.
  void Open(ULONG focusId = 301) {
    dialog_ = WinLoadDlg(HWND_DESKTOP, client_, &NoteDialogProc, 0, 101, &dialogState_);
    // A failed ASSERT leaves only Open, not the test that called it; the test would run on with a
    // null dialog.
    ASSERT_NE(dialog_, 0u);
    WinShowWindow(dialog_, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, dialog_);
    gui::PumpUntilIdle();
    Focus(focusId);
  }
  HWND Field(ULONG id) { return WinWindowFromID(dialog_, id); }
  std::string Text(ULONG id) { return FieldWindowText(Field(id)); }
  // Replaces the whole text without key presses and without moving the focus, so a field can be
  // filled before the user "enters" it.
  void Set(ULONG id, const char* text) {
    WinSetWindowText(Field(id), text);
    gui::PumpUntilIdle();
  }
  void Focus(ULONG id) {
    WinSetFocus(HWND_DESKTOP, Field(id));
    gui::PumpUntilIdle();
  }
  // The key goes to whatever holds the focus, so call Focus first. The flags after the key are
  // shift, ctrl and alt, in that order.
  void Key(USHORT vk, bool shift = false, bool ctrl = false, bool alt = false) {
    gui::InjectVirtualKey(vk, shift, ctrl, alt);
    gui::PumpUntilIdle();
  }
  ULONG FocusId() { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }

  HWND dialog_ = 0;
  ClientState dialogState_;
  std::vector<std::string> boxes_;
};

// --- the frame --------------------------------------------------------------------

TEST_F(DialogFrameTest, TheDialogRegistersAndHasItsHiddenKeysMenu) {
  Open();
  EXPECT_EQ(dialogState_.activeDialog, dialog_);
  EXPECT_EQ(ActiveDialogRecord(), &dialogState_);
  // The frame edits the record's own note, which is why tests can set dialogState_.note and read
  // results back from it.
  EXPECT_EQ(dialogState_.editNote, &dialogState_.note);
  const HWND menu = WinWindowFromID(dialog_, FID_MENU);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(DialogFrameMenu(dialog_), menu);
  EXPECT_FALSE(WinIsWindowVisible(menu));
  EXPECT_TRUE(WinIsMenuItemValid(menu, IDM_KEY_ZAP));
  WinDestroyWindow(dialog_);
  dialog_ = 0;
  gui::PumpUntilIdle();
  // With the dialog gone, the active record falls back to the client window's.
  EXPECT_EQ(ActiveDialogRecord(), &state_);
}

TEST_F(DialogFrameTest, F2DropsTheKeysMenuAndAChoiceRunsAndHidesIt) {
  Open(311);
  Set(311, "Hello world");
  // An empty selection at 5 puts the cursor just after "Hello", so Zap has " world" to remove.
  WinSendMsg(Field(311), EM_SETSEL, MPFROM2SHORT(5, 5), nullptr);
  const HWND menu = WinWindowFromID(dialog_, FID_MENU);
  Key(VK_F2);
  EXPECT_TRUE(WinIsWindowVisible(menu));
  // Down to Zap: Undo, Cut, Copy, Paste, Delete, Zap (separators skipped).
  for (int i = 0; i < 6; ++i) Key(VK_DOWN);
  Key(VK_NEWLINE);
  EXPECT_FALSE(WinIsWindowVisible(menu));
  EXPECT_EQ(Text(311), "Hello");
}

TEST_F(DialogFrameTest, UndoFollowsTheFieldsFocusAndChanges) {
  Open(302);
  // Both fields are filled while 302 has the focus, so "alpha" is already there when 311 is
  // entered and becomes the text to go back to.
  Set(311, "alpha");
  Set(316, "7");
  // Tab in, type, undo: the text it had when it got the focus.
  Focus(311);
  Set(311, "beta");
  // Alt+Backspace, the Undo key.
  Key(VK_BACKSPACE, false, false, true);
  EXPECT_EQ(Text(311), "alpha");
  // Away and back without a change elsewhere: still the first text.
  Set(311, "gamma");
  Focus(316);
  Focus(311);
  Key(VK_BACKSPACE, false, false, true);
  EXPECT_EQ(Text(311), "alpha");
  // A change in the field visited meanwhile: the field remembers anew.
  Set(311, "delta");
  Focus(316);
  // This change from "7" to "8" is what makes 311 remember anew: on return it holds "delta", and
  // Undo goes back to that and no longer to "alpha".
  Set(316, "8");
  Focus(311);
  Set(311, "epsilon");
  Key(VK_BACKSPACE, false, false, true);
  EXPECT_EQ(Text(311), "delta");
}

TEST_F(DialogFrameTest, UndoOutsideTheRememberedFieldChangesNothingAndWarns) {
  Open(311);
  Set(311, "alpha");
  Focus(229);
  g_tunes.clear();
  // Sent straight to the dialog while a button has the focus. Undo must neither write the
  // remembered "alpha" into the button nor touch 311; the single tune is the warning.
  WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(IDM_KEY_UNDO), nullptr);
  gui::PumpUntilIdle();
  EXPECT_EQ(FieldWindowText(Field(229)), "~Beep");
  EXPECT_EQ(Text(311), "alpha");
  EXPECT_EQ(g_tunes.size(), 1u);
}

TEST_F(DialogFrameTest, ZapRemovesFromTheCursorToTheEnd) {
  Open(311);
  Set(311, "Hello world");
  WinSendMsg(Field(311), EM_SETSEL, MPFROM2SHORT(5, 5), nullptr);
  // Ctrl+Delete, the Zap key.
  Key(VK_DELETE, false, true);
  EXPECT_EQ(Text(311), "Hello");
  // A selection is collapsed to its end first.
  Set(311, "Hello world");
  // The selection runs from 2 to 7; collapsed to 7 it leaves the first seven characters, "Hello
  // w", so the selected text itself survives.
  WinSendMsg(Field(311), EM_SETSEL, MPFROM2SHORT(2, 7), nullptr);
  Key(VK_DELETE, false, true);
  EXPECT_EQ(Text(311), "Hello w");
  // In a multi-line field: from the cursor on.
  Focus(315);
  Set(315, "first line\nsecond");
  // The multi-line field has its own selection message. From position 5 the rest of the first
  // line, the line break and the second line all go.
  WinSendMsg(Field(315), MLM_SETSEL, MPFROMLONG(5), MPFROMLONG(5));
  WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(IDM_KEY_ZAP), nullptr);
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(315), "first");
}

TEST_F(DialogFrameTest, CloseFromTheSystemMenuOrWmCloseIsCancelAndChecksNothing) {
  for (ULONG how : {0u, 1u}) {
    SCOPED_TRACE(how);
    boxes_.clear();
    // WinDlgBox does not return until the dialog is dismissed, so the user's part is played from
    // this hook. The closing message is posted, not sent, so that the dialog takes it from its
    // queue.
    gui::SetModalHook([&](HWND d) {
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(d, 302));
      // A date that cannot be read would raise a box if the field were checked; the empty boxes_
      // afterwards shows that closing skipped the check.
      WinSetWindowText(WinWindowFromID(d, 302), "flurbday");
      gui::PumpUntilIdle();
      if (how == 0) {
        WinPostMsg(d, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
      } else {
        WinPostMsg(d, WM_CLOSE, nullptr, nullptr);
      }
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client_, &NoteDialogProc, 0, 101, &dialogState_), 0u);
    gui::SetModalHook(nullptr);
    gui::PumpUntilIdle();
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(DialogFrameTest, OkDismissesWithOneAndBothCancelsWithZero) {
  for (const auto& [button, result] : {std::pair{1u, 1u}, {2u, 0u}, {12u, 0u}}) {
    SCOPED_TRACE(button);
    // The init-capture copies the button because C++17 does not let a lambda capture a structured
    // binding by name.
    gui::SetModalHook([b = button](HWND d) { WinPostMsg(d, WM_COMMAND, MPFROMSHORT(b), nullptr); });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client_, &NoteDialogProc, 0, 101, &dialogState_), result);
    gui::SetModalHook(nullptr);
  }
}

// --- fields left with a bad value ---------------------------------------------------

TEST_F(DialogFrameTest, AnEndBeforeTheStartIsReportedWhenLeftAndTakesTheFocusBack) {
  sys::SetFixedNow(At(9, 0, 0));
  dialogState_.note.granularity = kUnitMinute;
  Open(301);
  // The end tested below, 9:30, lies before this start of 10:00 on the same day.
  Set(301, "10:00");
  Focus(302);
  Set(302, Shown(kUnitMinute, At(9, 30, 0)).c_str());  // a date: not read forward from the start
  Focus(311);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Must be later than starting time.");
  EXPECT_EQ(FocusId(), 302u);
  // Cancel (either of the two) leaves it without a word.
  for (ULONG cancel : {2u, 12u}) {
    boxes_.clear();
    // Going back to 302 gives it the focus to lose again; its bad end is still there, so silence
    // can only come from the button the focus moves to.
    Focus(302);
    Focus(cancel);
    EXPECT_TRUE(boxes_.empty()) << cancel;
    EXPECT_EQ(FocusId(), cancel);
  }
}

TEST_F(DialogFrameTest, TwoBadFieldsDoNotTakeTheFocusFromEachOther) {
  Open(301);
  Set(301, "flurbday");
  // Priority 150 is over the limit of 100, but it is set while 301 has the focus, so nothing
  // checks it yet.
  Set(316, "150");
  Focus(316);
  // Leaving 301 raises its box and sends the focus back, which makes 316 lose the focus as well.
  // If that loss were checked too, there would be a second box and the two fields would fight over
  // the focus.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(FocusId(), 301u);
  // The priority, left only because the focus went back, is checked when
  // the user leaves it.
  boxes_.clear();
  Set(301, "tomorrow");
  Focus(316);
  EXPECT_TRUE(boxes_.empty());
  Focus(311);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Value must be between 1 and 100.");
  EXPECT_EQ(FocusId(), 316u);
}

// --- assist keys through the keyboard ------------------------------------------------------

TEST_F(DialogFrameTest, F4InTheStartFieldGivesTheFirstWholeStepTenMinutesAhead) {
  // Ten minutes on is 10:03:20. Cut to the minute that gives 10:03, and cut to the hour 10:00, the
  // two values expected below.
  sys::SetFixedNow(At(9, 53, 20));
  for (int unit : {kUnitMinute, kUnitHour}) {
    SCOPED_TRACE(unit);
    dialogState_.note.granularity = static_cast<int16_t>(unit);
    // The second pass reuses the open dialog, so the changed granularity must be read from the
    // note when the key is pressed.
    if (!dialog_) Open(301);
    Focus(301);
    Key(VK_F4);
    const uint32_t expected = unit == kUnitMinute ? At(10, 3, 0) : At(10, 0, 0);
    EXPECT_EQ(Text(301), Shown(unit, expected));
  }
}

TEST_F(DialogFrameTest, NumberKeysStepWithinTheBounds) {
  Open(316);
  // F4 fills in the default priority, 5; F7 steps down and F8 up, and both stop at the bounds 1
  // and 100.
  Key(VK_F4);
  EXPECT_EQ(Text(316), "5");
  Set(316, "1");
  Key(VK_F7);
  EXPECT_EQ(Text(316), "1");
  Key(VK_F8);
  EXPECT_EQ(Text(316), "2");
  Set(316, "100");
  Key(VK_F8);
  EXPECT_EQ(Text(316), "100");
  Key(VK_F7);
  EXPECT_EQ(Text(316), "99");
  // Earlier, Later and Verify are not offered for numbers: the keys do
  // nothing, and the commands step as Smaller and Bigger do or warn.
  Key(VK_F5);
  EXPECT_EQ(Text(316), "99");
  // Later acts as Bigger here, taking 99 to 100. The command is sent directly because its key is
  // not offered in a number field.
  WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(IDM_KEY_LATER), nullptr);
  EXPECT_EQ(Text(316), "100");
  g_tunes.clear();
  WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(IDM_KEY_VERIFY), nullptr);
  EXPECT_EQ(g_tunes.size(), 1u);
}

TEST_F(DialogFrameTest, ADateThatCannotBeReadBlocksTheStepKeysButNotDefault) {
  sys::SetFixedNow(At(9, 53, 20));
  dialogState_.note.granularity = kUnitMinute;
  Open(301);
  Set(301, "flurbday");
  // A step starts from the date in the field, so with an unreadable one F5 leaves the text alone.
  // F4 needs no old value and simply replaces it.
  Key(VK_F5);
  EXPECT_EQ(Text(301), "flurbday");
  Key(VK_F4);
  EXPECT_EQ(Text(301), Shown(kUnitMinute, At(10, 3, 0)));
}

TEST_F(DialogFrameTest, TuneFieldDefaultAndVerify) {
  // Static so that the lambda below can use it without a capture. It therefore keeps its contents
  // between runs and is cleared first.
  static std::vector<std::string> played;
  played.clear();
  // Only playTune is replaced; the other services are copied over as they were.
  DialogServices services = GetDialogServices();
  services.playTune = [](const char* tune) { played.push_back(tune); };
  SetDialogServices(services);
  Open(474);
  Key(VK_F4);
  EXPECT_EQ(Text(474), "T1800<CAB");
  // Verify plays the text; a date field warns instead.
  Set(474, "T1200CDE");
  Key(VK_F9);
  EXPECT_EQ(played, std::vector<std::string>{"T1200CDE"});
  Focus(301);
  g_tunes.clear();
  WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(IDM_KEY_VERIFY), nullptr);
  // The warning goes through the tune queue and Verify's playing through playTune, so the two
  // counts tell them apart: one warning, and still just the one tune played.
  EXPECT_EQ(g_tunes.size(), 1u);
  EXPECT_EQ(played.size(), 1u);
}

TEST_F(DialogFrameTest, DefaultOnThePrintDestinationFollowsThePrinter) {
  for (bool printer : {true, false}) {
    SCOPED_TRACE(printer);
    if (printer) {
      ProcessContext().flags |= kContextPrinterAvailable;
    } else {
      // The complement is computed as an int, so the cast brings it back to the width of flags.
      ProcessContext().flags &= static_cast<uint16_t>(~kContextPrinterAvailable);
    }
    if (!dialog_) Open(553);
    // Each pass starts with 553 checked, so the button found checked afterwards was chosen by
    // Default: 552 with a printer, 551 without.
    WinCheckButton(dialog_, 553, 1);
    Focus(553);
    DateParseStatus status{};
    HandleAssistButton(dialog_, IDM_KEY_DEFAULT, &dialogState_, &status);
    gui::PumpUntilIdle();
    const ULONG expected = printer ? 552 : 551;
    EXPECT_EQ(status.buttonId, expected);
    EXPECT_EQ(WinQueryButtonCheckstate(dialog_, expected), 1);
  }
}

TEST_F(DialogFrameTest, KeyStatesFollowTheFocus) {
  Open(301);
  const HWND menu = WinWindowFromID(dialog_, FID_MENU);
  // A date field can be stepped but has nothing to find. On the button 229 stepping and Cut go
  // grey, while Default and Undo stay.
  EXPECT_TRUE(WinIsMenuItemEnabled(menu, IDM_KEY_BIGGER));
  EXPECT_FALSE(WinIsMenuItemEnabled(menu, IDM_KEY_FIND));
  Focus(229);
  EXPECT_FALSE(WinIsMenuItemEnabled(menu, IDM_KEY_BIGGER));
  EXPECT_TRUE(WinIsMenuItemEnabled(menu, IDM_KEY_DEFAULT));
  EXPECT_TRUE(WinIsMenuItemEnabled(menu, IDM_KEY_UNDO));
  EXPECT_FALSE(WinIsMenuItemEnabled(menu, IDM_KEY_CUT));
  // The Default button stays usable beside its menu item.
  EXPECT_TRUE(WinIsWindowEnabled(Field(84)));
}

// --- the time ruler's span ----------------------------------------------------------------

TEST_F(DialogFrameTest, ARulerSpanOnTheStartFieldReadsTheDayAtBothTimes) {
  sys::SetFixedNow(At(8, 0, 0));
  dialogState_.note.granularity = kUnitMinute;
  Open(301);
  Set(301, Shown(kUnitDay, At(0, 0, 0, 6)).c_str());
  // The span comes as seconds since midnight: 32400 is 9:00 and 37800 is 10:30. The day is taken
  // from the field, May 6th, not from the clock's May 4th.
  WinSendMsg(dialog_, UM_TIMERULEPICK, MPFROMLONG(9 * 3600), MPFROMLONG(10 * 3600 + 1800));
  gui::PumpUntilIdle();
  char end[kTimeTextSize] = {};
  FormatTimeText(kUnitMinute, At(10, 30, 0, 6), ProcessContext().dateFormat | 0x0800, end);
  // The start is expected in the hour form and the end in the minute form, joined by " to ".
  EXPECT_EQ(Text(301), Shown(kUnitHour, At(9, 0, 0, 6)) + " to " + end);
  EXPECT_EQ(FocusId(), 301u);
  // Leaving it reads the range back into the note.
  Focus(311);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(dialogState_.note.startTime, At(9, 0, 0, 6));
  EXPECT_EQ(dialogState_.note.endTime, At(10, 30, 0, 6));
}

}  // namespace
}  // namespace olm

namespace olm {
namespace {

// --- the client window's side ---------------------------------------------------------

TEST_F(DialogFrameTest, ARulerPickBringsADialogOffTheScreenToTheMiddleOfTheClient) {
  SizeClient(600, 400);
  Open(301);
  // Window positions count from the lower left corner, so negative values push the dialog off the
  // left and bottom of the screen.
  WinSetWindowPos(dialog_, 0, -80, -60, 0, 0, SWP_MOVE);
  gui::PumpUntilIdle();
  WinSendMsg(client_, UM_TIMERULEPICK, nullptr, nullptr);
  gui::PumpUntilIdle();
  SWP dialog{}, client{};
  WinQueryWindowPos(dialog_, &dialog);
  WinQueryWindowPos(client_, &client);
  POINTL origin{0, 0};
  // The client's position is relative to its frame and the dialog's to the desktop, so the
  // client's origin is mapped to the desktop before the centres are compared.
  WinMapWindowPoints(client_, HWND_DESKTOP, &origin, 1);
  EXPECT_GE(dialog.x, 0);
  EXPECT_GE(dialog.y, 0);
  // Halving odd sizes drops a pixel here and there, hence the tolerance of 2.
  EXPECT_NEAR(dialog.x + dialog.cx / 2, origin.x + client.cx / 2, 2);
  EXPECT_NEAR(dialog.y + dialog.cy / 2, origin.y + client.cy / 2, 2);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), dialog_);
}

TEST_F(DialogFrameTest, TheEditMenuFollowsTheNoteAndTheUndoKind) {
  const HWND bar = WinWindowFromID(frame_, FID_MENU);
  MENUITEM item{};
  // The submenu's handle is asked of the action bar, since WM_INITMENU below has to carry it.
  ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_EDIT_MENU, TRUE), MPFROMP(&item)));
  const HWND edit = item.hwndSubMenu;
  ASSERT_NE(edit, 0u);
  SetUndoKind(5711);
  // Sent by hand as if the menu were being pulled down; the client enables the items and words the
  // Undo item at that moment, so it is sent again after each change.
  WinSendMsg(client_, WM_INITMENU, MPFROMSHORT(IDM_EDIT_MENU), MPFROMHWND(edit));
  // No note is cursored in the summary and none is on the clipboard.
  for (ULONG id : {IDM_CUT, IDM_COPY, IDM_DELETE, IDM_CREATEANOTHER, IDM_REVISE, IDM_MARKDONE, IDM_MEMO, IDM_DIAL,
                   IDM_PASTE}) {
    EXPECT_FALSE(WinIsMenuItemEnabled(edit, id)) << id;
  }
  EXPECT_TRUE(WinIsMenuItemEnabled(edit, IDM_UNDO));
  char text[64] = {};
  WinSendMsg(edit, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_UNDO, sizeof text), MPFROMP(text));
  EXPECT_STREQ(text, "~Undo Paste\tAlt+Backspace");
  // Nothing to undo.
  SetUndoKind(5719);
  WinSendMsg(client_, WM_INITMENU, MPFROMSHORT(IDM_EDIT_MENU), MPFROMHWND(edit));
  EXPECT_FALSE(WinIsMenuItemEnabled(edit, IDM_UNDO));
  // Leaves no undo kind behind for a later test.
  SetUndoKind(0);
}

TEST_F(DialogFrameTest, PasteIsOfferedWhileTheClipboardHoldsANote) {
  const HWND bar = WinWindowFromID(frame_, FID_MENU);
  MENUITEM item{};
  ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_EDIT_MENU, TRUE), MPFROMP(&item)));
  const HWND edit = item.hwndSubMenu;
  NoteRecord note;
  InitNoteRecord(&note);
  SetFieldText(note.what, "Lunch");
  int status = 0;
  ASSERT_EQ(PutNoteOnClipboard(hab_, note, nullptr, &status), 0);
  WinSendMsg(client_, WM_INITMENU, MPFROMSHORT(IDM_EDIT_MENU), MPFROMHWND(edit));
  EXPECT_TRUE(WinIsMenuItemEnabled(edit, IDM_PASTE));
  // Text alone is no note: Paste goes grey, and chosen anyway it says so.
  ASSERT_TRUE(gui::SetClipboardText("Lunch"));
  WinSendMsg(client_, WM_INITMENU, MPFROMSHORT(IDM_EDIT_MENU), MPFROMHWND(edit));
  EXPECT_FALSE(WinIsMenuItemEnabled(edit, IDM_PASTE));
  // A command sent directly gets past the grey menu item, so the Paste handler has to look at the
  // clipboard itself.
  WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(IDM_PASTE), nullptr);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Sorry, no note on clipboard."});
}

TEST_F(DialogFrameTest, TheFramesMenusAreSubclassed) {
  for (ULONG id : {FID_MENU, FID_SYSMENU}) {
    const HWND menu = WinWindowFromID(frame_, id);
    ASSERT_NE(menu, 0u);
    // Subclassing replaces the window procedure, so the pointer stored in the menu window shows
    // whether it took place.
    EXPECT_EQ(reinterpret_cast<PFNWP>(WinQueryWindowPtr(menu, QWP_PFNWP)), &MenuSubclassProc) << id;
  }
}

}  // namespace
}  // namespace olm
