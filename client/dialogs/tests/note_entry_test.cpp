// The note entry dialog against the real service and keeper, driven the way
// a user drives it: texts typed into the fields, buttons pressed, the
// smaller dialogs run from the Features button, message boxes answered by
// a script; what the dialog stored is read back from the keeper.
#include "client/dialogs/note_entry.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/core/date_time_text.h"
#include "client/core/view_filters.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/memo_session.h"
#include "client/dialogs/note_options.h"
#include "client/toolkit/client_state.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/note_returns.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/memory.h"
#include "foundation/request_ids.h"
#include "platform/system/critical_section.h"
#include "foundation/context_file.h"
#include "foundation/transport.h"
#include "foundation/service_buffer.h"
#include "foundation/note_requests.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/pm.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/clock.h"
#include "platform/system/process_id.h"
#include "tests/support/polling.h"
#include "tests/support/x_display.h"

namespace olm {
namespace {

std::string Shown(int unit, uint32_t t) {
  char out[kTimeTextSize] = {};
  FormatTimeText(unit, t, ClientContext().dateFormat, out);
  return out;
}

// The memo editor settings and the memo editor setup dialog's controls.
constexpr uint16_t kMemoEditorOther = 1;
constexpr uint16_t kMemoEditorScriban = 3;
constexpr ULONG kMemoEditorSetupDialogId = 2705;
constexpr ULONG kMemoEditorOtherButton = 664;
constexpr ULONG kMemoEditorNameField = 669;

// The start of the current minute, so that typed minutes read back exactly.
uint32_t ThisMinute() { return TruncateToUnit(kUnitMinute, static_cast<uint32_t>(sys::Now())); }

// A fixed wall-clock time in 2030 (June 4th is a Tuesday; June to
// September lie in daylight time).
uint32_t In2030(int month, int day, int h, int m) {
  BrokenDownTime bt{};
  bt.year = 130;
  bt.month = month - 1;
  bt.day = day;
  bt.hour = h;
  bt.minute = m;
  return MakeTime(&bt);
}

// What the stand-in client window was posted: message, mp1, mp2.
struct ClientMessage {
  ULONG msg;
  ULONG mp1;
  ULONG mp2;
  bool operator==(const ClientMessage&) const = default;
};
std::vector<ClientMessage> g_clientMessages;

MRESULT RecordingClientProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_SHOWPROMPT || msg == UM_HELPFORID) {
    g_clientMessages.push_back({msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
    return nullptr;
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}

class NoteEntryTest : public testing::ToolkitBackEndTest {
 protected:
  void SetUp() override {
    ToolkitBackEndTest::SetUp();
    LoadStringById(hab_, 1000);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return answer_;
    });
    gui::SetModalHook([this](HWND window) {
      const ULONG id = WinQueryWindowUShort(window, QWS_ID);
      auto it = script_.find(id);
      if (it == script_.end()) return;
      auto script = it->second;
      script(window);
      // A dialog the script left open is cancelled.
      if (WinIsWindow(hab_, window)) WinPostMsg(window, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
  }
  void TearDown() override {
    gui::SetModalHook({});
    gui::SetMessageBoxHook(nullptr);
    SetNoteDialogOpen(false);
    if (savedContext_) SetClientContext(*savedContext_);
    ToolkitBackEndTest::TearDown();
  }

  static void Type(HWND dialog, ULONG id, const std::string& text) {
    gui::PumpUntilIdle();  // the dialog's own focus setting first
    const HWND field = WinWindowFromID(dialog, id);
    WinSetFocus(HWND_DESKTOP, field);
    WinSetWindowText(field, "");
    gui::PumpUntilIdle();
    for (char c : text) {
      gui::InjectChar(static_cast<UCHAR>(c));
      gui::PumpUntilIdle();
    }
  }
  // A date or time field typed and then left: the client window's field
  // tracking checks it then (there is no client window here).
  void TypeDate(HWND dialog, ULONG id, const std::string& text) {
    Type(dialog, id, text);
    CheckDialogField(dialog, WinWindowFromID(dialog, id), text, id, kCheckAndReport, state_.editNote);
    gui::PumpUntilIdle();
  }
  static void Press(HWND dialog, USHORT command) {
    WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(command), nullptr);
    gui::PumpUntilIdle();
  }
  static void Click(HWND dialog, ULONG id) {
    WinSendMsg(WinWindowFromID(dialog, id), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    gui::PumpUntilIdle();
  }
  static std::string Text(HWND dialog, ULONG id) {
    char text[600] = {};
    WinQueryWindowText(WinWindowFromID(dialog, id), sizeof text, text);
    return text;
  }
  void RenderPng(HWND window, const std::string& name) {
    const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
    if (!dir || !*dir) return;
    gui::PumpUntilIdle();
    gui::WithWindowCanvas(window, [&](gui::Canvas* c) {
      if (c) gui::qt::SaveCanvasPng(c, QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    });
  }

  // The stored note that `ready` recognises, waited for (the note is sent
  // without waiting for the service). The service numbers a new note from
  // its own counter, at or above the number the client gave it.
  bool Stored(uint32_t fromNumber, NoteRecord* note, const std::function<bool(const NoteRecord&)>& ready) {
    return testing::PollUntil(
        [&] {
          for (uint32_t n = fromNumber; n < fromNumber + 64; ++n) {
            InitNoteRecord(note);
            note->controlNumber = n;
            int found = 0;
            if (RequestNote(kFetchNote, &found, note) == 0 && found == 1 && ready(*note)) return true;
          }
          return false;
        });
  }

  // The service's context as the client's own, as the client program
  // fetches it at start-up (the memo link asks for the service's level);
  // `choice` sets the memo editor setting. The client's copy is put back
  // at the end of the test.
  void TakeServiceContext(uint16_t choice) {
    void* buffer = nullptr;
    size_t length = 0;
    ASSERT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0);
    uint8_t bytes[kContextRecordSize] = {};
    CopyFromPayload(buffer, 0, bytes, sizeof bytes);
    ReturnServiceBuffer(buffer, length);
    savedContext_ = ClientContext();
    ContextRecord context = DecodeContextRecord(bytes);
    if (choice) context.memoEditorChoice = choice;
    SetClientContext(context);
    ASSERT_GE(static_cast<int16_t>(ClientContext().serviceLevel), 105);
  }
  // A shell script standing in for the user's editor; its path (without a
  // blank, as $VISUAL names a program).
  std::string EditorScript(const std::string& body) {
    const std::string path = Db().path() + "/fake-editor";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  // Adds a note of `type` through the dialog with the script.
  void Add(int type, std::function<void(HWND)> script) {
    script_[kAddNoteDialogId] = std::move(script);
    state_.editNote = &state_.note;
    AddNoteOfType(HWND_DESKTOP, &state_, type);
  }

  ClientState state_;
  std::vector<std::string> boxes_;
  ULONG answer_ = MBID_YES;
  std::map<ULONG, std::function<void(HWND)>> script_;
  std::optional<ContextRecord> savedContext_;
};

TEST_F(NoteEntryTest, ANewAppointmentIsStoredAndReadBackFromTheKeeper) {
  const uint32_t start = ThisMinute() + 2 * 86400;
  Add(kNoteAppointment, [&](HWND d) {
    Type(d, 311, "Dr. Smith");
    Type(d, 314, "Main Street 5");
    Type(d, 312, "Dentist");
    TypeDate(d, 301, Shown(kUnitMinute, start));
    TypeDate(d, 302, Shown(kUnitMinute, start + 3600));
    TypeDate(d, 303, Shown(kUnitMinute, start - 900));
    RenderPng(d, "note_entry_appointment");
    Press(d, DID_OK);
  });
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_EQ(state_.storeCode, kScheduleNote);
  EXPECT_FALSE(IsNoteDialogOpen());
  const uint32_t number = state_.note.controlNumber;
  ASSERT_NE(number, 0u);
  NoteRecord stored;
  ASSERT_TRUE(Stored(number, &stored, [](const NoteRecord& n) { return FieldText(n.what) == "Dentist"; }));
  EXPECT_EQ(stored.type, kNoteAppointment);
  EXPECT_EQ(FieldText(stored.who), "Dr. Smith");
  EXPECT_EQ(FieldText(stored.where), "Main Street 5");
  EXPECT_EQ(stored.startTime, start);
  EXPECT_EQ(stored.endTime, start + 3600);
  EXPECT_EQ(stored.duration, 3600u);
  EXPECT_EQ(stored.backoff, 900u);
}

TEST_F(NoteEntryTest, TheStartQuestionHasAGraceOfTwoMinutes) {
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  struct Case {
    uint32_t start;
    bool asked;
  } cases[] = {{now - 60, false}, {now - 180, true}};
  for (const Case& c : cases) {
    boxes_.clear();
    answer_ = MBID_NO;
    Add(kNoteNotation, [&](HWND d) {
      Type(d, 312, "Call back");
      TypeDate(d, 301, Shown(kUnitSecond, c.start));
      Press(d, DID_OK);
    });
    if (c.asked) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], "Starts before present time -- ok?");
      EXPECT_EQ(state_.storeCode, 'C');  // No: back to the dialog, then cancelled
    } else {
      EXPECT_TRUE(boxes_.empty()) << boxes_[0];
      EXPECT_EQ(state_.storeCode, kScheduleNote);
    }
  }
}

TEST_F(NoteEntryTest, DoneStoresWithCloseNoteAndAFutureDeferralWithDeferNote) {
  const uint32_t start = ThisMinute() + 86400;
  Add(kNoteToDo, [&](HWND d) {
    Type(d, 312, "Taxes");
    TypeDate(d, 301, Shown(kUnitMinute, start));
    WinSendMsg(WinWindowFromID(d, 230), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    Press(d, DID_OK);
  });
  EXPECT_EQ(state_.storeCode, kCloseNote);
  EXPECT_EQ(state_.note.status, kStatusStartPosted);

  // A deferral set in the reminder options, through Features.
  boxes_.clear();
  script_[kNoteFeaturesDialogId] = [](HWND d) { Press(d, kCommandReminder); };
  script_[kReminderOptionsDialogId] = [&](HWND d) {
    // Detailed reminders, whatever the context's default style is.
    WinSendMsg(WinWindowFromID(d, 342), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    TypeDate(d, 305, Shown(kUnitMinute, start + 3600));
    Press(d, DID_OK);
  };
  Add(kNoteAppointment, [&](HWND d) {
    Type(d, 312, "Deferred");
    TypeDate(d, 301, Shown(kUnitMinute, start));
    Press(d, 220);
    Press(d, DID_OK);
  });
  EXPECT_EQ(state_.storeCode, kDeferNote);
  EXPECT_EQ(state_.note.deferTime, start + 3600);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Reminders are deferred -- ok?");
}

TEST_F(NoteEntryTest, ARepeatRuleSetThroughFeaturesLandsInTheStoredNote) {
  const uint32_t start = ThisMinute() + 86400;
  script_[kNoteFeaturesDialogId] = [](HWND d) { Press(d, kCommandRepeat); };
  script_[kRepeatNoteDialogId] = [](HWND d) {
    WinSendMsg(WinWindowFromID(d, 958), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    WinSendMsg(WinWindowFromID(d, 962), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    gui::PumpUntilIdle();
    Type(d, 968, "2");
    Press(d, DID_OK);
  };
  Add(kNoteMeeting, [&](HWND d) {
    Type(d, 312, "Team");
    TypeDate(d, 301, Shown(kUnitMinute, start));
    Press(d, 220);
    Press(d, DID_OK);
  });
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  ASSERT_EQ(state_.storeCode, kScheduleNote);
  NoteRecord stored;
  ASSERT_TRUE(Stored(state_.note.controlNumber, &stored, [](const NoteRecord& n) { return n.periodMask != 0 && n.spareB == 0; }));
  EXPECT_EQ(stored.periodMask, 0x0207);
  EXPECT_EQ(FieldText(stored.what), "Team");
}

TEST_F(NoteEntryTest, ABadFieldStopsOkAndCancelRestoresTheNote) {
  std::string focusAfter;
  Add(kNoteAppointment, [&](HWND d) {
    Type(d, 312, "Lunch");
    Type(d, 301, "zzz qqq");
    Press(d, DID_OK);
    EXPECT_TRUE(WinIsWindow(WinQueryAnchorBlock(d), d));
    EXPECT_TRUE(IsNoteDialogOpen());
  });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(state_.storeCode, 'C');
  EXPECT_EQ(FieldText(state_.note.what), "");  // Cancel put the note back
  EXPECT_FALSE(IsNoteDialogOpen());
}

// The service and the keeper are killed while the dialog is open: the
// note the user confirms cannot be stored, and the user is told so rather
// than left to believe it was.
TEST_F(NoteEntryTest, ANoteThatCannotBeStoredIsReportedToTheUser) {
  const uint32_t start = ThisMinute() + 2 * 86400;
  Add(kNoteAppointment, [&](HWND d) {
    Type(d, 312, "Never stored");
    TypeDate(d, 301, Shown(kUnitMinute, start));
    for (const char* queue : {"\\QUEUES\\OLMSERVE", "\\QUEUES\\OLMKEEP"}) {
      sys::ProcessWatch watch;
      ASSERT_EQ(watch.WatchRealPid(QueueOwnerRealPid(queue)), 0) << queue;
      ASSERT_EQ(::kill(watch.WatchedRealPid(), SIGKILL), 0);
      ASSERT_EQ(watch.WaitForEnd(olm::testing::kWaitMilliseconds), 0) << queue;
    }
    Press(d, DID_OK);
  });
  EXPECT_EQ(state_.storeCode, kScheduleNote);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Cannot communicate with OLM Service Process!");
}

TEST_F(NoteEntryTest, ASecondNoteDialogIsRefused) {
  Add(kNoteNotation, [&](HWND) {
    AddNoteOfType(HWND_DESKTOP, &state_, kNoteNotation);
  });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Sorry, already adding or revising a note.");
}

TEST_F(NoteEntryTest, ThePhoneBookAddressRunsAcrossCommentAndChimeTone) {
  NoteRecord entry;
  InitNoteRecord(&entry);
  entry.type = kNotePhoneCall;
  entry.startTime = kPhoneBookStartTime;
  entry.endTime = kPhoneBookStartTime;
  entry.controlNumber = 77;
  SetFieldText(entry.who, "Ann Example");
  state_.editNote = &entry;
  state_.entryMode = kModeRevise;
  const std::string address(100, 'a');
  std::string title;
  script_[kPhoneBookDialogId] = [&](HWND d) {
    char text[80] = {};
    WinQueryWindowText(d, sizeof text, text);
    title = text;
    EXPECT_EQ(Text(d, 311), "Ann Example");
    WinSetWindowText(WinWindowFromID(d, 310), (address.substr(0, 50) + "\n" + address.substr(51)).c_str());
    RenderPng(d, "phone_book_entry");
    Press(d, DID_OK);
  };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, &NoteEntryDialogProc, 0, kPhoneBookDialogId, &state_), 1u);
  EXPECT_EQ(title, "Revise Phone Book Entry");
  EXPECT_EQ(FieldText(entry.comment).size(), 79u);
  EXPECT_EQ(FieldText(entry.chimeTone).size(), 21u);
  EXPECT_EQ(entry.chimeKind, 2);
  // The entry's texts are the next note's defaults, the tone with them.
  EXPECT_EQ(RememberedNoteText(0), "Ann Example");
  EXPECT_EQ(RememberedNoteText(4), std::string(21, 'a'));
}

// Every kind of note the Add menu offers, typed into the dialog the way a
// user types it, reaches the keeper with its type, texts and times.
TEST_F(NoteEntryTest, ANoteOfEveryTypeIsStoredAsTyped) {
  const uint32_t start = ThisMinute() + 3 * 86400;
  struct Case {
    int type;
    const char* who;
    const char* what;
    const char* where;
    bool hasEnd;
    const char* priority;
  } cases[] = {
      {kNoteNotation, "Self", "Buy stamps", "Post office", true, nullptr},
      {kNoteAppointment, "Dr. Smith", "Dentist", "Main Street 5", true, nullptr},
      {kNoteMeeting, "Board", "Budget review", "Room 4", true, nullptr},
      {kNotePhoneCall, "Ann Example", "About the roof", "555-0134", true, nullptr},
      {kNoteRunProgram, "Backup", "Nightly copy", "backup.cmd", false, nullptr},
      {kNoteToDo, "Me", "Taxes", "Desk", true, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    bool endShown = false, priorityShown = false;
    Add(c.type, [&](HWND d) {
      endShown = WinIsWindowVisible(WinWindowFromID(d, 302));
      priorityShown = WinIsWindowVisible(WinWindowFromID(d, 316));
      Type(d, 311, c.who);
      Type(d, 312, c.what);
      Type(d, 314, c.where);
      TypeDate(d, 301, Shown(kUnitMinute, start));
      if (c.hasEnd) TypeDate(d, 302, Shown(kUnitMinute, start + 1800));
      TypeDate(d, 303, Shown(kUnitMinute, start - 600));
      if (c.priority) Type(d, 316, c.priority);
      Press(d, DID_OK);
    });
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    EXPECT_EQ(endShown, c.hasEnd);
    EXPECT_EQ(priorityShown, c.priority != nullptr);
    ASSERT_EQ(state_.storeCode, kScheduleNote);
    NoteRecord stored;
    ASSERT_TRUE(Stored(state_.note.controlNumber, &stored,
                       [&](const NoteRecord& n) { return FieldText(n.what) == c.what; }));
    EXPECT_EQ(stored.type, c.type);
    EXPECT_EQ(FieldText(stored.who), c.who);
    EXPECT_EQ(FieldText(stored.where), c.where);
    EXPECT_EQ(stored.startTime, start);
    EXPECT_EQ(stored.endTime, c.hasEnd ? start + 1800 : start);
    EXPECT_EQ(stored.backoff, 600u);
    // Only a to-do note has a priority; the others keep a new note's.
    NoteRecord fresh;
    InitNewNote(&fresh);
    EXPECT_EQ(stored.priority, c.priority ? std::atoi(c.priority) : fresh.priority);
  }
}

// The alarm typed is the moment the service posts the reminder and the one
// the dialog shows again, with the alarm and the start on either side of a
// change of daylight time (2030: daylight time from April 7 to October 27).
TEST_F(NoteEntryTest, TheAlarmTypedIsTheAlarmPostedAndShownAcrossDaylightChanges) {
  struct Case {
    const char* what;
    uint32_t start;
    uint32_t alarm;
  } cases[] = {
      {"Spring, alarm days before", In2030(4, 8, 9, 0), In2030(4, 5, 18, 0)},
      {"Spring, alarm weeks before", In2030(4, 15, 9, 0), In2030(3, 30, 14, 59)},
      {"Spring, alarm just before", In2030(4, 7, 3, 0), In2030(4, 7, 0, 59)},
      {"Spring, both before", In2030(4, 6, 9, 0), In2030(4, 5, 18, 0)},
      {"Spring, both after", In2030(4, 9, 9, 0), In2030(4, 8, 18, 0)},
      {"Autumn, alarm days before", In2030(10, 28, 9, 0), In2030(10, 26, 18, 0)},
      {"Autumn, alarm just before", In2030(10, 27, 3, 0), In2030(10, 27, 0, 30)},
      {"Autumn, both after", In2030(10, 29, 9, 0), In2030(10, 28, 18, 0)},
      {"Plain day", In2030(6, 5, 9, 0), In2030(6, 4, 18, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    Add(kNoteAppointment, [&](HWND d) {
      Type(d, 312, c.what);
      TypeDate(d, 301, Shown(kUnitMinute, c.start));
      TypeDate(d, 303, Shown(kUnitMinute, c.alarm));
      Press(d, DID_OK);
    });
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    ASSERT_EQ(state_.storeCode, kScheduleNote);
    NoteRecord stored;
    ASSERT_TRUE(Stored(state_.note.controlNumber, &stored,
                       [&](const NoteRecord& n) { return FieldText(n.what) == c.what; }));
    EXPECT_EQ(stored.startTime, c.start);
    // The alarm the service computed from the stored lead, as it posts it.
    EXPECT_EQ(stored.status, kStatusAlarmPending);
    EXPECT_EQ(Shown(kUnitMinute, stored.alarmTime), Shown(kUnitMinute, c.alarm));
    EXPECT_EQ(stored.alarmTime, c.alarm);

    // Opened again, the dialog shows that alarm.
    std::string shownAlarm;
    state_.editNote = &stored;
    state_.entryMode = kModeRevise;
    script_[kAddNoteDialogId] = [&](HWND d) {
      shownAlarm = Text(d, 303);
      Press(d, DID_CANCEL);
    };
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, &NoteEntryDialogProc, 0, kAddNoteDialogId, &state_);
    EXPECT_EQ(shownAlarm, Shown(kUnitMinute, c.alarm));
  }
}

// A repeat rule chosen in the dialog makes the keeper build the chain of
// the next occurrences: each instance names the base and the next one, at
// the times the rule gives.
TEST_F(NoteEntryTest, RepeatRulesChosenInTheDialogBuildTheKeepersChain) {
  const uint32_t start = In2030(6, 4, 9, 0);  // a Tuesday
  struct Case {
    const char* what;
    std::function<void(HWND)> rule;
    std::vector<uint32_t> next;  // the instances' starts
  } cases[] = {
      {"daily", [](HWND d) { Click(d, 961); },
       {In2030(6, 5, 9, 0), In2030(6, 6, 9, 0), In2030(6, 7, 9, 0)}},
      {"every second week",
       [](HWND d) {
         Click(d, 962);
         Type(d, 968, "2");
       },
       {In2030(6, 18, 9, 0), In2030(7, 2, 9, 0), In2030(7, 16, 9, 0)}},
      {"monthly on the first Tuesday",
       [](HWND d) {
         Click(d, 953);
         Click(d, 981);
         Click(d, 973);
       },
       {In2030(7, 2, 9, 0), In2030(8, 6, 9, 0), In2030(9, 3, 9, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    script_[kNoteFeaturesDialogId] = [](HWND d) { Press(d, kCommandRepeat); };
    script_[kRepeatNoteDialogId] = [&](HWND d) {
      Click(d, 958);
      c.rule(d);
      Type(d, 319, "3");
      Press(d, DID_OK);
    };
    Add(kNoteMeeting, [&](HWND d) {
      Type(d, 312, c.what);
      TypeDate(d, 301, Shown(kUnitMinute, start));
      TypeDate(d, 302, Shown(kUnitMinute, start + 3600));
      Press(d, 220);
      Press(d, DID_OK);
    });
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    ASSERT_EQ(state_.storeCode, kScheduleNote);
    NoteRecord base;
    ASSERT_TRUE(Stored(state_.note.controlNumber, &base, [&](const NoteRecord& n) {
      return FieldText(n.what) == c.what && n.spareB == 0 && n.spareA != 0;
    }));
    EXPECT_EQ(base.startTime, start);
    EXPECT_EQ(base.instance, 3);
    std::vector<uint32_t> starts;
    for (uint32_t next = base.spareA; next != 0 && starts.size() < 10;) {
      NoteRecord instance;
      InitNoteRecord(&instance);
      instance.controlNumber = next;
      int found = 0;
      ASSERT_EQ(RequestNote(kFetchNote, &found, &instance), 0);
      ASSERT_EQ(found, 1) << "instance " << next;
      EXPECT_EQ(instance.spareB, base.controlNumber);
      EXPECT_EQ(FieldText(instance.what), c.what);
      EXPECT_EQ(instance.endTime - instance.startTime, 3600u);
      starts.push_back(instance.startTime);
      next = instance.spareA;
    }
    EXPECT_EQ(starts, c.next);
  }
}

// A note that travels with its items (ownerId -3) is stored with them in
// one buffer; the items are taken, and there is nothing to undo.
TEST_F(NoteEntryTest, ANoteThatTravelsWithItsItemsIsForwardedWithThem) {
  const uint32_t start = ThisMinute() + 86400;
  InitNewNote(&state_.note);
  state_.note.type = kNoteAppointment;
  state_.note.granularity = kUnitMinute;
  state_.note.ownerId = kOwnerWithItems;
  state_.forwardItems.assign(kItemPlainMaxLength, 0);
  InitItemRecord(state_.forwardItems.data(), state_.forwardItems.size());
  state_.editNote = &state_.note;
  SetUndoKind(5716);
  script_[kAddNoteDialogId] = [&](HWND d) {
    Type(d, 312, "Forwarded");
    TypeDate(d, 301, Shown(kUnitMinute, start));
    Press(d, DID_OK);
  };
  RunNoteEntryDialog(HWND_DESKTOP, &state_, 0, 0, false);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  ASSERT_EQ(state_.storeCode, kScheduleNote);
  EXPECT_TRUE(state_.forwardItems.empty());
  EXPECT_EQ(GetUndoKind(), 5719);
  NoteRecord stored;
  ASSERT_TRUE(Stored(state_.note.controlNumber, &stored,
                     [](const NoteRecord& n) { return FieldText(n.what) == "Forwarded"; }));
  EXPECT_EQ(stored.startTime, start);
}

// The memo text as the memo link hands it back: in a block of its own.
void SendMemoText(HWND dialog, const std::string& text) {
  void* block = nullptr;
  ASSERT_EQ(AllocateMemory(&block, text.size() + 1, 0), 0);
  std::memcpy(block, text.c_str(), text.size() + 1);
  WinSendMsg(dialog, UM_MEMOTEXT, MPFROMP(block), MPFROMLONG(static_cast<LONG>(text.size())));
  gui::PumpUntilIdle();
}

TEST_F(NoteEntryTest, ANewMemoIsStoredAndEmptyingItDeletesIt) {
  const uint32_t start = ThisMinute() + 86400;
  Add(kNoteNotation, [&](HWND d) {
    Type(d, 312, "With memo");
    TypeDate(d, 301, Shown(kUnitMinute, start));
    SendMemoText(d, "Bring the X-rays");
    Press(d, DID_OK);
  });
  ASSERT_EQ(state_.storeCode, kScheduleNote);
  const uint32_t memoNumber = state_.note.memoNumber;
  ASSERT_NE(memoNumber, 0u);
  EXPECT_TRUE(state_.memoItem.empty());
  auto memoText = [&](uint32_t number) {
    std::vector<uint8_t> item(kItemPlainMaxLength);
    InitItemRecord(item.data(), item.size());
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    fixed.controlNumber = number;
    EncodeItemFixedPart(fixed, item.data());
    int found = 0;
    if (RequestItem(kReadItem, &found, item.data(), item.size()) != 0 || found != 1) return std::string("(none)");
    return std::string(FieldText(reinterpret_cast<const char*>(item.data() + kItemValueOffset),
                                 item.size() - kItemValueOffset));
  };
  EXPECT_TRUE(testing::PollUntil([&] { return memoText(memoNumber) == "Bring the X-rays"; }));
  NoteRecord stored;
  ASSERT_TRUE(Stored(state_.note.controlNumber, &stored,
                     [&](const NoteRecord& n) { return FieldText(n.what) == "With memo"; }));
  EXPECT_EQ(stored.memoNumber, memoNumber);

  // Revised with the memo emptied: the memo item goes.
  state_.editNote = &stored;
  state_.entryMode = kModeRevise;
  state_.storeCode = 'C';
  script_[kAddNoteDialogId] = [&](HWND d) {
    SendMemoText(d, "");
    EXPECT_EQ(state_.memoStoreCode, '"');
    Press(d, DID_OK);
  };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, &NoteEntryDialogProc, 0, kAddNoteDialogId, &state_), 1u);
  EXPECT_EQ(stored.memoNumber, 0u);
  EXPECT_TRUE(testing::PollUntil([&] { return memoText(memoNumber) == "(none)"; }));
}

// An external editor that hands the file back at once (a program that
// passes it on and ends) leaves the memo out with its file kept: pressing
// Memo again starts the editor again on that file.
TEST_F(NoteEntryTest, ASecondMemoPressStartsAnEditorThatReturnedAtOnceAgain) {
  const std::string runs = Db().path() + "/runs";
  SetEnv("VISUAL", EditorScript("echo run >> '" + runs + "'"));
  TakeServiceContext(kMemoEditorOther);
  const auto runCount = [&] {
    std::ifstream in(runs);
    return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  };
  const auto pumpUntil = [](const std::function<bool()>& condition) {
    return testing::PollUntil([&] {
      gui::PumpUntilIdle(20);
      return condition();
    });
  };
  size_t first = 0, second = 0;
  Add(kNoteNotation, [&](HWND d) {
    Press(d, kCommandMemo);
    EXPECT_TRUE(pumpUntil([&] { return runCount() == 1 && !IsMemoSessionRunning(); }));
    first = runCount();
    Press(d, kCommandMemo);
    EXPECT_TRUE(pumpUntil([&] { return runCount() == 2; }));
    second = runCount();
    Press(d, DID_CANCEL);
  });
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
}

// A memo longer than the memo editor takes is not sent there: the user is
// asked whether to choose another editor for memos. No leaves the memo as
// it is; Yes opens the memo editor setup, and the memo opens at once in
// the editor chosen there, whole.
TEST_F(NoteEntryTest, AMemoTooLongForTheMemoEditorOffersAnotherEditor) {
  Install("scriban", "scriban");
  SetEnv("ZORVEL_SCRIBAN_IDLE_MS", "1000");
  TakeServiceContext(kMemoEditorScriban);
  const std::string seen = Db().path() + "/seen";
  const std::string editor = EditorScript("wc -c < \"$1\" > '" + seen + "'");
  const std::string question =
      "This memo is too long for the memo editor (at most 32,766 characters). Choose another editor for memos?";
  std::vector<std::string> afterNo;
  script_[kMemoEditorSetupDialogId] = [&](HWND setup) {
    Click(setup, kMemoEditorOtherButton);
    WinSetWindowText(WinWindowFromID(setup, kMemoEditorNameField), editor.c_str());
    Press(setup, DID_OK);
  };
  Add(kNoteNotation, [&](HWND d) {
    SendMemoText(d, std::string(33000, 'm'));
    answer_ = MBID_NO;
    Press(d, kCommandMemo);
    afterNo = boxes_;
    boxes_.clear();
    answer_ = MBID_YES;
    Press(d, kCommandMemo);
    EXPECT_TRUE(testing::PollUntil([&] {
      gui::PumpUntilIdle(20);
      std::ifstream in(seen);
      size_t bytes = 0;
      return in >> bytes && bytes == 33000;
    }));
    Press(d, DID_CANCEL);
  });
  EXPECT_EQ(afterNo, std::vector<std::string>{question});
  EXPECT_EQ(boxes_, std::vector<std::string>{question});
  EXPECT_EQ(ClientContext().memoEditorChoice, kMemoEditorOther);
}

// While the memo is out, the editor's focus and help requests reach the
// client window unchanged; once the text is back the hint line is told to
// show the dialog's own prompt again.
TEST_F(NoteEntryTest, TheEditorsPromptsReachTheClientAndTheTextsReturnResetsThem) {
  ASSERT_TRUE(WinRegisterClass(hab_, "Test.NoteEntryClient", &RecordingClientProc, 0, 0));
  const HWND client = WinCreateWindow(HWND_DESKTOP, "Test.NoteEntryClient", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                                      nullptr, nullptr);
  ASSERT_NE(client, 0u);
  SetClientWindow(client);
  g_clientMessages.clear();
  std::vector<ClientMessage> whileOut, afterText;
  Add(kNoteNotation, [&](HWND d) {
    Type(d, 312, "Prompted");
    gui::PumpUntilIdle();
    g_clientMessages.clear();
    // The memo link hands the editor's reports to the dialog.
    WinPostMsg(d, UM_SHOWPROMPT, MPFROMLONG(2801), nullptr);
    WinPostMsg(d, UM_HELPFORID, MPFROMLONG(2802), MPFROMLONG(77));
    gui::PumpUntilIdle();
    whileOut = g_clientMessages;
    g_clientMessages.clear();
    SendMemoText(d, "Remember the keys");
    afterText = g_clientMessages;
    Press(d, DID_OK);
  });
  SetClientWindow(0);
  WinDestroyWindow(client);
  EXPECT_EQ(whileOut, (std::vector<ClientMessage>{{UM_SHOWPROMPT, 2801, 0}, {UM_HELPFORID, 2802, 77}}));
  EXPECT_EQ(afterText, (std::vector<ClientMessage>{{UM_SHOWPROMPT, 0, 0}}));
  EXPECT_EQ(state_.storeCode, kScheduleNote);
  EXPECT_NE(state_.note.memoNumber, 0u);
}

TEST_F(NoteEntryTest, ChangingARepeatingNoteAsksWhetherAllRepetitionsChange) {
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = 4242;
  note.type = kNoteMeeting;
  note.status = kStatusScheduled;
  note.startTime = ThisMinute() + 86400;
  note.endTime = note.startTime + 3600;
  note.duration = 3600;
  note.granularity = kUnitMinute;
  note.periodMask = 0x0007;
  note.spareA = 1;
  SetFieldText(note.what, "Weekly");
  state_.editNote = &note;
  state_.entryMode = kModeRevise;
  answer_ = MBID_NO;
  // Only the text changed: No makes the change this repetition's own.
  script_[kAddNoteDialogId] = [&](HWND d) {
    Type(d, 312, "Weekly, moved");
    Press(d, DID_OK);
  };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, &NoteEntryDialogProc, 0, kAddNoteDialogId, &state_), 1u);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Update all repetitions?"});
  EXPECT_TRUE(note.specialFlags & 0x4000);
  EXPECT_FALSE(note.specialFlags & 0x8000);
  EXPECT_EQ(note.periodMask, 0x0007);

  // A changed rule cannot stay with one repetition: No to the second
  // question goes back to the dialog.
  boxes_.clear();
  state_.storeCode = 'C';
  script_[kNoteFeaturesDialogId] = [](HWND d) { Press(d, kCommandRepeat); };
  script_[kRepeatNoteDialogId] = [](HWND d) {
    WinSendMsg(WinWindowFromID(d, 963), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    Press(d, DID_OK);
  };
  script_[kAddNoteDialogId] = [&](HWND d) {
    Press(d, 220);
    Press(d, DID_OK);
  };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, &NoteEntryDialogProc, 0, kAddNoteDialogId, &state_), 0u);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Update all repetitions?",
                                              "Repetition changes must apply to all repetitions -- ignore changes?"}));
  EXPECT_EQ(state_.storeCode, 'C');
  EXPECT_EQ(note.periodMask, 0x0007);  // Cancel put the note back
}

// The memo for real: the note entry opens the memo in the real scriban,
// which shows its editor on an X server of the test's own; the memo is
// typed there with real keys and the editor closed with F3, and the keeper
// stores the memo with the note. (The dialog itself runs offscreen in the
// test process; scriban is its own process on the X server.)
class NoteEntryMemoTest : public NoteEntryTest {
 protected:
  void SetUp() override {
    if (!testing::XDisplay::Available()) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    NoteEntryTest::SetUp();
    Install("scriban", "scriban");
    TakeServiceContext(0);
    ASSERT_TRUE(x_.Start()) << "no X server of our own";
    // For the programs this test starts: the test process keeps the
    // platform it began with.
    SetEnv("DISPLAY", x_.name());
    SetEnv("QT_QPA_PLATFORM", "xcb");
  }
  void TearDown() override {
    if (!hab_) return;  // skipped
    NoteEntryTest::TearDown();
    x_.Stop();
  }

