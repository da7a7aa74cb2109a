// The time ruler and the small assist buttons of the note entry dialog
// (2100), the phone book entry (2970), Reminder Options (2112) and Repeat
// Note (2113), made from the program's own templates in front of a real
// client window: the ruler is dragged with the mouse and the picked span
// must reach the time fields and, once a field is left, the note; a time
// typed into a field must move the ruler's mark. The client window's
// tracking does the validating, as in the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/app/client_context.h"
#include "client/app/tests/client_window_rig.h"
#include "client/core/date_time_text.h"
#include "client/dialogs/note_entry.h"
#include "client/dialogs/note_options.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/field_checks.h"
#include "client/views/time_rule_scale.h"
#include "foundation/context_file.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/surface.h"
#include "platform/system/clock.h"
#include "tests/support/fixed_zone_times.h"

namespace olm {
namespace {

constexpr uint32_t kHour = 3600;
constexpr ULONG kRuler = 55;

// 1998-05-04 (a Monday) at h:m in the fixed zone.
uint32_t At(int h, int m) { return testing::LocalTime(1998, 5, 4, h, m); }

class NoteEntryRulerTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    ClientWindowRig::SetUp();
    DefaultContextRecord();
    sys::SetFixedNow(At(7, 0));
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return static_cast<ULONG>(MBID_YES);
    });
    MakeMainWindow(5);
    ResetClientState(&dialogState_, 5);
    dialogState_.anchorBlock = hab_;
    dialogState_.dialogAccel = state_.dialogAccel;
    NoteRecord& note = dialogState_.note;
    InitNoteRecord(&note);
    note.controlNumber = 77;
    note.type = kNoteAppointment;
    note.granularity = kUnitMinute;
    note.startTime = At(9, 0);
    note.endTime = At(10, 0);
    note.duration = kHour;
    note.postType = kPostDetailed;
    dialogState_.editNote = &note;
    dialogState_.entryMode = 2;
  }
  void TearDown() override {
    if (dialog_ && WinIsWindow(hab_, dialog_)) WinDestroyWindow(dialog_);
    SetNoteDialogOpen(false);
    gui::SetMessageBoxHook(nullptr);
    sys::SetNowSource(nullptr);
    DefaultContextRecord();
    ClientWindowRig::TearDown();
  }

  // The dialog `id`, modeless and active in front of the client window.
  void Open(ULONG id) {
    PFNWP proc = &NoteEntryDialogProc;
    if (id == 2112) proc = &ReminderOptionsDialogProc;
    if (id == 2113) proc = &RepeatNoteDialogProc;
    dialog_ = WinLoadDlg(HWND_DESKTOP, client_, proc, 0, id, &dialogState_);
    ASSERT_NE(dialog_, 0u);
    WinShowWindow(dialog_, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, dialog_);
    gui::PumpUntilIdle();
  }
  HWND Control(ULONG id) { return WinWindowFromID(dialog_, id); }
  std::string Text(ULONG id) { return FieldWindowText(Control(id)); }
  void Focus(ULONG id) {
    WinSetFocus(HWND_DESKTOP, Control(id));
    gui::PumpUntilIdle();
  }
  void Type(ULONG id, const std::string& text) {
    Focus(id);
    WinSetWindowText(Control(id), "");
    for (char c : text) gui::InjectChar(static_cast<UCHAR>(c));
    gui::PumpUntilIdle();
  }
  ULONG FocusId() { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }
  const TimeRuleState& Ruler() { return *static_cast<TimeRuleState*>(WinQueryWindowPtr(Control(kRuler), 0)); }

  void Mouse(HWND window, gui::MouseAction action, LONG x, LONG y, int button = 1) {
    gui::MouseEvent e;
    e.action = action;
    e.button = button;
    e.pos = POINTL{x, y};
    WinMapWindowPoints(window, HWND_DESKTOP, &e.pos, 1);
    gui::InjectMouse(e);
    gui::PumpUntilIdle();
  }
  // A drag along the ruler from one time of day to another.
  void DragRuler(uint32_t from, uint32_t to) {
    const HWND ruler = Control(kRuler);
    const LONG x0 = TimeRuleXOfTime(Ruler(), from), x1 = TimeRuleXOfTime(Ruler(), to);
    Mouse(ruler, gui::MouseAction::kPress, x0, 4);
    Mouse(ruler, gui::MouseAction::kMove, (x0 + x1) / 2, 4);
    Mouse(ruler, gui::MouseAction::kMove, x1, 4);
    Mouse(ruler, gui::MouseAction::kRelease, x1, 4);
  }
  // A click on a small button, the way the mouse gives it.
  void ClickButton(ULONG id) {
    SWP swp{};
    WinQueryWindowPos(Control(id), &swp);
    Mouse(Control(id), gui::MouseAction::kPress, swp.cx / 2, swp.cy / 2);
    Mouse(Control(id), gui::MouseAction::kRelease, swp.cx / 2, swp.cy / 2);
  }
  std::string Shown(int unit, uint32_t t, uint16_t extra = 0) {
    char out[kTimeTextSize] = {};
    FormatTimeText(unit, t, ClientContext().dateFormat | extra, out);
    return out;
  }
  void RenderIfAsked(const std::string& name) {
    const char* dir = std::getenv("ZORVEL_TEST_PNG_DIR");
    if (!dir || !*dir) return;
    gui::PumpUntilIdle();
    EXPECT_TRUE(RenderPng(dialog_, std::string(dir) + "/" + name + ".png"));
  }

  HWND dialog_ = 0;
  ClientState dialogState_;
  std::vector<std::string> boxes_;
};

