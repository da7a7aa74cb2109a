// The reminder pop-ups, Defer and Snooze, made from the client's own
// templates on Qt's offscreen platform and answered through the modal hook
// as a user would: buttons, keys, timer ticks and the shut-down marker.
#include "client/dialogs/reminder_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "client/core/date_time_text.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/pointer_cache.h"
#include "client/views/client_views.h"
#include "foundation/context_file.h"
#include "foundation/field_text.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/pm.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

// Set during static initialisation, before Qt can start; a platform already chosen in the
// environment is left alone.
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

// What the pop-ups asked of the program.
struct ServiceCalls {
  // Counts runs of the note's action. A press that the pop-up refuses must leave the number
  // unchanged.
  int actions = 0;
  bool actionFails = false;
  int chimes = 0;
  int contextsStored = 0;
  int noteEntries = 0;
  uint8_t noteEntryStoreCode = 'C';
  // The entry mode the pop-up had set when it opened the note entry: 2 for Revise, 5 for Memo
  // attached.
  int32_t noteEntryMode = 0;
};
// Global because the services are lambdas without captures; SetUp starts it afresh for each test.
ServiceCalls g_calls;

// The dialogs run modally, so a test cannot act after starting one. It first stores an answer
// under the dialog's id; the modal hook calls that with the window, and the answer presses buttons
// until the dialog ends. A dialog opened from within an answer comes through the same hook, which
// is how Defer and Snooze are answered on top of a pop-up.
class ReminderDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<sys::testing::ScratchDirectory>();
    setenv("XDG_CONFIG_HOME", scratch_->path().c_str(), 1);
    oldCwd_ = std::filesystem::current_path();
    // The shut-down marker is looked for under a relative name, so each test works in a directory
    // of its own.
    std::filesystem::current_path(scratch_->path());
    hab_ = WinInitialize(0);
    ASSERT_NE(hab_, 0u);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    ASSERT_NE(hmq_, 0u);
    RegisterTimeRuleClass();
    DefaultContextRecord();
    // The context belongs to the whole process; a hold left by an earlier test would otherwise
    // still stand.
    SetHold(0);
    g_calls = ServiceCalls{};
    ReminderServices services;
    services.actOnPostedNote = [](HWND, const NoteRecord&, ClientState*) {
      ++g_calls.actions;
      return g_calls.actionFails;
    };
    services.playReminderSound = [](const NoteRecord&) { ++g_calls.chimes; };
    services.storeContext = [] {
      ++g_calls.contextsStored;
      return 0;
    };
    services.runNoteEntry = [](HWND, ClientState* state) -> ULONG {
      ++g_calls.noteEntries;
      g_calls.noteEntryMode = state->entryMode;
      state->storeCode = g_calls.noteEntryStoreCode;
      return g_calls.noteEntryStoreCode == 'C' ? 0 : 1;
    };
    SetReminderServices(services);
    // A window whose id has no answer is left untouched. Answers stay registered until they are
    // replaced, so a second run in the same test can reuse the one for an inner dialog.
    gui::SetModalHook([this](HWND window) {
      const ULONG id = WinQueryWindowUShort(window, QWS_ID);
      auto it = answers_.find(id);
      if (it != answers_.end()) it->second(window);
    });
    // The answer is read when the box appears, so a test may change boxAnswer_ between two
    // presses. The texts are kept in order for comparison.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& box) {
      boxes_.push_back(box.text);
      return boxAnswer_;
    });
    ResetClientState(&state_, 4);
    state_.anchorBlock = hab_;
    NoteRecord& note = state_.note;
    InitNoteRecord(&note);
    note.controlNumber = 4242;
    note.type = kNoteAppointment;
    note.status = kStatusStartPosted;
    note.postType = kPostDetailed;
    // Unit 4 is the minute: the start time loses its seconds, while the posting time keeps the
    // full clock value. now_ is kept as the lower bound for times the dialogs work out later.
    note.granularity = 4;
    now_ = static_cast<uint32_t>(sys::Now());
    note.startTime = TruncateToUnit(4, now_);
    note.postingTime = now_;
    SetFieldText(note.who, "Dr. Adams");
    SetFieldText(note.what, "Dentist");
    SetFieldText(note.where, "12 High Street");
  }

  void TearDown() override {
    // Both hooks hold this fixture's address, so they must go before the object does.
    gui::SetModalHook(nullptr);
    gui::SetMessageBoxHook(nullptr);
    SetReminderServices(ReminderServices{});
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    // The working directory is moved back before the scratch directory is removed, so the process
    // is never left in a deleted one.
    std::filesystem::current_path(oldCwd_);
    scratch_.reset();
  }

  // The hold time is read and written inside the critical section because the context is shared
  // across the process.
  static void SetHold(uint32_t until) {
    sys::CriticalSection lock;
    ProcessContext().holdUntil = until;
  }
  static uint32_t Hold() {
    sys::CriticalSection lock;
    return ProcessContext().holdUntil;
  }
  // Sent, not posted: when it returns, the command has been handled, including any dialog it
  // opened and its answer. The result can therefore be checked on the next line.
  static void Command(HWND dialog, ULONG command) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  }
  // One timer message stands for one minute, so hours of waiting can be played through without any
  // real time passing.
  static void Tick(HWND dialog, int minutes) {
    for (int i = 0; i < minutes; ++i) WinSendMsg(dialog, WM_TIMER, MPFROMSHORT(1), nullptr);
  }
  static std::string Text(HWND dialog, ULONG id) {
    char text[256] = {};
    WinQueryDlgItemText(dialog, id, sizeof text, text);
    return text;
  }
  static std::string Title(HWND dialog) {
    char text[256] = {};
    WinQueryWindowText(dialog, sizeof text, text);
    return text;
  }
  // A control that is missing from the template counts as not shown, just like a hidden one.
  static bool Shown(HWND dialog, ULONG id) {
    const HWND w = WinWindowFromID(dialog, id);
    return w && WinIsWindowVisible(w);
  }
  static std::string TimeText(int unit, uint32_t t, uint16_t format) {
    char text[kTimeTextSize] = {};
    FormatTimeText(unit, t, format, text);
    return text;
  }
  // Renders the window; kept in GUI_RENDER_DIR when that is set.
  bool Render(HWND window, const std::string& name) {
    std::string dir = scratch_->path();
    if (const char* keep = std::getenv("GUI_RENDER_DIR"); keep && *keep) dir = keep;
    const std::string path = dir + "/" + name;
    bool ok = false;
    gui::PumpUntilIdle();
    gui::WithWindowCanvas(window, [&](gui::Canvas* c) {
      if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
    });
    // The size is looked at only after a successful save, since file_size throws for a missing
    // file. A picture of 1000 bytes or fewer is taken for an empty one.
    return ok && std::filesystem::file_size(path) > 1000;
  }

  // Blocks until the dialog has ended. In these tests it gives 1 once the note entry has returned
  // with a stored note and 0 after a plain OK or Cancel; the decision about the note itself is in
  // state_.reminderResult.
  ULONG Run(ULONG dialogId) { return RunReminderDialog(HWND_DESKTOP, dialogId, &state_); }

  std::unique_ptr<sys::testing::ScratchDirectory> scratch_;
  std::filesystem::path oldCwd_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  ClientState state_;
  uint32_t now_ = 0;
  std::map<ULONG, std::function<void(HWND)>> answers_;
  std::vector<std::string> boxes_;
  ULONG boxAnswer_ = MBID_YES;
};

