// The setup dialogs against a real back end (service, keeper, builder and
// zorvel as the service's reporter): each dialog is driven offscreen
// through the window layer, and what OK sends with SetContext (19) must
// reach the service's live record and the keeper's "OLMSERVE.INI"; Cancel
// and a refused OK send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <cerrno>

#include "client/app/client_context.h"
#include "client/app/dialog_services_setup.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/setup_dialogs.h"
#include "client/core/date_time_text.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/toolkit/context_copy.h"
#include "client/views/client_views.h"
#include "client/toolkit/string_loading.h"
#include "foundation/directories.h"
#include "foundation/import_export_options.h"
#include "foundation/request_ids.h"
#include "foundation/context_file.h"
#include "foundation/field_text.h"
#include "platform/gui/core/backend_events.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/clock.h"
#include "platform/system/code_page.h"
#include "platform/system/wall_clock_setting.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;

// Every test gets its own service, keeper and user profile. The dialogs edit the client's copy of
// the context record, so SetUp fetches that from the service before a dialog can open.
class SetupDialogsTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    SetEnv("XDG_CONFIG_HOME", config_.path());  // the user profile of this test
    for (const char* program : {"olmserve", "olmkeep", "olmbuild", "zorvel"}) Install(program, program);
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(ConnectAsClient(), 0);
    ASSERT_EQ(RequestContextRecord(), 0);
    hab_ = GetAnchorBlock();
    hmq_ = WinCreateMsgQueue(hab_, 100);
    RegisterClientDialogServices();
    RegisterTimeRuleClass();
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
  }
  // Messages still queued are handled while the queue and the back end exist; only then is the
  // queue destroyed and the service taken down.
  void TearDown() override {
    gui::SetModalHook(nullptr);
    gui::PumpUntilIdle(1000);
    WinDestroyMsgQueue(hmq_);
    BackEndRig::TearDown();
  }

  // Runs the dialog; `drive` acts on it once it is up, then the command
  // `finish` (1 OK, 2 Cancel; 0: none) is posted.
  ULONG Run(ULONG id, const std::function<void(HWND)>& drive, ULONG finish) {
    // The hook runs once the dialog is up. Pumping first lets the dialog finish filling its
    // fields, so that this does not overwrite what drive enters. The finishing command is posted,
    // not sent, so the dialog's own loop takes it after the hook has returned. With 0 it is up to
    // drive to end the dialog.
    gui::SetModalHook([&, finish](HWND d) {
      dialog_ = d;
      gui::PumpUntilIdle();
      drive(d);
      gui::PumpUntilIdle();
      if (finish) WinPostMsg(d, WM_COMMAND, MPFROMSHORT(finish), nullptr);
    });
    const ULONG result = RunClientDialog(0, id, &state_);
    // The hook refers to this call's arguments, so it must not stay installed after the return.
    gui::SetModalHook(nullptr);
    return result;
  }

  // Clears the field and then enters the text key by key into the focused window. Typed this way,
  // the text meets the field's length limit, which is what the tests of six and forty characters
  // rely on.
  static void Type(HWND d, ULONG id, const std::string& text) {
    const HWND field = WinWindowFromID(d, id);
    WinSetFocus(HWND_DESKTOP, field);
    WinSetWindowText(field, "");
    for (char c : text) gui::InjectChar(static_cast<UCHAR>(c));
    gui::PumpUntilIdle();
  }
  static void Click(HWND d, ULONG id) {
    WinSendMsg(WinWindowFromID(d, id), BM_CLICK, MPFROMSHORT(FALSE), nullptr);
    gui::PumpUntilIdle();
  }
  static std::string Text(HWND d, ULONG id) {
    char buffer[200] = {};
    WinQueryDlgItemText(d, id, sizeof buffer, buffer);
    return buffer;
  }

  // The record in the keeper's file, once it satisfies `ok`.
  bool StoredContextSatisfies(const std::function<bool(const ContextRecord&)>& ok) {
    // The keeper writes the file in its own process, some time after OK. A file that is missing or
    // has another size counts as not yet written and is read again, so that only a whole record is
    // decoded.
    return PollUntil([&] {
      std::ifstream in(Db().path() + "/" + kContextFileName, std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() != kContextRecordSize) return false;
      return ok(DecodeContextRecord(reinterpret_cast<const uint8_t*>(bytes.data())));
    });
  }
  // The service's live record (GetContext, 18), fetched into the copy.
  ContextRecord ServiceContext() {
    // This replaces the client's copy with the service's record, so a test that wants to see what
    // the dialog itself left in the copy must look before calling it.
    EXPECT_EQ(RequestContextRecord(), 0);
    return ClientContext();
  }
  int SetContextsReceived() {
    int n = 0;
    // Log entries hold the format text unexpanded and the number separately; each match adds one.
    for (const auto& e : ServiceLog()) n += e.value == kSetContext && e.text == "Request ID: %d";
    return n;
  }

  sys::testing::ScratchDirectory config_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND dialog_ = 0;
  ClientState state_;
};

