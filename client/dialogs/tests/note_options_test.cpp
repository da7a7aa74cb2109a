// The note entry's smaller dialogs, driven through the window layer: the
// repeat rules that land in the note, the reminder options, the type
// dialogs with their icon buttons, and the features dialog's choices.
#include "client/dialogs/note_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client/core/date_time_text.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/string_loading.h"
#include "foundation/context_file.h"
#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/pm.h"
#include "platform/gui/qt/canvas_qimage.h"

namespace olm {
namespace {

// 2030-06-04 (a Tuesday) at h:m.
uint32_t At(int h, int m, int day = 4, int month = 6) {
  // The fields count the way struct tm does: years from 1900 and months from 0. So 130 is 2030,
  // and the default month 6 is stored as 5 for June. Callers pass months as 1 to 12; the seconds
  // stay 0 from the initializer.
  BrokenDownTime bt{};
  bt.year = 130;
  bt.month = month - 1;
  bt.day = day;
  bt.hour = h;
  bt.minute = m;
  return MakeTime(&bt);
}

// Formats with the client's current date format, the same setting the dialogs work with, so a test
// can type or expect a date without fixing one notation.
std::string Shown(int unit, uint32_t t) {
  char out[kTimeTextSize] = {};
  FormatTimeText(unit, t, ClientContext().dateFormat, out);
  return out;
}

// Run names the dialog and its script, WinDlgBox opens the dialog, and the modal hook hands the
// window to the script. The script clicks and types through the helpers, and the test then checks
// note_, boxes_ and the dialog's result.
class NoteOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt reads this variable when its application object is created, so it is set before the first
    // window call. The offscreen platform lets the tests run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    DefaultContextRecord();
    LoadStringById(hab_, 1000);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    InitNoteRecord(&note_);
    note_.controlNumber = 41;
    note_.type = kNoteAppointment;
    note_.startTime = At(9, 0);
    note_.endTime = At(10, 0);
    note_.granularity = kUnitMinute;
    // The dialogs reach the note through this pointer, so their results show up in note_. Tests
    // that compare the pointer afterwards make sure a dialog did not leave it on some other
    // record.
    state_.editNote = &note_;
    // Each box is answered at once with answer_, so none waits for a user, and its text is kept
    // for the test to compare.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return answer_;
    });
    gui::SetModalHook([this](HWND window) {
      // Only the dialog named by dialogId_ is driven; any other modal window passes through this
      // hook untouched.
      if (WinQueryWindowUShort(window, QWS_ID) == dialogId_ && script_) {
        // The local copy keeps the callable alive while it runs, whatever happens to script_ in
        // the meantime.
        auto script = script_;
        script(window);
        // A script that leaves its dialog open would keep WinDlgBox from returning, so a cancel is
        // posted for the dialog's own loop to pick up. Tests rely on this: a refused OK shows up
        // as result 0, which is what the cancel gives.
        if (WinIsWindow(hab_, window)) WinPostMsg(window, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
      }
    });
  }
  void TearDown() override {
    // The hooks capture this, so they are removed before the fixture goes away. The message queue
    // is destroyed before the anchor block it was created from.
    gui::SetModalHook({});
    gui::SetMessageBoxHook(nullptr);
    if (hmq_) WinDestroyMsgQueue(hmq_);
    if (hab_) WinTerminate(hab_);
  }

  // Returns the value the dialog ends with: 1 for an accepted OK, 0 for a cancel, or a command id
  // in the features dialog. The script is cleared afterwards so that it cannot drive a later
  // dialog with the same id.
  ULONG Run(PFNWP proc, ULONG id, std::function<void(HWND)> script) {
    dialogId_ = id;
    script_ = std::move(script);
    const ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, proc, 0, id, &state_);
    script_ = nullptr;
    return result;
  }

  static void Click(HWND dialog, ULONG id) {
    WinSendMsg(WinWindowFromID(dialog, id), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    // Pumping handles whatever the click has posted, so the next step of a script sees the
    // dialog's updated state.
    gui::PumpUntilIdle();
  }
  // Enters the text as keystrokes instead of setting it, so the field's own input handling takes
  // part. InjectChar names no window, which is why the field needs the focus first; the old
  // content is removed so the new text does not add to it.
  static void Type(HWND dialog, ULONG id, const std::string& text) {
    const HWND field = WinWindowFromID(dialog, id);
    WinSetFocus(HWND_DESKTOP, field);
    WinSetWindowText(field, "");
    gui::PumpUntilIdle();
    for (char c : text) {
      gui::InjectChar(static_cast<UCHAR>(c));
      gui::PumpUntilIdle();
    }
  }
  // Sends the command straight to the dialog, without going through a button. It therefore also
  // reaches the dialog when the button is disabled.
  static void Press(HWND dialog, USHORT command) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(command), nullptr);
    gui::PumpUntilIdle();
  }
  static std::string Text(HWND dialog, ULONG id) {
    char text[100] = {};
    WinQueryWindowText(WinWindowFromID(dialog, id), sizeof text, text);
    return text;
  }
  void RenderPng(HWND window, const std::string& name) {
    // Pictures are written only when this variable names a folder; an ordinary run leaves no files
    // behind.
    const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
    if (!dir || !*dir) return;
    gui::PumpUntilIdle();
    gui::WithWindowCanvas(window, [&](gui::Canvas* c) {
      if (c) gui::qt::SaveCanvasPng(c, QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    });
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  ClientState state_;
  NoteRecord note_;
  std::vector<std::string> boxes_;
  // A question the test did not prepare for is answered No.
  ULONG answer_ = MBID_NO;
  ULONG dialogId_ = 0;
  std::function<void(HWND)> script_;
};

// --- repeat note -------------------------------------------------------------------

TEST_F(NoteOptionsTest, RepeatRulesLandInTheNote) {
  // Each case sets one rule and gives the two words expected in the note. Typing 3 as the week
  // count puts 3 in the upper byte of the mask, 0x0307, while weekly without a count gives 0x0007.
  // The monthly and yearly cases pick the same boxes and differ in one bit: 0x8204 plus 0x4000 is
  // 0xC204.
  struct Case {
    const char* what;
    std::function<void(HWND)> set;
    uint16_t periodMask;
    uint16_t periodFlags;
  } cases[] = {
      {"weekly, every third week",
       [](HWND d) {
         Click(d, 962);
         Type(d, 968, "3");
       },
       0x0307, 0},
      {"daily", [](HWND d) { Click(d, 961); }, 0x0006, 0},
      {"monthly on the 2nd and last Tuesday",
       [](HWND d) {
         Click(d, 953);
         for (ULONG id : {982, 989, 973}) Click(d, id);
       },
       0, 0x8204},
      {"yearly on the 2nd and last Tuesday",
       [](HWND d) {
         Click(d, 954);
         for (ULONG id : {982, 989, 973}) Click(d, id);
       },
       0, 0xC204},
  };
  for (const Case& c : cases) {
    // The note is rebuilt for each case. A rule left by the case before would make the dialog open
    // on that rule, and the check of "Do not repeat" below would fail.
    InitNoteRecord(&note_);
    note_.controlNumber = 41;
    note_.type = kNoteAppointment;
    note_.startTime = At(9, 0);
    note_.endTime = At(10, 0);
    note_.granularity = kUnitMinute;
    const NoteRecord before = note_;
    boxes_.clear();
    const ULONG result = Run(&RepeatNoteDialogProc, kRepeatNoteDialogId, [&](HWND d) {
      // A note without a rule opens on "Do not repeat".
      EXPECT_TRUE(WinQueryButtonCheckstate(d, 959)) << c.what;
      // The rule controls are disabled under "Do not repeat", so this choice comes before the
      // case's own clicks. It repeats without a quit date, which is why periodCutoff is expected
      // to stay 0.
      Click(d, 958);
      c.set(d);
      Press(d, DID_OK);
    });
    EXPECT_EQ(result, 1u) << c.what;
    EXPECT_TRUE(boxes_.empty()) << c.what << ": " << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(note_.periodMask, c.periodMask) << c.what;
    EXPECT_EQ(note_.periodFlags, c.periodFlags) << c.what;
    EXPECT_EQ(note_.period, 0u) << c.what;
    EXPECT_EQ(note_.periodCutoff, 0u) << c.what;
    // Only the repeat fields change; the edited note is the note again.
    EXPECT_EQ(note_.endTime, before.endTime) << c.what;
    EXPECT_EQ(note_.startTime, before.startTime) << c.what;
    EXPECT_EQ(state_.editNote, &note_);
  }
}

TEST_F(NoteOptionsTest, AQuitDateWithoutTimeIsTheLastSecondOfThatDayAndShowsAsADay) {
  const std::string day = Shown(kUnitDay, At(0, 0, 20, 7));
  // An empty text would type nothing and the test would not exercise the quit date at all.
  ASSERT_FALSE(day.empty());
  EXPECT_EQ(Run(&RepeatNoteDialogProc, kRepeatNoteDialogId,
                [&](HWND d) {
                  // This choice repeats until a quit date, which is typed into field 306 below;
                  // 958 is the one without a date.
                  Click(d, 956);
                  Click(d, 962);
                  Type(d, 306, day);
                  Press(d, DID_OK);
                }),
            1u);
  EXPECT_EQ(note_.periodMask, 0x0007);
  // The last second is taken as the next midnight less one: 21 July 00:00:00 minus 1 is 20 July
  // 23:59:59.
  EXPECT_EQ(note_.periodCutoff, At(0, 0, 21, 7) - 1);
  std::string shown;
  // This script presses nothing, so the fixture's cancel closes the dialog. It reads back what the
  // stored rule looks like: the day alone, without 23:59:59.
  Run(&RepeatNoteDialogProc, kRepeatNoteDialogId, [&](HWND d) {
    shown = Text(d, 306);
    EXPECT_TRUE(WinQueryButtonCheckstate(d, 956));
    EXPECT_TRUE(WinQueryButtonCheckstate(d, 962));
    RenderPng(d, "repeat_note");
  });
  EXPECT_EQ(shown, Shown(kUnitDay, At(0, 0, 20, 7)));
  EXPECT_EQ(note_.periodCutoff, At(0, 0, 21, 7) - 1);  // Cancel changes nothing

  // "Do not repeat" clears the rule and the quit date.
  EXPECT_EQ(Run(&RepeatNoteDialogProc, kRepeatNoteDialogId,
                [&](HWND d) {
                  Click(d, 959);
                  EXPECT_FALSE(WinIsControlEnabled(d, 306));
                  EXPECT_FALSE(WinIsControlEnabled(d, 962));
                  Press(d, DID_OK);
                }),
            1u);
  EXPECT_EQ(note_.periodMask, 0);
  EXPECT_EQ(note_.periodFlags, 0);
  EXPECT_EQ(note_.periodCutoff, 0u);
}

TEST_F(NoteOptionsTest, AWeekdayRuleWithoutDaysAsksAndNoKeepsTheDialogOpen) {
  // After No the dialog is still open, and the fixture's cancel then ends it with 0. Exactly one
  // box shows that the question was not repeated.
  answer_ = MBID_NO;
  EXPECT_EQ(Run(&RepeatNoteDialogProc, kRepeatNoteDialogId,
                [&](HWND d) {
                  Click(d, 958);
                  Click(d, 953);
                  Press(d, DID_OK);
                }),
            0u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Cannot repeat note since 1st...Last and Monday...Sunday unchecked -- ok?");
  EXPECT_EQ(state_.editNote, &note_);
  // Yes turns the repetition off.
  note_.periodMask = 0x0006;
  // The daily mask set just above makes the clearing visible; with a mask of 0 the checks below
  // would pass even if Yes changed nothing.
  answer_ = MBID_YES;
  EXPECT_EQ(Run(&RepeatNoteDialogProc, kRepeatNoteDialogId,
                [&](HWND d) {
                  Click(d, 958);
                  Click(d, 953);
                  Press(d, DID_OK);
                }),
            1u);
  EXPECT_EQ(note_.periodMask, 0);
  EXPECT_EQ(note_.periodFlags, 0);
}

TEST_F(NoteOptionsTest, ABadFieldStopsOkWithTheFieldsError) {
  const NoteRecord before = note_;
  EXPECT_EQ(Run(&RepeatNoteDialogProc, kRepeatNoteDialogId,
                [&](HWND d) {
                  Click(d, 958);
                  Click(d, 962);
                  // 999 lies outside the range the week count accepts, so OK reports it and leaves
                  // the mask alone.
                  Type(d, 968, "999");
                  Press(d, DID_OK);
                }),
            0u);
  ASSERT_EQ(boxes_.size(), 1u);
  // Only the fixed part of the message is compared, so the test does not depend on the limits
  // named in it.
  EXPECT_NE(boxes_[0].find("Value must be between"), std::string::npos) << boxes_[0];
  EXPECT_EQ(note_.periodMask, before.periodMask);

  boxes_.clear();
  EXPECT_EQ(Run(&RepeatNoteDialogProc, kRepeatNoteDialogId,
                [&](HWND d) {
                  Click(d, 958);
                  Click(d, 951);
                  // Field 304 belongs to the choice clicked just before. The text cannot be read
                  // as an interval, so OK stops with one box and period stays 0.
                  Type(d, 304, "zzz qqq");
                  Press(d, DID_OK);
                }),
            0u);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(note_.period, 0u);
}

TEST_F(NoteOptionsTest, ARepetitionMadeFromAnotherNoteCannotTakeARule) {
  // A nonzero value here marks the note as a repetition of another one, and the dialog then
  // disables OK.
  note_.spareB = 17;
  // Starts as true so that the test fails if the script never runs.
  bool okEnabled = true;
  Run(&RepeatNoteDialogProc, kRepeatNoteDialogId, [&](HWND d) { okEnabled = WinIsControlEnabled(d, DID_OK); });
  EXPECT_FALSE(okEnabled);
}

// --- reminder options ---------------------------------------------------------------

TEST_F(NoteOptionsTest, ReminderOptionsSetStyleToneAndKeepTheNoteOnAnError) {
  note_.postType = 1;
  EXPECT_EQ(Run(&ReminderOptionsDialogProc, kReminderOptionsDialogId,
                [&](HWND d) {
                  EXPECT_TRUE(WinQueryButtonCheckstate(d, 342));
                  Click(d, 344);
                  Type(d, 346, "T1800<CAB");
                  // The style and the tone entered above are valid, but this field is not. OK must
                  // then store nothing: postType stays 1 and the tone stays empty.
                  Type(d, 305, "zzz qqq");
                  Press(d, DID_OK);
                }),
            0u);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(note_.postType, 1);
  EXPECT_EQ(FieldText(note_.chimeTone), "");

  boxes_.clear();
  EXPECT_EQ(Run(&ReminderOptionsDialogProc, kReminderOptionsDialogId,
                [&](HWND d) {
                  // The second opening starts from the unchanged note, so style and tone are
                  // entered again. Button 344 gives postType 3, just as 342 was shown checked for
                  // 1.
                  Click(d, 344);
                  Type(d, 346, "T1800<CAB");
                  RenderPng(d, "reminder_options");
                  Press(d, DID_OK);
                }),
            1u);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(note_.postType, 3);
  EXPECT_EQ(FieldText(note_.chimeTone), "T1800<CAB");
  EXPECT_EQ(note_.deferTime, 0u);
}

// --- types ---------------------------------------------------------------------------

TEST_F(NoteOptionsTest, TypesReadBackAsASingleTypeASetAllOrNone) {
  // No box gives kNoteAny and a single box gives the plain type. Several boxes give
  // kNoteTypeSetBit with one bit for each, and all six give 0 instead of a full set.
  struct Case {
    std::vector<ULONG> boxes;
    int type;
  } cases[] = {
      {{}, kNoteAny},
      {{243}, kNoteMeeting},
      {{241, 245}, kNoteTypeSetBit | 0x02 | 0x40},
      {{240, 241, 242, 243, 244, 245}, 0},
  };
  for (const Case& c : cases) {
    // With kNoteAny the boxes open unchecked, so each click in the case turns one on.
    note_.type = kNoteAny;
    EXPECT_EQ(Run(&NoteTypeDialogProc, kNoteTypesDialogId,
                  [&](HWND d) {
                    for (ULONG id : c.boxes) Click(d, id);
                    Press(d, DID_OK);
                  }),
              1u);
    EXPECT_EQ(note_.type, c.type);
  }
  // A set is shown box by box; "All" gives 0.
  note_.type = kNoteTypeSetBit | 0x08 | 0x10;
  EXPECT_EQ(Run(&NoteTypeDialogProc, kNoteTypesDialogId,
                [&](HWND d) {
                  EXPECT_TRUE(WinQueryButtonCheckstate(d, 242));
                  EXPECT_TRUE(WinQueryButtonCheckstate(d, 244));
                  EXPECT_FALSE(WinQueryButtonCheckstate(d, 240));
                  // This is the "All" button. It stores the type and ends the dialog with 1 by
                  // itself, with no OK after it.
                  Press(d, 249);
                }),
            1u);
  EXPECT_EQ(note_.type, 0);
}

TEST_F(NoteOptionsTest, TwoQuickPressesOnAnIconChooseThatTypeAndEndTheDialog) {
  note_.type = kNoteAny;
  bool ok = false;
  // ChooseNoteTypes opens its dialog itself, so Run cannot be used; the hook's two fields are set
  // directly.
  dialogId_ = kNoteTypeDialogId;
  script_ = [&](HWND d) {
    // The first press alone leaves the dialog open; the second on the same icon acts like a double
    // click. No OK is pressed, so a true ok shows that the dialog ended by this choice and not by
    // the fixture's cancel.
    Press(d, 1953);
    Press(d, 1953);
  };
  ChooseNoteTypes(HWND_DESKTOP, &state_, 0, false, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(note_.type, kNoteMeeting);
  EXPECT_EQ(state_.editNote, &note_);
}

// --- features -------------------------------------------------------------------------

TEST_F(NoteOptionsTest, FeaturesEndWithTheChosenButton) {
  // The dialog ends with the id of the button pressed, which tells the caller what to open next;
  // OK ends it with 1.
  EXPECT_EQ(Run(&NoteFeaturesDialogProc, kNoteFeaturesDialogId, [](HWND d) { Press(d, kCommandRepeat); }),
            static_cast<ULONG>(kCommandRepeat));
  // This start time is what makes a note a phone book entry. Such an entry cannot change its type
  // but can still be given a group.
  note_.startTime = kPhoneBookStartTime;
  bool typeEnabled = true;
  EXPECT_EQ(Run(&NoteFeaturesDialogProc, kNoteFeaturesDialogId,
                [&](HWND d) {
                  typeEnabled = WinIsControlEnabled(d, kCommandType);
                  EXPECT_TRUE(WinIsControlEnabled(d, kCommandGroup));
                  Press(d, DID_OK);
                }),
            1u);
  EXPECT_FALSE(typeEnabled);
}

}  // namespace
}  // namespace olm