TEST_F(ReminderDialogsTest, TheDetailedPopUpShowsTheNoteAndOkClosesIt) {
  std::string title, who, what, where, start;
  // They start as true so that the checks for hidden fields fail if the answer never runs.
  bool untilShown = true, repeatsShown = true, memoShown = true;
  answers_[2801] = [&](HWND d) {
    title = Title(d);
    who = Text(d, 311);
    what = Text(d, 312);
    where = Text(d, 314);
    start = Text(d, 301);
    // Until, repeats and memo do not apply to this note. For the first two, either of the two
    // controls being visible counts as shown.
    untilShown = Shown(d, 302) || Shown(d, 379);
    repeatsShown = Shown(d, 304) || Shown(d, 377);
    memoShown = Shown(d, 252);
    EXPECT_TRUE(Render(d, "reminder-2801.png"));
    Command(d, DID_OK);
  };
  EXPECT_EQ(Run(2801), 0u);
  EXPECT_EQ(state_.reminderResult, kCloseNote);
  EXPECT_EQ(g_calls.actions, 1);  // the note's action ran from OK
  EXPECT_EQ(title, "Zorvel 2.2 - Reminder");
  EXPECT_EQ(who, "Dr. Adams");
  EXPECT_EQ(what, "Dentist");
  EXPECT_EQ(where, "12 High Street");
  EXPECT_EQ(start, TimeText(4, state_.note.startTime, ProcessContext().dateFormat));
  EXPECT_FALSE(untilShown);
  EXPECT_FALSE(repeatsShown);
  EXPECT_FALSE(memoShown);
}