// One dialog run: drive makes the edits, and sent is the condition that the record must then meet
// wherever it is kept.
struct DialogCase {
  const char* name;
  ULONG id;
  std::function<void(HWND)> drive;
  std::function<bool(const ContextRecord&)> sent;
};

// One OK must show up in three places: the client's copy, the keeper's file and the service's
// record. The copy is checked first because ServiceContext overwrites it.
TEST_F(SetupDialogsTest, OkSendsTheEditedRecordToTheServiceAndTheKeeperStoresIt) {
  const std::vector<DialogCase> cases = {
      {"note options", 2603,
       [](HWND d) {
         // The field takes days and the record keeps seconds: 90 becomes 90 * 86400 = 7776000.
         Type(d, 481, "90");
         Click(d, 593);
       },
       [](const ContextRecord& c) { return c.purgeAge == 90u * 86400 && c.defaultPostType == 2; }},
      {"chime tones", 2701,
       [](HWND d) {
         Type(d, 479, "12");
         Type(d, 474, "T1800<CC");
         Click(d, 478);
       },
       [](const ContextRecord& c) {
         return c.chimeRepeatMinutes == 12 && FieldText(c.errorChime) == "T1800<CC" &&
                (c.flags & kContextNoChimeRepeat) != 0;
       }},
      {"analysis", 2700, [](HWND d) { Click(d, 437); },
       [](const ContextRecord& c) {
         // Comparing with the mask demands all three bits of 0x0068; a test for non-zero would
         // pass with one of them.
         return (c.dateFormat & 0x0008) && (c.timeDisplayFormat & 0x0068) == 0x0068;
       }},
      {"display format", 2600,
       [](HWND d) {
         // Times of day are stored as seconds after midnight: 6:00 is 21600 and 7:00 is 25200.
         Type(d, 491, "6:00");
         Type(d, 492, "7:00");
         Click(d, 39);
       },
       [](const ContextRecord& c) {
         return c.workdayStart == 21600 && c.workdayEnd == 25200 && c.timeDisplayUnit == 3 &&
                (c.flags & kContextParserUsesWorkday);
       }},
      {"desktop", 2702, [](HWND d) { Click(d, 694); },
       [](const ContextRecord& c) { return (c.flags2 & kContext2MenuStyle) != 0; }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.id, c.drive, 1), 1u);
    EXPECT_TRUE(c.sent(ClientContext())) << "the client's copy";
    EXPECT_TRUE(StoredContextSatisfies(c.sent)) << "the keeper's file";
    EXPECT_TRUE(c.sent(ServiceContext())) << "the service's record";
  }
  // Exactly one SetContext for each OK, so a dialog that sent its record twice would be caught
  // here.
  EXPECT_EQ(SetContextsReceived(), static_cast<int>(cases.size()));
}

