// Every command of the main window's action bar and of its accelerator
// table, sent to a real client window of the test process: each opens its
// dialog (answered with Cancel), shows the box it documents or steps the
// view; none answers that the function is not there,
// and the action bar and the key table hold no command the table lacks.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/app/analysis_window.h"
#include "client/app/background_thread.h"
#include "client/app/client_context.h"
#include "client/app/menu_commands.h"
#include "client/app/tests/client_back_end_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/views/client_views.h"
#include "foundation/diagnostic_log.h"
#include "foundation/server_info.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

constexpr const char* kNotYet = "Sorry, function is not yet available.";

enum class Effect {
  kDialog,     // its dialog opens (the hook cancels it); the print commands' print dialog
  kBox,        // a message box with the text
  kNothing,    // nothing to act on: no dialog, no box (no note chosen, nothing to undo)
  kEarlier,    // the schedule steps back one period
  kLater,      // ... forward one period
  kNow,        // ... to the period of now
  kStartsClient,  // another client on its view option (not sent: the end-to-end tests start one)
  kCloses,        // the program's message loop is told to end (sent last)
};

struct Row {
  ULONG command;
  Effect effect;
  ULONG dialog = 0;  // kDialog: the dialog's id
  const char* box = nullptr;
};

// Help has no help library in these tests, so the help manager's commands
// show their "cannot display help" box, as the program does without one.
const Row kRows[] = {
    {IDM_IMPORT, Effect::kDialog, 2000},
    {IDM_EXPORT, Effect::kDialog, 2001},
    {IDM_OPENAS_TODAY, Effect::kStartsClient},
    {IDM_OPENAS_DAY, Effect::kStartsClient},
    {IDM_OPENAS_WEEK, Effect::kStartsClient},
    {IDM_OPENAS_MONTH, Effect::kStartsClient},
    {IDM_OPENAS_PERIOD, Effect::kStartsClient},
    {IDM_OPENAS_TODO, Effect::kStartsClient},
    {IDM_OPENAS_OVERDUE, Effect::kStartsClient},
    {IDM_OPENAS_FLOATING, Effect::kStartsClient},
    {IDM_OPENAS_PHONEBOOK, Effect::kStartsClient},
    {IDM_WORKSPACE, Effect::kDialog, 2605},
    {IDM_UNDO, Effect::kNothing},
    {IDM_CUT, Effect::kNothing},
    {IDM_COPY, Effect::kNothing},
    {IDM_PASTE, Effect::kBox, 0, "Sorry, no note on clipboard."},
    {IDM_DELETE, Effect::kNothing},
    {IDM_CREATEANOTHER, Effect::kBox, 0, "Sorry, no note on clipboard."},
    {IDM_REVISE, Effect::kNothing},
    {IDM_MARKDONE, Effect::kNothing},
    {IDM_MEMO, Effect::kNothing},
    {IDM_DIAL, Effect::kBox, 0, "No note is selected: select the note to dial first."},
    {IDM_FIND, Effect::kDialog, 2951},
    {IDM_FINDNEXT, Effect::kNothing},  // nothing searched for yet
    {IDM_ADD_NOTATION, Effect::kDialog, 2100},
    {IDM_ADD_APPOINTMENT, Effect::kDialog, 2100},
    {IDM_ADD_MEETING, Effect::kDialog, 2100},
    {IDM_ADD_PHONECALL, Effect::kDialog, 2100},
    {IDM_ADD_RUNPROGRAM, Effect::kDialog, 2100},
    {IDM_ADD_TODO, Effect::kDialog, 2100},
    {IDM_ADD_PHONEBOOK, Effect::kDialog, 2970},
    {IDM_VIEW_TODAY, Effect::kDialog, 2200},  // today at once, with the note chooser over it
    {IDM_VIEW_DAY, Effect::kDialog, 2300},
    {IDM_VIEW_WEEK, Effect::kDialog, 2300},
    {IDM_VIEW_MONTH, Effect::kDialog, 2300},
    {IDM_VIEW_PERIOD, Effect::kDialog, 2301},
    {IDM_VIEW_TODO, Effect::kDialog, 2302},
    {IDM_VIEW_OVERDUE, Effect::kDialog, 2200},
    {IDM_VIEW_FLOATING, Effect::kDialog, 2304},
    {IDM_VIEW_PHONEBOOK, Effect::kDialog, 2981},
    {IDM_FREETIME, Effect::kDialog, 2930},
    {IDM_INCLUDE_TYPES, Effect::kDialog, 2124},
    {IDM_CHOOSE_GROUP, Effect::kDialog, 2601},
    {IDM_LOOKUP_ANY, Effect::kDialog, 2400},
    {IDM_LOOKUP_NOTATION, Effect::kDialog, 2400},
    {IDM_LOOKUP_APPOINTMENT, Effect::kDialog, 2400},
    {IDM_LOOKUP_MEETING, Effect::kDialog, 2400},
    {IDM_LOOKUP_PHONECALL, Effect::kDialog, 2400},
    {IDM_LOOKUP_RUNPROGRAM, Effect::kDialog, 2400},
    {IDM_LOOKUP_TODO, Effect::kDialog, 2400},
    {IDM_LOOKUP_PHONEBOOK, Effect::kDialog, 2401},
    {IDM_LOOKUP_PHONEINFO, Effect::kDialog, 2990},
    {IDM_CHOOSENOTE, Effect::kDialog, 2200},
    {IDM_CHOOSE_MONTH, Effect::kDialog, 2602},
    {IDM_PRINT_TODAY, Effect::kDialog, 2500},
    {IDM_PRINT_DAY, Effect::kDialog, 2500},
    {IDM_PRINT_WEEK, Effect::kDialog, 2500},
    {IDM_PRINT_MONTH, Effect::kDialog, 2500},
    {IDM_PRINT_PERIOD, Effect::kDialog, 2501},
    {IDM_PRINT_TODO, Effect::kDialog, 2501},
    {IDM_PRINT_OVERDUE, Effect::kDialog, 2500},
    {IDM_PRINT_VIEW, Effect::kDialog, 2500},
    {IDM_PRINT_ENTRY, Effect::kNothing},  // no note chosen (the last print was of the view)
    {IDM_PRINT_CALENDAR, Effect::kDialog, 2504},
    {IDM_SETUP_FORMAT, Effect::kDialog, 2600},
    {IDM_NOTEOPTIONS, Effect::kDialog, 2603},
    {IDM_SETUP_CHIMES, Effect::kDialog, 2701},
    {IDM_SETUP_ANALYSIS, Effect::kDialog, 2700},
    {IDM_SETUP_DESKTOP, Effect::kDialog, 2702},
    {IDM_SETUP_GROUPS, Effect::kDialog, 2704},
    {IDM_SETUP_ICONBAR, Effect::kDialog, 2750},
    {IDM_SETUP_SCRIBAN, Effect::kDialog, 2705},
    {IDM_SETUP_PRINTER, Effect::kDialog, 2706},
    {IDM_SETUP_DIALER, Effect::kDialog, 2703},
    {IDM_SETUP_TIMEDATE, Effect::kDialog, 2708},
    {IDM_PREFS_DAYWEEKMONTH, Effect::kDialog, 2309},
    {IDM_PREFS_TODO, Effect::kDialog, 2302},
    {IDM_PREFS_FLOATING, Effect::kDialog, 2304},
    {IDM_PREFS_PHONEBOOK, Effect::kDialog, 2981},
    {IDM_SNOOZE, Effect::kDialog, 2604},
    {IDM_HELP_GENERAL, Effect::kBox, 0, "Sorry, cannot display help information."},
    {IDM_HELP_INDEX, Effect::kBox, 0, "Sorry, cannot display help information."},
    {IDM_HELP_KEYS, Effect::kBox, 0, "Sorry, cannot display help information."},
    {IDM_HELP_USING, Effect::kBox, 0, "Sorry, cannot display help information."},
    {IDM_USERSGUIDE, Effect::kNothing},  // disabled without the online book
    {IDM_PRODUCTINFO, Effect::kDialog, 2900},
    // The accelerator table's own commands.
    {IDM_KEY_DEFAULT, Effect::kNow},
    {IDM_KEY_EARLIER, Effect::kEarlier},
    {IDM_KEY_LATER, Effect::kLater},
    {IDM_EXIT, Effect::kCloses},
};