TEST_F(ReminderDialogsTest, TheTitleFollowsTheNotesStatus) {
  // Statuses 6 and 0 share the plain title; alarm, deferred and conflict notes have their own. The
  // summary pop-up is used and cancelled, so the note's action plays no part.
  const struct {
    int16_t status;
    const char* title;
  } cases[] = {{4, "Zorvel 2.2 - Alarm"}, {8, "Zorvel 2.2 - Deferred Reminder"}, {6, "Zorvel 2.2 - Reminder"},
               {-2, "Zorvel 2.2 - Conflict Alert"}, {0, "Zorvel 2.2 - Reminder"}};
  for (const auto& c : cases) {
    state_.note.status = c.status;
    std::string title;
    answers_[2800] = [&](HWND d) {
      title = Title(d);
      Command(d, DID_CANCEL);
    };
    EXPECT_EQ(Run(2800), 0u) << c.status;
    EXPECT_EQ(title, c.title) << c.status;
  }
}

// A note of status 0 or -1 once asked for pop-ups that do not exist and
// was closed unseen; it is shown like any other.
TEST_F(ReminderDialogsTest, ANoteWithoutStatusIsShownToo) {
  state_.note.status = -1;
  bool shown = false;
  answers_[2801] = [&](HWND d) {
    shown = true;
    Command(d, DID_OK);
  };
  // Dialog 2804 is asked for, yet the answer stands under 2801: the note is shown in the detailed
  // pop-up instead, and `shown` proves that the window really came up.
  EXPECT_EQ(Run(2804), 0u);
  EXPECT_TRUE(shown);
}

TEST_F(ReminderDialogsTest, AnUntouchedPopUpChimesAgainEveryIntervalUntilAButtonIsPressed) {
  // With an interval of 5, the first 4 ticks are silent; 11 more make 15, which passes 5, 10 and
  // 15 and gives three chimes. After a command, ten further ticks add none.
  ProcessContext().chimeRepeatMinutes = 5;
  answers_[2801] = [&](HWND d) {
    Tick(d, 4);
    EXPECT_EQ(g_calls.chimes, 0);
    Tick(d, 11);  // 5, 10 and 15 minutes
    EXPECT_EQ(g_calls.chimes, 3);
    Command(d, IDM_KEY_UNLOCK);  // any command ends the repeats
    Tick(d, 10);
    EXPECT_EQ(g_calls.chimes, 3);
    Command(d, DID_OK);
  };
  Run(2801);
  EXPECT_EQ(g_calls.chimes, 3);

  // Repeats can be off in two ways: an interval of 0 with no flag, or the flag set while the
  // interval is still 5. Twenty ticks must stay silent in both cases.
  for (uint16_t flags : {uint16_t{0}, uint16_t{kContextNoChimeRepeat}}) {
    g_calls.chimes = 0;
    ProcessContext().chimeRepeatMinutes = flags ? 5 : 0;
    ProcessContext().flags = flags;
    answers_[2801] = [&](HWND d) {
      Tick(d, 20);
      Command(d, DID_OK);
    };
    Run(2801);
    EXPECT_EQ(g_calls.chimes, 0) << flags;
  }
}

TEST_F(ReminderDialogsTest, TheServicesShutDownMarkerGivesTheNoteBack) {
  // An empty file is enough, since its presence is the signal.
  std::ofstream("OLMSHUT.TMP") << "";
  // No button is pressed: the tick that finds the marker closes the pop-up itself, and removes the
  // file.
  answers_[2801] = [&](HWND d) { Tick(d, 1); };
  EXPECT_EQ(Run(2801), 0u);
  EXPECT_EQ(state_.reminderResult, kCancelPostNote);
  EXPECT_FALSE(std::filesystem::exists("OLMSHUT.TMP"));
  // The pop-up sets a hold ten seconds ahead of its own clock reading. That reading lies between
  // now_ and the present, hence one bound from each.
  EXPECT_GE(Hold(), now_ + 10);
  EXPECT_LE(Hold(), static_cast<uint32_t>(sys::Now()) + 10);
}