TEST_F(SetupDialogsTest, CancelAndARefusedOkSendNothing) {
  const ContextRecord before = ClientContext();
  EXPECT_EQ(Run(2603, [](HWND d) { Type(d, 481, "3651"); }, 2), 0u);
  // A value out of range keeps the dialog open on OK; Cancel then ends it.
  const auto okRefused = [](ULONG field, const char* text) {
    // Captures by value, because the returned function runs after okRefused has ended. OK is sent,
    // not posted, so the dialog has already dealt with it when its visibility is checked. The
    // Cancel that Run posts afterwards is what ends the dialog.
    return [=](HWND d) {
      Type(d, field, text);
      WinSendMsg(d, WM_COMMAND, MPFROMSHORT(1), nullptr);
      gui::PumpUntilIdle();
      EXPECT_TRUE(WinIsWindowVisible(d)) << field << " " << text;
    };
  };
  EXPECT_EQ(Run(2603, okRefused(481, "0"), 2), 0u);
  EXPECT_EQ(Run(2603, okRefused(481, "3651"), 2), 0u);
  EXPECT_EQ(Run(2701, okRefused(479, "61"), 2), 0u);
  EXPECT_EQ(Run(2600, okRefused(492, "flurbday"), 2), 0u);
  const ContextRecord after = ClientContext();
  EXPECT_EQ(after.purgeAge, before.purgeAge);
  EXPECT_EQ(after.chimeRepeatMinutes, before.chimeRepeatMinutes);
  // The service had a moment to log a stray SetContext: ask it something.
  EXPECT_EQ(ServiceContext().purgeAge, before.purgeAge);
  EXPECT_EQ(SetContextsReceived(), 0);
}

TEST_F(SetupDialogsTest, EachDialogRendersOffscreen) {
  for (ULONG id : {2603u, 2701u, 2700u, 2600u, 2702u, 2703u, 2706u, 2705u, 2708u, 2900u, 2000u}) {
    SCOPED_TRACE(id);
    // The result is ignored because the dialogs differ in it: command 2 ends 2603 with 0 but 2000
    // with 1.
    Run(id,
        [&](HWND d) {
          const std::string path = Logs().path() + "/dialog-" + std::to_string(id) + ".png";
          bool ok = false;
          // Without a canvas, ok stays false and the check below fails.
          gui::WithWindowCanvas(d, [&](gui::Canvas* canvas) {
            if (canvas) ok = gui::qt::SaveCanvasPng(canvas, QString::fromStdString(path));
          });
          EXPECT_TRUE(ok);
          // When OLM_KEEP_PNG names an existing directory, the pictures are copied there for
          // viewing.
          if (const char* keep = getenv("OLM_KEEP_PNG")) {
            std::ifstream src(path, std::ios::binary);
            std::ofstream(std::string(keep) + "/dialog-" + std::to_string(id) + ".png", std::ios::binary)
                << src.rdbuf();
          }
        },
        2);
  }
}


// --- dialer, printer, memo editor ---------------------------------------------------

TEST_F(SetupDialogsTest, DialerAndPrinterOptionsReachTheService) {
  const std::vector<DialogCase> cases = {
      {"dialer", 2703,
       [](HWND d) {
         Click(d, 466);
         Type(d, 576, "0123456");  // six characters fit
         Type(d, 574, "9,");
         Click(d, 571);
       },
       [](const ContextRecord& c) {
         // The seventh digit typed into the area code is lost at the field's limit, so "0123456"
         // arrives as "012345".
         return c.dialerPort == 5 && FieldText(c.areaCode) == "012345" && FieldText(c.dialPrefix) == "9," &&
                (c.dialerFlags & 0x0001) == 0;
       }},
      {"printer", 2706,
       [](HWND d) {
         Type(d, 561, "1000");
         Type(d, 562, "40");
         Click(d, 457);
         Type(d, 458, "LaserJet");
       },
       [](const ContextRecord& c) {
         return c.linesPerPage == 1000 && c.columnsPerPage == 40 && c.printerConnection == 1 &&
                FieldText(c.printerName) == "LaserJet";
       }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.id, c.drive, 1), 1u);
    EXPECT_TRUE(StoredContextSatisfies(c.sent)) << "the keeper's file";
    EXPECT_TRUE(c.sent(ServiceContext())) << "the service's record";
  }
}