TEST_F(NoteEntryRulerTest, DraggingTheRulerSetsStartAndEndOfTheNote) {
  Open(2100);
  ASSERT_TRUE(WinIsWindowVisible(Control(kRuler)));
  // The ruler opens over the office hours with the note's span marked.
  EXPECT_EQ(Ruler().rangeStart, 8 * kHour);
  EXPECT_EQ(Ruler().rangeEnd, 17 * kHour);
  EXPECT_TRUE(Ruler().markShown);
  EXPECT_EQ(Ruler().markStart, 9 * kHour);
  EXPECT_EQ(Ruler().markEnd, 10 * kHour);
  RenderIfAsked("note_entry_ruler");

  Focus(301);
  DragRuler(13 * kHour, 15 * kHour + 1800);
  EXPECT_EQ(FocusId(), 301u);
  EXPECT_EQ(Text(301), Shown(kUnitHour, At(13, 0)) + " to " + Shown(kUnitMinute, At(15, 30), 0x0800));
  EXPECT_EQ(Ruler().markStart, 13 * kHour);
  EXPECT_EQ(Ruler().markEnd, 15 * kHour + 1800);
  // Leaving the field reads the span into the note; OK keeps it.
  Focus(312);
  EXPECT_EQ(dialogState_.note.startTime, At(13, 0));
  EXPECT_EQ(dialogState_.note.endTime, At(15, 30));
  WinSendMsg(dialog_, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
  gui::PumpUntilIdle();
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(dialogState_.storeCode, kScheduleNote);
  EXPECT_EQ(dialogState_.note.startTime, At(13, 0));
  EXPECT_EQ(dialogState_.note.endTime, At(15, 30));
  EXPECT_EQ(dialogState_.note.duration, 2 * kHour + 1800);
}

// While a time field holds text that does not read, a span from the ruler
// is dropped, as the Earlier and Later keys are.
TEST_F(NoteEntryRulerTest, AFieldThatDoesNotReadStopsTheRulersPick) {
  Open(2100);
  WinSetWindowText(Control(303), "half past never");
  Focus(301);
  const std::string before = Text(301);
  DragRuler(13 * kHour, 14 * kHour);
  EXPECT_EQ(Text(301), before);
  EXPECT_EQ(Text(303), "half past never");
  EXPECT_EQ(dialogState_.note.startTime, At(9, 0));
}

TEST_F(NoteEntryRulerTest, TypedTimesMoveTheRulersMark) {
  Open(2100);
  Type(301, Shown(kUnitMinute, At(11, 0)));
  Type(302, Shown(kUnitMinute, At(12, 30)));
  Focus(312);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(dialogState_.note.startTime, At(11, 0));
  EXPECT_EQ(dialogState_.note.endTime, At(12, 30));
  EXPECT_TRUE(Ruler().markShown);
  EXPECT_EQ(Ruler().markStart, 11 * kHour);
  EXPECT_EQ(Ruler().markEnd, 12 * kHour + 1800);
  // A start before the office hours is marked from the ruler's start.
  Type(301, Shown(kUnitMinute, At(6, 0)));
  Focus(312);
  EXPECT_EQ(Ruler().markStart, 8 * kHour);
}

// The smaller dialogs pick one time each: 2112 the deferral, 2113 the next
// time of a periodic repeat (on the day the field shows). Only the press
// counts.
TEST_F(NoteEntryRulerTest, TheSmallerDialogsPickOneTimeIntoTheirField) {
  NoteRecord& note = dialogState_.note;
  note.periodMask = 0;
  note.period = 2 * 86400;  // periodically, every two days
  const struct {
    ULONG dialog, field;
    uint16_t markFlags;
    uint32_t picked;
  } cases[] = {{2112, 305, 0x08, At(14, 0)}, {2113, 304, 0x02, At(14, 0) + 2 * 86400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    Open(c.dialog);
    ASSERT_TRUE(WinIsWindowVisible(Control(kRuler)));
    EXPECT_EQ(Ruler().markFlags, c.markFlags);
    Focus(c.field);
    DragRuler(14 * kHour, 16 * kHour);
    EXPECT_EQ(FocusId(), c.field);
    NoteRecord read = note;
    EXPECT_EQ(CheckDialogField(dialog_, Control(c.field), Text(c.field), c.field, kCheckQuietly, &read), 0)
        << Text(c.field);
    EXPECT_EQ(c.field == 305 ? read.deferTime : read.endTime, c.picked) << Text(c.field);
    RenderIfAsked("ruler_" + std::to_string(c.dialog));
    WinDestroyWindow(dialog_);
    dialog_ = 0;
    dialogState_.editNote = &note;
  }
}

TEST_F(NoteEntryRulerTest, TheRepeatRulerStandsOnlyWhileATimeCanBeTyped) {
  dialogState_.note.periodMask = 7;  // weekly
  Open(2113);
  EXPECT_FALSE(WinIsWindowVisible(Control(kRuler)));
  const struct {
    ULONG button;
    bool ruler;
  } steps[] = {{951, true}, {962, false}, {956, true}, {959, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.button);
    WinSendMsg(Control(s.button), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    gui::PumpUntilIdle();
    EXPECT_EQ(WinIsWindowVisible(Control(kRuler)) != 0, s.ruler);
  }
}

TEST_F(NoteEntryRulerTest, TheDesktopFlagHidesTheRulerAndThePhoneBookEntryNeverShowsIt) {
  for (ULONG id : {2100u, 2112u, 2113u, 2970u}) {
    SCOPED_TRACE(id);
    dialogState_.note.periodMask = 0;
    dialogState_.note.period = 86400;
    ContextRecord context = ClientContext();
    context.flags2 = static_cast<uint16_t>(id == 2970 ? 0 : context.flags2 | 0x0040);
    SetClientContext(context);
    Open(id);
    ASSERT_NE(Control(kRuler), 0u);
    EXPECT_FALSE(WinIsWindowVisible(Control(kRuler)));
    EXPECT_EQ(WinIsWindowEnabled(Control(kRuler)) != 0, id == 2970);
    WinDestroyWindow(dialog_);
    dialog_ = 0;
    SetNoteDialogOpen(false);
    dialogState_.editNote = &dialogState_.note;
    DefaultContextRecord();
  }
}

// The small buttons carry the frame's glyphs and act on the focused field
// without taking the focus from it.
TEST_F(NoteEntryRulerTest, TheSmallButtonsActOnTheFocusedField) {
  for (ULONG id : {2100u, 2970u, 2112u, 2113u}) {
    SCOPED_TRACE(id);
    Open(id);
    const struct {
      ULONG button;
      const char* glyph;
    } glyphs[] = {{82, "\x0F"}, {85, "\x11"}, {84, "\x04"}, {86, "\x10"}};
    for (const auto& g : glyphs) {
      ASSERT_NE(Control(g.button), 0u) << g.button;
      char text[8] = {};
      WinQueryWindowText(Control(g.button), sizeof text, text);
      EXPECT_STREQ(text, g.glyph) << g.button;
      EXPECT_TRUE(WinIsWindowVisible(Control(g.button))) << g.button;
      EXPECT_FALSE(WinQueryWindowULong(Control(g.button), QWL_STYLE) & WS_TABSTOP) << g.button;
    }
    WinDestroyWindow(dialog_);
    dialog_ = 0;
    SetNoteDialogOpen(false);
    dialogState_.editNote = &dialogState_.note;
  }

  Open(2100);
  Focus(301);
  ClickButton(86);  // Later: a day later at the note's minute granularity
  EXPECT_EQ(FocusId(), 301u);
  const std::string later = Text(301);
  EXPECT_NE(later, Shown(kUnitMinute, At(9, 0)));
  ClickButton(85);  // Earlier
  EXPECT_EQ(FocusId(), 301u);
  EXPECT_EQ(Text(301), Shown(kUnitMinute, At(9, 0)));
  ClickButton(84);  // Default
  EXPECT_EQ(FocusId(), 301u);
  EXPECT_FALSE(Text(301).empty());
  // A start that does not read: Earlier is dropped, Default still works.
  Type(301, "nonsense word");
  ClickButton(85);
  EXPECT_EQ(Text(301), "nonsense word");
  ClickButton(84);
  EXPECT_NE(Text(301), "nonsense word");
}

// "Memo attached..." is drawn by the dialog in its own colours.
TEST_F(NoteEntryRulerTest, TheMemoButtonIsPaintedByTheDialog) {
  SetSchemeColor(5, 0, 0x30A050);
  for (ULONG id : {2100u, 2970u}) {
    SCOPED_TRACE(id);
    dialogState_.note.memoNumber = 12;
    Open(id);
    const HWND memo = Control(252);
    ASSERT_TRUE(WinIsWindowVisible(memo));
    EXPECT_EQ(WinQueryWindowULong(memo, QWL_STYLE) & BS_PRIMARYSTYLES, static_cast<ULONG>(BS_USERBUTTON));
    gui::PumpUntilIdle();
    // A point inside the button, left of its centred text.
    POINTL p{2, 2};
    WinMapWindowPoints(memo, dialog_, &p, 1);
    uint32_t pixel = 0;
    gui::WithWindowCanvas(dialog_, [&](gui::Canvas* c) {
      if (c) pixel = c->PixelAt(p.x, c->Height() - 1 - p.y) & 0xFFFFFF;
    });
    EXPECT_EQ(pixel, 0x30A050u);
    RenderIfAsked("memo_button_" + std::to_string(id));
    WinDestroyWindow(dialog_);
    dialog_ = 0;
    SetNoteDialogOpen(false);
    dialogState_.editNote = &dialogState_.note;
  }
}

}  // namespace
}  // namespace olm