TEST_F(ReminderDialogsTest, ALockedPopUpOnlyBeepsUntilTheMouseOrCtrlUUnlocksIt) {
  // This display flag makes pop-ups open with the keyboard locked.
  ProcessContext().displayFlags |= 0x2000;
  std::string lockedHint;
  answers_[2801] = [&](HWND d) {
    lockedHint = Text(d, 1032);
    Command(d, DID_OK);      // Enter: a beep
    Command(d, DID_CANCEL);  // Escape: a beep
    EXPECT_TRUE(WinIsWindow(hab_, d));
    // The mouse message reaches the dialog before the command, as in a real click, and lifts the
    // lock; the same OK that beeped twice is then accepted.
    WinSendMsg(d, UM_CHILDMOUSE, MPFROMHWND(WinWindowFromID(d, DID_OK)), MPFROMLONG(0x0400));
    Command(d, DID_OK);
  };
  EXPECT_EQ(Run(2801), 0u);
  EXPECT_EQ(lockedHint, "Keyboard locked... use mouse or press CTRL+U to unlock.");
  // One action after three commands to close: the two locked ones did not get through.
  EXPECT_EQ(g_calls.actions, 1);

  answers_[2801] = [&](HWND d) {
    Command(d, DID_OK);
    Command(d, IDM_KEY_UNLOCK);
    // An empty hint line is the visible sign that the lock is gone.
    EXPECT_EQ(Text(d, 1032), "");
    Command(d, DID_OK);
  };
  EXPECT_EQ(Run(2801), 0u);
  // The count runs on from the first part, so 2 means one more action.
  EXPECT_EQ(g_calls.actions, 2);

  // Details, clicked, opens the detailed pop-up unlocked.
  answers_[2800] = [&](HWND d) {
    WinSendMsg(d, UM_CHILDMOUSE, MPFROMHWND(WinWindowFromID(d, 261)), MPFROMLONG(0x0400));
    Command(d, 261);
  };
  Run(2800);
  // Details does not open the other pop-up itself. It ends this one and leaves the wanted style in
  // the state for the caller, which is why the test runs 2801 next.
  EXPECT_EQ(state_.reminderStyle, kPostDetailed);
  // The lock flag is still set, yet the first OK goes through: the unlocking done in the summary
  // pop-up carries over to the detailed one.
  answers_[2801] = [&](HWND d) { Command(d, DID_OK); };
  Run(2801);
  EXPECT_EQ(g_calls.actions, 3);
}

// OK runs the action first and closes only if that succeeds. Cancel then closes without trying
// again, so the count stays at 1, and the answer is still to close the note.
TEST_F(ReminderDialogsTest, AFailedProgramKeepsThePopUpOpen) {
  g_calls.actionFails = true;
  answers_[2801] = [&](HWND d) {
    Command(d, DID_OK);
    EXPECT_TRUE(WinIsWindow(hab_, d));
    Command(d, DID_CANCEL);
  };
  Run(2801);
  EXPECT_EQ(g_calls.actions, 1);
  EXPECT_EQ(state_.reminderResult, kCloseNote);
}