// The neighbours of the allowed range: 1000 lines are accepted in the printer case above, 1001 are
// not, and 9 are too few.
TEST_F(SetupDialogsTest, PrinterLinesOutOfRangeKeepTheDialogOpen) {
  for (const char* lines : {"9", "1001"}) {
    SCOPED_TRACE(lines);
    EXPECT_EQ(Run(2706,
                  [&](HWND d) {
                    Type(d, 561, lines);
                    WinSendMsg(d, WM_COMMAND, MPFROMSHORT(1), nullptr);
                    gui::PumpUntilIdle();
                    EXPECT_TRUE(WinIsWindowVisible(d));
                  },
                  2),
              0u);
  }
  EXPECT_EQ(SetContextsReceived(), 0);
}

// The record has room for 21 characters of program name. A longer name goes to the user profile
// and leaves the record's field empty; going back to a short one must delete the profile key, so
// that one place at a time holds the name. The second run need not click 664, since the first has
// stored that choice.
TEST_F(SetupDialogsTest, AShortEditorNameLivesInTheRecordALongOneInTheUserProfile) {
  const std::string name21(21, 'e'), name22(22, 'f');
  const auto profileName = [] { return ReadMemoEditorProfileName(); };
  // 22 characters: the profile key, and the record's name empty.
  EXPECT_EQ(Run(2705,
                [&](HWND d) {
                  Click(d, 664);
                  WinSetDlgItemText(d, 669, name22.c_str());
                },
                1),
            1u);
  // The profile is written by the dialog in this process and can be read at once; the record has
  // to travel to the keeper and is polled for.
  EXPECT_EQ(profileName(), name22);
  EXPECT_TRUE(StoredContextSatisfies([](const ContextRecord& c) {
    return c.memoEditorChoice == 1 && FieldText(c.memoEditorProgram).empty();
  }));
  // 21 characters: the record, and the key deleted.
  EXPECT_EQ(Run(2705, [&](HWND d) { WinSetDlgItemText(d, 669, name21.c_str()); }, 1), 1u);
  EXPECT_EQ(profileName(), "");
  EXPECT_TRUE(StoredContextSatisfies([&](const ContextRecord& c) { return FieldText(c.memoEditorProgram) == name21; }));
}

TEST_F(SetupDialogsTest, AnotherEditorWithoutANameIsRefused) {
  std::vector<std::string> boxes;
  // The hook fills a local vector, so it is removed before the test ends. Its answer closes the
  // box, and the editor dialog must still be open afterwards.
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return static_cast<ULONG>(MBID_CANCEL);
  });
  EXPECT_EQ(Run(2705,
                [](HWND d) {
                  Click(d, 664);
                  WinSetDlgItemText(d, 669, "");
                  WinSendMsg(d, WM_COMMAND, MPFROMSHORT(1), nullptr);
                  gui::PumpUntilIdle();
                  EXPECT_TRUE(WinIsWindowVisible(d));
                },
                2),
            0u);
  gui::SetMessageBoxHook(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Sorry, name of program must be specified.");
  EXPECT_EQ(SetContextsReceived(), 0);
}

// --- the system time and date ------------------------------------------------------

std::vector<int64_t> g_clockSets;
bool g_maySetClock = true;
// What the replaced clock returns after noting the requested time: 0 for success, otherwise an
// errno value.
int g_clockError = 0;

// Replaces the setting of the system clock with a list of the requested times, and answers Yes to
// every message box while noting its text. The tests can thus check the order of the questions and
// whether a set was tried.
class SetTimeAndDateTest : public SetupDialogsTest {
 protected:
  void SetUp() override {
    SetupDialogsTest::SetUp();
    g_clockSets.clear();
    g_maySetClock = true;
    g_clockError = 0;
    sys::WallClockHooks hooks;
    hooks.maySet = [] { return g_maySetClock; };
    hooks.set = [](int64_t utc) {
      g_clockSets.push_back(utc);
      return g_clockError;
    };
    sys::SetWallClockHooksForTesting(&hooks);
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return static_cast<ULONG>(MBID_YES);
    });
    // With the time standing still, the distance between now and the typed time is exact, however
    // long the test runs.
    sys::SetFixedNow(now_);
  }
  // The message box hook writes to boxes_, so it has to go before the fixture does.
  void TearDown() override {
    gui::SetMessageBoxHook(nullptr);
    sys::SetWallClockHooksForTesting(nullptr);
    sys::SetNowSource(nullptr);
    SetupDialogsTest::TearDown();
  }
  // The time as the field shows it to the minute.
  std::string Shown(uint32_t t) {
    // Uses the client's own date format, the one in which the dialog will read the text back.
    char text[kTimeTextSize] = {};
    FormatTimeText(4, t, ClientContext().dateFormat, text);
    return text;
  }
  bool RefreshSent() { return HasLogEntry(ServiceLog(), "Request ID: %d", kRefreshReminders); }

  // The text has no seconds, so they would be lost on the way through the field. The remainder
  // here is 20, which gives 1699999980.
  const uint32_t now_ = 1700000000 - 1700000000 % 60;  // a whole minute
  std::vector<std::string> boxes_;
};