  testing::XDisplay x_;
};

TEST_F(NoteEntryMemoTest, TheMemoTypedInTheRealScribanIsStoredWithTheNote) {
  const uint32_t start = ThisMinute() + 86400;
  bool typed = false;
  Add(kNoteNotation, [&](HWND d) {
    Type(d, 312, "Dentist");
    TypeDate(d, 301, Shown(kUnitMinute, start));
    Press(d, kCommandMemo);
    typed = x_.KeysTo("Zorvel - Scriban", {"B", "r", "i", "n", "g", "space", "x", "r", "a", "y", "s", "F3"});
    EXPECT_TRUE(testing::PollUntil(
        [&] {
          gui::PumpUntilIdle(20);
          return state_.memoStoreCode != 'C';  // the memo came back
        }));
    Press(d, DID_OK);
  });
  ASSERT_TRUE(typed) << "the editor window did not come; boxes: " << ::testing::PrintToString(boxes_) << "\n"
                     << LogText();
  ASSERT_EQ(state_.storeCode, kScheduleNote);
  const uint32_t memoNumber = state_.note.memoNumber;
  ASSERT_NE(memoNumber, 0u);
  NoteRecord stored;
  ASSERT_TRUE(Stored(state_.note.controlNumber, &stored,
                     [&](const NoteRecord& n) { return FieldText(n.what) == "Dentist"; }));
  EXPECT_EQ(stored.memoNumber, memoNumber);
  std::string memo;
  EXPECT_TRUE(testing::PollUntil(
      [&] {
        std::vector<uint8_t> item(kItemPlainMaxLength);
        InitItemRecord(item.data(), item.size());
        ItemFixedPart fixed = DecodeItemFixedPart(item.data());
        fixed.controlNumber = memoNumber;
        EncodeItemFixedPart(fixed, item.data());
        int found = 0;
        if (RequestItem(kReadItem, &found, item.data(), item.size()) != 0 || found != 1) return false;
        memo = std::string(FieldText(reinterpret_cast<const char*>(item.data() + kItemValueOffset),
                                     item.size() - kItemValueOffset));
        return true;
      }));
  // The editor's texts end with a line feed.
  EXPECT_EQ(memo, "Bring xrays\n");
}

}  // namespace
}  // namespace olm