TEST_F(ReminderDialogsTest, ReviseAnswersTheNoteEntrysStoreCode) {
  // A stored revision turns the pop-up's answer into kResetNote. The OK that follows just closes
  // the window and no longer runs the action, since the note is to be set anew.
  g_calls.noteEntryStoreCode = kScheduleNote;
  answers_[2801] = [&](HWND d) {
    Command(d, 264);
    EXPECT_TRUE(WinIsWindow(hab_, d));  // a revision keeps the pop-up open
    Command(d, DID_OK);
  };
  EXPECT_EQ(Run(2801), 1u);
  EXPECT_EQ(g_calls.noteEntryMode, 2);
  EXPECT_EQ(state_.reminderResult, kResetNote);
  EXPECT_EQ(g_calls.actions, 0);

  // Nothing was stored, so the pop-up behaves as if Revise had not been pressed: OK answers
  // kCloseNote and the run gives 0.
  g_calls.noteEntryStoreCode = 'C';  // cancelled in the note entry
  answers_[2801] = [&](HWND d) {
    Command(d, 264);
    Command(d, DID_OK);
  };
  EXPECT_EQ(Run(2801), 0u);
  EXPECT_EQ(state_.reminderResult, kCloseNote);

  // Memo attached opens the note entry on the memo and keeps the answer.
  g_calls.noteEntryStoreCode = kScheduleNote;
  // The memo button is shown only for a note that has a memo number; the first test sees it
  // hidden.
  state_.note.memoNumber = 7;
  answers_[2801] = [&](HWND d) {
    EXPECT_TRUE(Shown(d, 252));
    Command(d, 252);
    Command(d, DID_CANCEL);
  };
  // The run gives 1 because the note entry stored something, but the answer stays kCloseNote:
  // unlike Revise, the memo button does not turn it into kResetNote.
  EXPECT_EQ(Run(2801), 1u);
  EXPECT_EQ(g_calls.noteEntryMode, 5);
  EXPECT_EQ(state_.reminderResult, kCloseNote);
}

// Memo attached reaches the real note entry, which goes for the memo at
// once; here no service stands behind it, so the memo is refused with the
// service's message and the entry closes, leaving the pop-up's answer.
TEST_F(ReminderDialogsTest, MemoAttachedOpensTheRealNoteEntryOnTheMemo) {
  ReminderServices services = GetReminderServices();
  services.runNoteEntry = [](HWND owner, ClientState* state) { return RunNoteEntryDialog(owner, state); };
  SetReminderServices(services);
  state_.note.memoNumber = 7;
  std::string title;
  // This answer reads the title and presses nothing; the entry ends by itself once the memo is
  // refused.
  answers_[2100] = [&](HWND d) { title = Title(d); };
  answers_[2801] = [&](HWND d) {
    Command(d, 252);
    EXPECT_TRUE(WinIsWindow(hab_, d));
    Command(d, DID_CANCEL);
  };
  Run(2801);
  EXPECT_EQ(title, "Appointment");
  EXPECT_EQ(boxes_, std::vector<std::string>{"Sorry, not supported by OLM Service Process."});
  EXPECT_EQ(state_.reminderResult, kCloseNote);
  EXPECT_EQ(state_.entryMode, 5);
}

TEST_F(ReminderDialogsTest, EraseAsksAndAnswersKillNote) {
  boxAnswer_ = MBID_NO;
  answers_[2801] = [&](HWND d) {
    Command(d, 263);
    EXPECT_TRUE(WinIsWindow(hab_, d));
    // Changed while the pop-up is open: the first Erase is answered no and leaves it standing, the
    // second is answered yes and ends it without a further button.
    boxAnswer_ = MBID_YES;
    Command(d, 263);
  };
  Run(2801);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Erase note completely?", "Erase note completely?"}));
  EXPECT_EQ(state_.reminderResult, kKillNote);
}

TEST_F(ReminderDialogsTest, DeferPresetsAddUpAndOkAnswersDeferNote) {
  uint32_t expected = 0;
  std::string shown;
  answers_[2811] = [&](HWND d) {
    EXPECT_TRUE(Render(d, "reminder-2811-defer.png"));
    // The field is emptied first, so that the presets count from the current minute and not from a
    // time already shown.
    WinSetDlgItemText(d, 305, "");
    // Each press adds a quarter of an hour to what the field shows, so two presses make the thirty
    // minutes checked below.
    Command(d, 12412);
    Command(d, 12412);
    expected = StepTimeForward(4, TruncateToUnit(4, static_cast<uint32_t>(sys::Now())), 0);
    shown = Text(d, 305);
    Command(d, DID_OK);
  };
  answers_[2801] = [&](HWND d) { Command(d, 262); };
  Run(2801);
  EXPECT_EQ(state_.reminderResult, kDeferNote);
  // Thirty minutes from this minute (the test's clock may have crossed a
  // minute between the press and the reckoning).
  const uint32_t base = TruncateToUnit(4, now_);
  EXPECT_GE(state_.note.deferTime, base + 30 * 60);
  EXPECT_LE(state_.note.deferTime, base + 31 * 60);
  EXPECT_FALSE(shown.empty());
  (void)expected;

  // The one-day preset on an empty field: this minute tomorrow.
  state_.note.deferTime = 0;
  answers_[2811] = [&](HWND d) {
    WinSetDlgItemText(d, 305, "");
    Command(d, 12421);
    Command(d, DID_OK);
  };
  Run(2801);
  // Unit 6 is the day, so this is the same minute one day on. The extra 60 seconds in the upper
  // bound allow for a minute change during the test.
  const uint32_t tomorrow = StepTimeForward(6, base, 0);
  EXPECT_GE(state_.note.deferTime, tomorrow);
  EXPECT_LE(state_.note.deferTime, tomorrow + 60);
}