// A negative distance stands for an empty field: OK closes the dialog with no question and no set.
// Seven days and a minute is 604860 seconds, past the 604800 of a week, and asks about the week
// first and then about the change; six days ask only the latter.
TEST_F(SetTimeAndDateTest, TheQuestionsFollowHowFarTheClockMoves) {
  const char* week = "The date is being changed by more than a week -- is this correct?";
  const char* change = "Change system time and date?";
  struct Case {
    const char* name;
    int64_t ahead;
    std::vector<std::string> asked;
  };
  const Case cases[] = {{"empty", -1, {}},
                        {"seven days and a minute", 7 * 86400 + 60, {week, change}},
                        {"six days", 6 * 86400, {change}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    g_clockSets.clear();
    const std::string text = c.ahead < 0 ? "" : Shown(now_ + static_cast<uint32_t>(c.ahead));
    EXPECT_EQ(Run(2708, [&](HWND d) { Type(d, 503, text); }, 1), 1u);
    EXPECT_EQ(boxes_, c.asked);
    EXPECT_EQ(g_clockSets.size(), c.ahead < 0 ? 0u : 1u);
  }
  // The log gathers over all cases, so one refresh request found here may come from either of the
  // two that set the clock.
  EXPECT_TRUE(PollUntil([&] { return RefreshSent(); }));
}

TEST_F(SetTimeAndDateTest, WithoutTheRightToSetTheClockTheDialogSaysSoAndChangesNothing) {
  g_maySetClock = false;
  EXPECT_EQ(Run(2708,
                [&](HWND d) {
                  EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(d, 504)));
                  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(d, 503)));
                  WinSetDlgItemText(d, 503, Shown(now_ + 3600).c_str());
                },
                1),
            1u);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(g_clockSets.empty());
}

TEST_F(SetTimeAndDateTest, AClockThatCannotBeSetIsToldAndNothingIsRefreshed) {
  g_clockError = EPERM;
  EXPECT_EQ(Run(2708, [&](HWND d) { Type(d, 503, Shown(now_ + 3600)); }, 1), 1u);
  // An hour ahead raises only the question about the change, so the second box is the failure
  // message. The assertion on the size guards the index below.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "Sorry, the system time and date could not be changed.");
  EXPECT_FALSE(RefreshSent());
}

// --- product information, import and export ---------------------------------------

TEST(DisplayCodePage, TheLocaleNamesTheCodePage) {
  const struct {
    const char* lcAll;
    const char* lang;
    int page;
  } cases[] = {{"de_DE.IBM850", "", 850}, {"", "fr_FR.cp850@euro", 850}, {"", "en_US.UTF-8", 1208},
               {"", "C", 437}, {"", "", 437}};
  for (const auto& c : cases) {
    // An empty LC_ALL counts as not set and lets LANG decide. LC_CTYPE ranks between the two, so
    // it is removed lest the value of the surrounding environment win.
    setenv("LC_ALL", c.lcAll, 1);
    unsetenv("LC_CTYPE");
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(sys::DisplayCodePage(), c.page) << c.lcAll << c.lang;
    // Only code page 850 has a notice of its own; 437 and 1208 share the other.
    EXPECT_EQ(ProductNoticeStringId(c.page), c.page == 850 ? 5092 : 5091);
  }
  unsetenv("LC_ALL");
  unsetenv("LANG");
}