// The command ids of a menu and its submenus (submenus' own ids left out).
void CollectMenuCommands(HWND menu, std::set<ULONG>* ids) {
  const SHORT count = SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr));
  for (SHORT i = 0; i < count; ++i) {
    const USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), nullptr));
    MENUITEM item{};
    WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
    if (item.afStyle & MIS_SEPARATOR) continue;
    if (item.hwndSubMenu) {
      CollectMenuCommands(item.hwndSubMenu, ids);
    } else {
      ids->insert(id);
    }
  }
}

// A client window of the test process, made as start-up makes it, with its
// background thread, against the real service and keeper; Paste finds
// nothing to paste.
using MenuCommandTableTest = testing::ClientBackEndRig;

TEST_F(MenuCommandTableTest, EveryCommandOfTheMenuAndTheKeysReachesItsAction) {
  std::set<ULONG> inTable;
  for (const Row& row : kRows) inTable.insert(row.command);
  std::set<ULONG> offered;
  const HWND bar = WinWindowFromID(frame_, FID_MENU);
  ASSERT_NE(bar, 0u);
  CollectMenuCommands(bar, &offered);
  const HACCEL keys = WinQueryAccelTable(hab_, frame_);
  ASSERT_NE(keys, 0u);
  std::vector<uint8_t> table(WinCopyAccelTable(keys, nullptr, 0));
  ASSERT_GT(table.size(), sizeof(ACCELTABLE));
  WinCopyAccelTable(keys, reinterpret_cast<PACCELTABLE>(table.data()), static_cast<ULONG>(table.size()));
  const auto* accel = reinterpret_cast<const ACCELTABLE*>(table.data());
  for (USHORT i = 0; i < accel->cAccel; ++i) offered.insert(accel->aaccel[i].cmd);
  for (ULONG id : offered) EXPECT_TRUE(inTable.count(id)) << "command " << id << " has no row";

  for (const Row& row : kRows) {
    SCOPED_TRACE(row.command);
    if (row.effect == Effect::kStartsClient) {
      EXPECT_NE(OpenAsOption(row.command), nullptr);
      continue;
    }
    boxes_.clear();
    shown_.clear();
    SummaryRequest before;
    SummaryKind kind = 0;
    GetSummaryRequest(&before, &kind);
    WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(row.command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    gui::PumpUntilIdle();
    // Create Another is Copy and then Paste.
    EXPECT_EQ(LastClientCommand(), row.command == IDM_CREATEANOTHER ? IDM_PASTE : row.command);
    for (const std::string& box : boxes_) EXPECT_NE(box, kNotYet);
    SummaryRequest after;
    GetSummaryRequest(&after, &kind);
    switch (row.effect) {
      case Effect::kDialog:
        EXPECT_EQ(shown_, std::vector<ULONG>{row.dialog});
        EXPECT_TRUE(boxes_.empty());
        break;
      case Effect::kBox:
        EXPECT_TRUE(shown_.empty());
        EXPECT_EQ(boxes_, std::vector<std::string>{row.box});
        break;
      case Effect::kNothing:
        EXPECT_TRUE(shown_.empty());
        EXPECT_TRUE(boxes_.empty());
        break;
      case Effect::kEarlier:
      case Effect::kLater:
      case Effect::kNow: {
        const int unit = after.granularity;
        const uint32_t expected =
            row.effect == Effect::kNow       ? TruncateToUnit(unit, static_cast<uint32_t>(sys::Now()))
            : row.effect == Effect::kEarlier ? StepTimeBack(unit, before.startTime, before.startTime)
                                             : StepTimeForward(unit, before.startTime, before.startTime);
        EXPECT_EQ(after.startTime, expected);
        EXPECT_TRUE(shown_.empty());
        break;
      }
      case Effect::kStartsClient:
        break;
      case Effect::kCloses: {
        QMSG quit{};
        EXPECT_TRUE(WinPeekMsg(hab_, &quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
        break;
      }
    }
  }
}

}  // namespace
}  // namespace olm


namespace olm {
namespace {

// The icon bar's popup menu on a button without a command: each item
// reaches the bar's operation through the client window.
TEST_F(MenuCommandTableTest, TheIconBarsPopupMenuReachesItsOperations) {
  const HWND bar = IconBarWindow();
  ASSERT_NE(bar, 0u);
  const struct {
    ULONG command;
    ULONG dialog;
    const char* box;
  } rows[] = {
      {IDM_ICON_PERFORM, 0, "Sorry, no action is assigned to this icon."},
      {IDM_ICON_CHANGE, 2751, nullptr},
      {IDM_ICON_INSERT, 2751, nullptr},
      {IDM_SETUP_ICONBAR, 2750, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    boxes_.clear();
    shown_.clear();
    WinSendMsg(bar, WM_COMMAND, MPFROMSHORT(row.command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    gui::PumpUntilIdle();
    EXPECT_EQ(LastClientCommand(), row.command);
    EXPECT_EQ(shown_, row.dialog ? std::vector<ULONG>{row.dialog} : std::vector<ULONG>{});
    EXPECT_EQ(boxes_, row.box ? std::vector<std::string>{row.box} : std::vector<std::string>{});
  }
}

// Export, View Overdue and Print Overdue need a service of level 105: below
// it each says so (-509) and opens nothing; at it each opens its dialog.
TEST_F(MenuCommandTableTest, CommandsThatNeedTheServiceLevelRefuseBelowIt) {
  const ContextRecord saved = ClientContext();
  const struct {
    ULONG command;
    ULONG dialog;
  } rows[] = {{IDM_EXPORT, 2001}, {IDM_VIEW_OVERDUE, 2200}, {IDM_PRINT_OVERDUE, 2500}};
  for (const uint16_t level : {uint16_t{104}, uint16_t{105}}) {
    ContextRecord context = saved;
    context.serviceLevel = level;
    SetClientContext(context);
    for (const auto& row : rows) {
      SCOPED_TRACE(std::to_string(row.command) + " at level " + std::to_string(level));
      boxes_.clear();
      shown_.clear();
      Command(row.command);
      if (level < 105) {
        EXPECT_EQ(boxes_, std::vector<std::string>{"Sorry, not supported by OLM Service Process."});
        EXPECT_TRUE(shown_.empty());
      } else {
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(shown_, std::vector<ULONG>{row.dialog});
      }
    }
  }
  SetClientContext(saved);
}

}  // namespace
}  // namespace olm