TEST_F(ReminderDialogsTest, DeferringAnAlarmAsksFirstAndCancelPutsTheTimeBack) {
  state_.note.status = kStatusAlarmPosted;
  // An arbitrary old value that Cancel has to bring back, even though a new time was entered and
  // OK pressed in between.
  state_.note.deferTime = 12345;
  // The question comes because an alarm would be put off past the note's start. Answering no keeps
  // the Defer dialog open with nothing decided.
  boxAnswer_ = MBID_NO;
  answers_[2811] = [&](HWND d) {
    WinSetDlgItemText(d, 305, "");
    Command(d, 12421);  // a day later: after the start
    Command(d, DID_OK);
    EXPECT_TRUE(WinIsWindow(hab_, d));  // answered no: the dialog stays
    Command(d, DID_CANCEL);
  };
  answers_[2801] = [&](HWND d) {
    Command(d, 262);
    EXPECT_TRUE(WinIsWindow(hab_, d));  // cancelled: the pop-up stays
    Command(d, DID_OK);
  };
  Run(2801);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Reminders are deferred -- ok?"});
  EXPECT_EQ(state_.note.deferTime, 12345u);
  EXPECT_EQ(state_.reminderResult, kCloseNote);

  // A note of reminder style "none" is deferred without the question.
  boxes_.clear();
  // The status is still that of an alarm and the new time still lies after the start, so the
  // reminder style alone makes the difference here.
  state_.note.postType = kPostNone;
  answers_[2811] = [&](HWND d) {
    WinSetDlgItemText(d, 305, "");
    Command(d, 12421);
    Command(d, DID_OK);
  };
  answers_[2801] = [&](HWND d) { Command(d, 262); };
  Run(2801);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(state_.reminderResult, kDeferNote);
}

TEST_F(ReminderDialogsTest, SnoozeHoldsRemindersAndHandsTheNoteBack) {
  answers_[2604] = [&](HWND d) {
    EXPECT_TRUE(Render(d, "reminder-2604-snooze.png"));
    EXPECT_EQ(Text(d, 502), "");  // nothing held yet
    // This preset is one hour: from an empty field it gives the current minute plus 3600 seconds,
    // with up to 60 more if the minute changes meanwhile.
    Command(d, 12415);
    Command(d, DID_OK);
  };
  // Snooze ends the pop-up as well. The note is handed back unposted, so no OK follows here.
  answers_[2801] = [&](HWND d) { Command(d, 265); };
  Run(2801);
  EXPECT_EQ(state_.reminderResult, kCancelPostNote);
  EXPECT_EQ(g_calls.contextsStored, 1);
  const uint32_t base = TruncateToUnit(4, now_);
  EXPECT_GE(Hold(), base + 3600);
  EXPECT_LE(Hold(), base + 3660);
  EXPECT_EQ(state_.editNote, &state_.note);  // the scratch note is gone again
}