TEST_F(SetupDialogsTest, ProductInformationShowsTitleVersionAndNotice) {
  EXPECT_EQ(Run(2900,
                [&](HWND d) {
                  EXPECT_EQ(Text(d, 911), "Zorvel Time and Information Organizer");
                  EXPECT_EQ(Text(d, 912), "Version 2.23");
                  EXPECT_EQ(Text(d, 913), LoadStringById(hab_, ProductNoticeStringId(sys::DisplayCodePage())));
                  // Two empty texts would pass the comparison above, so the notice must also have
                  // content.
                  EXPECT_FALSE(Text(d, 913).empty());
                },
                11),
            1u);
}

// The two dialogs, 2000 and 2001, work on one options record held by the process, not on the
// context record. What OK leaves from one is therefore what the other opens with, and no
// SetContext is sent.
TEST_F(SetupDialogsTest, ImportAndExportShareTheirOptionsForTheLifeOfTheClient) {
  // The options outlast a single test, so they are put back to their starting values first.
  ClientImportExportOptions() = ImportExportOptions{};
  InitImportExportOptions(&ClientImportExportOptions());
  // The file is proposed in the user's home (the client runs in its
  // program directory).
  SetEnv("HOME", Db().path());
  const std::string file = Db().path() + "/NOTES.TXT";
  state_.entryMode = 4;
  EXPECT_EQ(Run(2000,
                [&](HWND d) {
                  EXPECT_EQ(Text(d, 650), file);
                  EXPECT_TRUE(IsChecked(d, 653));
                  EXPECT_TRUE(IsChecked(d, 647));
                  EXPECT_TRUE(IsChecked(d, 648));
                  // Each dialog hides the box it has no use for: 649 here, 648 in dialog 2001.
                  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(d, 649)));
                  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(d, 650)));
                },
                1),
            1u);
  state_.entryMode = 3;
  EXPECT_EQ(Run(2001,
                [&](HWND d) {
                  EXPECT_EQ(Text(d, 650), file);
                  EXPECT_TRUE(IsChecked(d, 647));
                  EXPECT_FALSE(IsChecked(d, 649));
                  EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(d, 649)));
                  EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(d, 648)));
                  Click(d, 646);  // Summary: no memos
                  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(d, 649)));
                  // Choosing 651 opens the file name for editing; until then the proposed name is
                  // shown but disabled.
                  Click(d, 651);
                  EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(d, 650)));
                  WinSetDlgItemText(d, 650, "/tmp/out.txt");
                },
                1),
            1u);
  state_.entryMode = 4;
  EXPECT_EQ(Run(2000,
                [&](HWND d) {
                  EXPECT_EQ(Text(d, 650), "/tmp/out.txt");
                  EXPECT_TRUE(IsChecked(d, 651));
                  EXPECT_TRUE(IsChecked(d, 646));
                  // Ended with 2, the dialog still returns 1, yet this name is dropped and
                  // "/tmp/out.txt" remains.
                  WinSetDlgItemText(d, 650, "/tmp/not-kept.txt");
                },
                2),
            1u);
  EXPECT_EQ(FieldText(ClientImportExportOptions().fileName), "/tmp/out.txt");
  EXPECT_EQ(ClientImportExportOptions().words[kImportExportStyle], kStyleSummary);
  EXPECT_EQ(SetContextsReceived(), 0);
}


// --- what the dialogs show and mend -------------------------------------------------