TEST_F(ReminderDialogsTest, SnoozeClearStoresNoHoldAndAnUnchangedTimeSendsNothing) {
  // A hold that is still running gives the Clear button something to remove.
  SetHold(static_cast<uint32_t>(sys::Now()) + 600);
  answers_[2604] = [&](HWND d) { Command(d, 12520); };
  // Clear closes the dialog by itself, with the same result as OK, and the changed context is
  // stored once.
  EXPECT_EQ(RunClientDialog(HWND_DESKTOP, 2604, &state_), 1u);
  EXPECT_EQ(Hold(), 0u);
  EXPECT_EQ(g_calls.contextsStored, 1);

  answers_[2604] = [&](HWND d) { Command(d, DID_OK); };
  EXPECT_EQ(RunClientDialog(HWND_DESKTOP, 2604, &state_), 1u);
  // OK with the time unchanged still gives 1, but the count stays at 1: the context is stored only
  // when the hold differs.
  EXPECT_EQ(g_calls.contextsStored, 1);

  answers_[2604] = [&](HWND d) {
    // A time is entered and then cancelled, so the hold must stay at 0 and the run gives 0.
    Command(d, 12415);
    Command(d, DID_CANCEL);
  };
  EXPECT_EQ(RunClientDialog(HWND_DESKTOP, 2604, &state_), 0u);
  EXPECT_EQ(Hold(), 0u);
}

TEST_F(ReminderDialogsTest, SnoozeAfterARevisionKeepsTheRevisionsAnswer) {
  g_calls.noteEntryStoreCode = kScheduleNote;
  answers_[2604] = [&](HWND d) {
    Command(d, 12410);
    Command(d, DID_OK);
  };
  answers_[2801] = [&](HWND d) {
    Command(d, 264);
    // Snooze alone would answer kCancelPostNote. After a stored revision that would lose the
    // change, so kResetNote has to stand and the run still gives 1.
    Command(d, 265);
  };
  EXPECT_EQ(Run(2801), 1u);
  EXPECT_EQ(state_.reminderResult, kResetNote);
}

// The banner carries the note type's icon; the hint line reads the hints
// of the note's type, as the client forwards them.
TEST_F(ReminderDialogsTest, TheBannerShowsTheTypesIconAndHintsFollowTheType) {
  const struct {
    int16_t type;
    ULONG pointer;
  } cases[] = {{kNoteAppointment, 1951}, {kNotePhoneCall, 1952}, {kNoteToDo, 1955}, {kNoteNotation, 1950}};
  for (const auto& c : cases) {
    state_.note.type = c.type;
    HPOINTER shown = 0;
    bool visible = false;
    answers_[2801] = [&](HWND d) {
      const HWND icon = WinWindowFromID(d, 1038);
      ASSERT_NE(icon, 0u);
      // Asks the icon control for the handle it displays. Comparing it with LoadPointerCached
      // below works because the cache hands out the same handle for the same id.
      shown = static_cast<HPOINTER>(LONGFROMMR(WinSendMsg(icon, SM_QUERYHANDLE, nullptr, nullptr)));
      visible = WinIsWindowVisible(icon);
      if (c.type == kNoteAppointment) EXPECT_TRUE(Render(d, "reminder-2801-icon.png"));
      Command(d, DID_OK);
    };
    Run(2801);
    EXPECT_NE(shown, 0u) << c.type;
    EXPECT_EQ(shown, LoadPointerCached(c.pointer)) << c.type;
    EXPECT_TRUE(visible) << c.type;
  }

  std::string callHint, noteHint;
  answers_[2801] = [&](HWND d) {
    WinSendMsg(d, UM_PROMPT_SHOWHINT, MPFROMLONG(311), MPFROMLONG(kNotePhoneCall));
    callHint = Text(d, 1032);
    // 99 is none of the note types used here; the hint for control 311 then falls back to the
    // general wording instead of the phone call's.
    WinSendMsg(d, UM_PROMPT_SHOWHINT, MPFROMLONG(311), MPFROMLONG(99));
    noteHint = Text(d, 1032);
    Command(d, DID_OK);
  };
  Run(2801);
  EXPECT_EQ(callHint, "Who needs to be called.");  // leading blanks removed
  EXPECT_EQ(noteHint, "Information about who is involved.");
}

TEST_F(ReminderDialogsTest, TheSummaryPopUpRendersItsLine) {
  state_.note.postType = kPostSummary;
  std::string line;
  answers_[2800] = [&](HWND d) {
    line = Text(d, 32);
    EXPECT_TRUE(Render(d, "reminder-2800.png"));
    Command(d, DID_OK);
  };
  Run(2800);
  // The note's text is looked for anywhere in the line, so the test does not depend on how the
  // rest of the line is laid out. The line is printed if the text is missing.
  EXPECT_NE(line.find("Dentist"), std::string::npos) << line;
}

}  // namespace
}  // namespace olm