TEST_F(SetupDialogsTest, OddRecordValuesAreShownAndStoredAsTheSettingsMeanThem) {
  // Values that the dialogs would not store themselves are put into the client's copy only. Each
  // run below shows how a dialog displays one and what it leaves in the copy afterwards.
  ContextRecord odd = ClientContext();
  odd.defaultPostType = 0;
  odd.lastPurge = 315561600;
  odd.chimeRepeatMinutes = 0;
  odd.workdayStart = 0;
  odd.workdayEnd = 86399;
  odd.dialerPort = 0;
  odd.printerConnection = 3;
  odd.memoEditorChoice = 0;
  SetClientContext(odd);

  EXPECT_EQ(Run(2603,
                [](HWND d) {
                  EXPECT_TRUE(IsChecked(d, 591));
                  EXPECT_EQ(Text(d, 482), "No notes have been automatically erased.");
                },
                1),
            1u);
  // The 0 was shown as choice 591, and OK stores that choice under its proper value, 5.
  EXPECT_EQ(ClientContext().defaultPostType, 5);

  // Filling mends a repeat of 0 in the client's copy, Cancel or not.
  EXPECT_EQ(Run(2701, [](HWND d) { EXPECT_EQ(Text(d, 479), "5"); }, 2), 0u);
  EXPECT_EQ(ClientContext().chimeRepeatMinutes, 5);

  // From 0 to 86399, the last second of the day, means no workday is set. It is shown as two empty
  // fields, and OK turns these back into the same pair with the parser flag off.
  EXPECT_EQ(Run(2600,
                [](HWND d) {
                  EXPECT_EQ(Text(d, 491), "");
                  EXPECT_EQ(Text(d, 492), "");
                },
                1),
            1u);
  EXPECT_EQ(ClientContext().workdayStart, 0u);
  EXPECT_EQ(ClientContext().workdayEnd, 86399u);
  EXPECT_EQ(ClientContext().flags & kContextParserUsesWorkday, 0);

  // Port 0 matches none of the three buttons; OK must leave it at 0 and not pick a port.
  EXPECT_EQ(Run(2703,
                [](HWND d) {
                  for (ULONG id : {465u, 466u, 467u}) EXPECT_FALSE(IsChecked(d, id)) << id;
                  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(d, 468)));
                },
                1),
            1u);
  EXPECT_EQ(ClientContext().dialerPort, 0);

  EXPECT_EQ(Run(2706, [](HWND d) { EXPECT_TRUE(IsChecked(d, 455)); }, 1), 1u);
  EXPECT_EQ(ClientContext().printerConnection, 2);

  EXPECT_EQ(Run(2705, [](HWND d) { EXPECT_TRUE(IsChecked(d, 661)); }, 2), 0u);
  // As with the chime repeat, the odd value is mended in the client's copy even though the dialog
  // was cancelled.
  EXPECT_EQ(ClientContext().memoEditorChoice, 3);
}

// The boundary is exact: 315561600 still means that nothing was erased, and one second more gives
// the sentence with its dates.
TEST_F(SetupDialogsTest, TheLastAutomaticEraseIsDescribedWithItsDates) {
  ContextRecord c = ClientContext();
  c.lastPurge = 315561601;
  EXPECT_NE(AutomaticEraseText(c).find("Notes before "), std::string::npos);
  EXPECT_NE(AutomaticEraseText(c).find(" erased on "), std::string::npos);
  c.lastPurge = 315561600;
  EXPECT_EQ(AutomaticEraseText(c), "No notes have been automatically erased.");
}

TEST_F(SetupDialogsTest, ATuneOfFortyCharactersIsStoredWholeAndTheFortyFirstCannotBeTyped) {
  // Five characters and 35 more make 40, the most the field takes, so the "D" typed after them
  // must vanish.
  const std::string forty = "T1800" + std::string(35, 'C');
  EXPECT_EQ(Run(2701, [&](HWND d) { Type(d, 471, forty + "D"); }, 1), 1u);
  EXPECT_EQ(FieldText(ClientContext().timeChime), forty);
  EXPECT_TRUE(StoredContextSatisfies([&](const ContextRecord& c) { return FieldText(c.timeChime) == forty; }));
}

// The option 0x1000 follows changes of the boxes, not their state. Clearing the last box sets it,
// ticking another one clears it, and with no change the options stay as they were: 0x1004 remains
// 0x1004.
TEST(DesktopClockOptions, ClearingBothClockBoxesKeepsTheDesktopClockHidden) {
  const struct {
    uint16_t before, after;
    uint32_t options, expected;
  } cases[] = {{0x0080, 0x0000, 0x0000, 0x1000}, {0x0000, 0x0100, 0x1000, 0x0000},
               {0x0080, 0x0180, 0x1000, 0x0000}, {0x0080, 0x0080, 0x1004, 0x1004}};
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopClockWindowOptions(c.options, c.before, c.after), c.expected) << c.before << "->" << c.after;
  }
}

}  // namespace
}  // namespace olm
