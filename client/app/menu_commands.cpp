/*
 * Turns one command id into work: HandleClientCommand records the id, stops if the window has no
 * ClientState, and otherwise switches to a dialog, a view, a print job or a message for the client
 * window. Commands that act on a note ask TargetNote for it when they run. Settings that views and
 * dialogs take besides their arguments, such as viewUnit, printKind, dialogNoteType and entryMode,
 * are written into the shared ClientState just before the call, so that order matters. The Open as
 * commands go through OpenAs, which saves view options, starts another client with a command-line
 * option and puts the spawn flags back.
 */
#include "client/app/menu_commands.h"

#include <atomic>

#include "client/app/client_context.h"
#include "client/app/client_window.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/saved_state.h"
#include "client/views/client_views.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/task_list.h"
#include "client/toolkit/window_titles.h"
#include "client/core/view_filters.h"
#include "foundation/diagnostic_log.h"
#include "foundation/spawn_by_role.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

constexpr uint32_t kSpawnAsSession = 0x10;
constexpr uint16_t kContextViewsAskNothing = 0x4000;  // of the context's window option word
// Holds the id last passed to HandleClientCommand, including ids that were ignored or unknown.
// Being atomic, it can be read from another thread without a torn value.
std::atomic<ULONG> g_lastCommand{0};

// The note a list command acts on: the popup menu's line, else the
// cursored line of the summary pane; 0 when none.
uint32_t TargetNote() {
  uint32_t id = 0;
  // The two sources do not back each other up: while popupTarget is set, a popup without a note
  // yields 0 rather than the cursored note. The id starts at 0 so that a query that writes nothing
  // means none.
  if (ClientData().popupTarget) {
    QuerySummaryContextNote(&id);
  } else {
    QuerySummaryCursorNote(&id);
  }
  return id;
}

// Asks the client window to revise, mark done or open the memo of the
// target note. With no note nothing is asked: the client reads note 0 as
// every note of the view.
void PostReviseTarget(HWND client, LONG mode) {
  // The mode selects the action: 0 revises, 9 marks done, 5 opens the memo. The message is posted,
  // so the note is settled now and a later cursor move does not change it.
  if (const uint32_t note = TargetNote()) WinPostMsg(client, UM_REVISENOTE, MPFROMLONG(note), MPFROMLONG(mode));
}

// The view mode: 1 for a view's Preferences command; 2 when the view asks
// nothing first; else 0.
int ViewMode(bool preferences, uint16_t viewBit) {
  // Preferences wins over both ask-nothing settings. The callers' view bits are 1 for day, week
  // and month, 2 for to-do, 4 for phone book and 8 for floating notes. With window options 6, a
  // plain phone book command gives 6 & 4 = 4 and so mode 2, while its Preferences command still
  // gives 1.
  if (preferences) return 1;
  if ((ClientContext().displayFlags & kContextViewsAskNothing) || (GetWindowOptions() & viewBit)) return 2;
  return 0;
}

// Run after the group dialogs return, because the entry carries the current group name, which
// those dialogs can change. It runs even if nothing was changed there.
void RenewTaskListEntry() {
  SetTaskListEntry(GetClientFrame(), MakeWindowTitle(1000), GetCurrentGroupName());
}

// The kind and start go through the state, so both must be set before PrintView runs. Today and
// Day share kind 1 and differ only in the start: the current time for Today, 0 for Day.
void Print(HWND client, ClientState* state, uint8_t kind, uint32_t start) {
  state->printKind = kind;
  state->printValue = start;
  PrintView(client, state, 0, nullptr);
}

}  // namespace

// Also decides what OpenAs accepts: an id without an option here is refused before any state is
// saved or program started.
const char* OpenAsOption(ULONG id) {
  switch (id) {
    case IDM_OPENAS_TODAY: return "-N";
    case IDM_OPENAS_DAY: return "-D";
    case IDM_OPENAS_WEEK: return "-W";
    case IDM_OPENAS_MONTH: return "-M";
    case IDM_OPENAS_PERIOD: return "-P";
    case IDM_OPENAS_TODO: return "-T";
    case IDM_OPENAS_OVERDUE: return "-O";
    case IDM_OPENAS_PHONEBOOK: return "-K";
    case IDM_OPENAS_FLOATING: return "-F";
    default: return nullptr;
  }
}

// Returns -1 for an id that is no Open as command, otherwise the result of the spawn.
int OpenAs(HWND client, ULONG id) {
  const char* option = OpenAsOption(id);
  if (!option) return -1;
  const HAB hab = GetAnchorBlock();
  uint32_t saveWhat = 0;
  QuerySavedStateFlags(hab, 1, &saveWhat);
  // The view part is saved only if the saved-state flags already include it, while the view
  // options are added whatever the flags say. If the query leaves saveWhat at 0, just the options
  // are saved. This has to precede the spawn, since the new window relies on them.
  SaveWindowState(hab, GetClientFrame(), (saveWhat & kStatePartView) | kStatePartViewOptions);
  const unsigned flags = GetSpawnFlags();
  // The session bit is wanted for this one start. Flags of 0x02 become 0x12 for the spawn and 0x02
  // again afterwards; without the restore, later spawns that use these flags would carry the bit
  // too.
  SetSpawnFlags(flags | kSpawnAsSession);
  const int rc = SpawnRoleWithArgs(5, {option});
  SetSpawnFlags(flags);
  return rc;
}

ULONG LastClientCommand() { return g_lastCommand.load(); }

// Returns null for all ids, handled or not, so a caller learns nothing from the result.
MRESULT HandleClientCommand(HWND client, ULONG id) {
  ClientWindowData& d = ClientData();
  ClientState* state = d.state;
  const HAB hab = GetAnchorBlock();
  g_lastCommand.store(id);
  // The id has already been recorded at this point, so LastClientCommand also reports a command
  // dropped for want of a state.
  if (!state) return nullptr;
  switch (id) {
    case IDM_USERSGUIDE:
      ShowHelpFile();
      break;
    case IDM_HELP_GENERAL:
    case IDM_HELP_INDEX:
    case IDM_HELP_KEYS:
    case IDM_HELP_USING: {
      // Disabled help and a frame without a help instance both end as 0 and share one error box.
      // The check covers IDM_HELP_USING as well, although that command goes to HandleHelpCommand
      // instead of the instance.
      const HWND help = IsHelpEnabled() ? WinQueryHelpInstance(GetClientFrame()) : 0;
      if (!help) {
        ShowErrorMessage(hab, client, 0, -999, nullptr);
        break;
      }
      if (id == IDM_HELP_GENERAL) WinSendMsg(help, HM_EXT_HELP, nullptr, nullptr);
      if (id == IDM_HELP_INDEX) WinSendMsg(help, HM_HELP_INDEX, nullptr, nullptr);
      if (id == IDM_HELP_KEYS) WinSendMsg(help, HM_KEYS_HELP, nullptr, nullptr);
      if (id == IDM_HELP_USING) HandleHelpCommand(id);
      break;
    }
    case IDM_ICON_PERFORM:
      ShowErrorMessage(hab, client, 0, -501, nullptr);
      break;
    case IDM_ICON_INSERT: InsertIconBarCommand(client, state, -1); break;
    case IDM_ICON_CHANGE: ChangeIconBarCommand(client, state, -1); break;
    case IDM_ICON_DELETE: RemoveIconBarCommand(client, state, -1); break;
    case IDM_UNDO:
      UndoLastChange(hab, static_cast<int16_t>(ClientContext().serviceLevel));
      break;
    case IDM_CUT: {
      uint32_t note = TargetNote();
      // The erase asks nothing and keeps the note for Undo Cut, which
      // also takes the copy off the clipboard.
      if (note && TransferNote(hab, client, 12, &note) == 0) {
        // Posted only once the copy has succeeded, so a failed transfer leaves the note in place.
        // Delete posts the same message with 0 in the second parameter and so has neither the
        // ask-nothing mark nor the Undo Cut tag.
        WinPostMsg(client, UM_ERASENOTE, MPFROMLONG(note), MPFROM2SHORT(1, kUndoCut));
      }
      break;
    }
    case IDM_COPY: {
      uint32_t note = TargetNote();
      if (note) TransferNote(hab, client, 12, &note);
      break;
    }
    case IDM_PASTE: {
      uint32_t note = 0;
      // TransferNote fills in the number of the pasted note, and only a successful paste is
      // recorded for undo.
      if (TransferNote(hab, client, 11, &note) == 0) SaveNoteForUndo(hab, 5711, note);
      break;
    }
    case IDM_CREATEANOTHER:
      // Sent rather than posted, so the copy is complete before the paste starts. Both come back
      // through this function, which leaves IDM_PASTE as the last command.
      WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_COPY), nullptr);
      WinSendMsg(client, WM_COMMAND, MPFROMSHORT(IDM_PASTE), nullptr);
      break;
    case IDM_DELETE:
      WinPostMsg(client, UM_ERASENOTE, MPFROMLONG(TargetNote()), MPFROMLONG(0));
      break;
    case IDM_REVISE:
      PostReviseTarget(client, 0);
      break;
    case IDM_MARKDONE:
      PostReviseTarget(client, 9);
      break;
    case IDM_MEMO:
      PostReviseTarget(client, 5);
      break;
    case IDM_PRINT_ENTRY:
      // With no note nothing is printed: the client reads note 0 as the
      // kind and date of the last print, which may be a note of a view
      // left long ago.
      if (const uint32_t note = TargetNote()) WinPostMsg(client, UM_PRINTVIEW, MPFROMLONG(note), MPFROMLONG(0));
      break;
    case IDM_DIAL:
      DialNoteById(client, TargetNote(), state);
      break;
    case IDM_FIND:
      WinPostMsg(client, UM_FINDTEXT, MPFROMLONG(1), nullptr);
      break;
    case IDM_FINDNEXT:
      WinPostMsg(client, UM_FINDTEXT, MPFROMLONG(0), nullptr);
      break;
    // The second argument is the direction: 0 for the default period, -1 for earlier, 1 for later.
    // The plain numbers are second ids for the same steps.
    case IDM_KEY_DEFAULT:
    case 109:
      StepSchedulePeriod(client, 0, state);
      break;
    case IDM_KEY_EARLIER:
    case 107:
      StepSchedulePeriod(client, -1, state);
      break;
    case IDM_KEY_LATER:
    case 108:
      StepSchedulePeriod(client, 1, state);
      break;
    case IDM_CHOOSENOTE:
      OpenChooseNote(client, state);
      break;
    case IDM_LOOKUP_NOTATION:
    case IDM_LOOKUP_APPOINTMENT:
    case IDM_LOOKUP_PHONECALL:
    case IDM_LOOKUP_MEETING:
    case IDM_LOOKUP_RUNPROGRAM:
    case IDM_LOOKUP_TODO:
    case IDM_LOOKUP_ANY: {
      // Indexed by distance from IDM_LOOKUP_NOTATION, so the six ids must stay consecutive and in
      // the order of the table. An id two past the first gives type 4. IDM_LOOKUP_ANY has no entry
      // and must be tested before the table is read.
      static const uint8_t kTypes[] = {1, 2, 4, 3, 5, 7};
      state->dialogNoteType = id == IDM_LOOKUP_ANY ? 9 : kTypes[id - IDM_LOOKUP_NOTATION];
      state->addStart = 0;
      RunLookupDialog(client, state, 2400);
      break;
    }
    case IDM_LOOKUP_PHONEBOOK:
      state->dialogNoteType = 4;
      // Phone book lookups share type 4 with phone calls; this start value, 0 for the others, and
      // the separate dialog keep the two apart.
      state->addStart = -10000;
      RunLookupDialog(client, state, 2401);
      break;
    case IDM_IMPORT:
      state->entryMode = 4;
      RunClientDialog(client, 2000, state);
      break;
    case IDM_EXPORT:
      // Checked before entryMode is touched, so a refusal leaves the state as it was.
      if (RequireServiceLevel(client, 105, true)) {
        state->entryMode = 3;
        RunClientDialog(client, 2001, state);
      }
      break;
    case IDM_ADD_MENU:
      WinPostMsg(client, UM_ADDNOTE, nullptr, nullptr);
      break;
    case IDM_ADD_NOTATION:
    case IDM_ADD_APPOINTMENT:
    case IDM_ADD_PHONECALL:
    case IDM_ADD_MEETING:
    case IDM_ADD_RUNPROGRAM:
    case IDM_ADD_TODO: {
      // The same order rule as the lookup table applies: the add ids must run consecutively from
      // IDM_ADD_NOTATION.
      static const int kTypes[] = {1, 2, 4, 3, 5, 7};
      AddNoteOfType(client, state, kTypes[id - IDM_ADD_NOTATION]);
      break;
    }
    case IDM_ADD_PHONEBOOK:
      AddPhoneBookEntry(client, state, 0);
      break;
    case IDM_VIEW_TODAY:
      state->viewUnit = 6;
      OpenSchedule(client, state, 2, static_cast<uint32_t>(sys::Now()), 0);
      break;
    case IDM_VIEW_PERIOD:
      state->viewUnit = 0;
      OpenSchedule(client, state, 0, 0, 0);
      break;
    case IDM_VIEW_DAY:
    case IDM_VIEW_WEEK:
    case IDM_VIEW_MONTH:
    case IDM_PREFS_DAYWEEKMONTH: {
      if (id == IDM_PREFS_DAYWEEKMONTH) {
        // Preferences keeps the unit on screen when the summary is of kind 2, so a week view (7)
        // stays a week. From another kind of view it starts with the day unit, 6.
        state->viewUnit = GetSummaryKind() == 2 ? static_cast<uint8_t>(GetSummaryUnit()) : 6;
      } else {
        state->viewUnit = static_cast<uint8_t>(id == IDM_VIEW_DAY ? 6 : id == IDM_VIEW_WEEK ? 7 : 8);
      }
      OpenSchedule(client, state, ViewMode(id == IDM_PREFS_DAYWEEKMONTH, 1), 0, 0);
      break;
    }
    case IDM_VIEW_TODO:
    case IDM_PREFS_TODO:
      OpenToDoListView(client, state, ViewMode(id == IDM_PREFS_TODO, 2));
      break;
    case IDM_VIEW_FLOATING:
    case IDM_PREFS_FLOATING:
      OpenFloatingNotes(client, state, ViewMode(id == IDM_PREFS_FLOATING, 8));
      break;
    case IDM_VIEW_OVERDUE:
      if (RequireServiceLevel(client, 105, true)) OpenOverdueList(client, state, 7, 6);
      break;
    case IDM_VIEW_PHONEBOOK:
    case IDM_PREFS_PHONEBOOK:
      ViewPhoneBook(client, state, ViewMode(id == IDM_PREFS_PHONEBOOK, 4));
      break;
    case IDM_INCLUDE_TYPES:
      ChooseViewedNoteType(client, state, 1);
      break;
    case IDM_OPENAS_PHONEBOOK:
    case IDM_OPENAS_TODAY:
    case IDM_OPENAS_PERIOD:
    case IDM_OPENAS_DAY:
    case IDM_OPENAS_WEEK:
    case IDM_OPENAS_MONTH:
    case IDM_OPENAS_OVERDUE:
    case IDM_OPENAS_TODO:
    case IDM_OPENAS_FLOATING:
      OpenAs(client, id);
      break;
    case IDM_NOTEOPTIONS: RunClientDialog(client, 2603, state); break;
    case IDM_SETUP_CHIMES: RunClientDialog(client, 2701, state); break;
    case IDM_SETUP_DIALER: RunClientDialog(client, 2703, state); break;
    case IDM_CHOOSE_MONTH: RunChooseMonthDialog(client, state); break;
    case IDM_SETUP_PRINTER: RunClientDialog(client, 2706, state); break;
    case IDM_SETUP_FORMAT: RunClientDialog(client, 2600, state); break;
    case IDM_SETUP_ANALYSIS: RunClientDialog(client, 2700, state); break;
    case IDM_CHOOSE_GROUP:
      ChooseGroupOfNotes(client, state);
      RenewTaskListEntry();
      break;
    case IDM_SETUP_GROUPS:
      RunClientDialog(client, 2704, state);
      RenewTaskListEntry();
      break;
    case 189:
    case IDM_SETUP_DESKTOP: RunClientDialog(client, 2702, state); break;
    case IDM_SNOOZE: RunClientDialog(client, 2604, state); break;
    case IDM_WORKSPACE: RunWorkspaceDialog(client, state); break;
    case IDM_SETUP_SCRIBAN: RunClientDialog(client, 2705, state); break;
    case IDM_SETUP_TIMEDATE: RunClientDialog(client, 2708, state); break;
    case IDM_SETUP_ICONBAR: RunIconBarOptions(client, state); break;
    case IDM_FREETIME: LookUpFreeTime(client, state); break;
    case IDM_LOOKUP_PHONEINFO: LookUpPhoneBookInfo(client, state); break;
    case IDM_PRINT_TODAY: Print(client, state, 1, static_cast<uint32_t>(sys::Now())); break;
    case IDM_PRINT_PERIOD: Print(client, state, 4, 0); break;
    case IDM_PRINT_DAY: Print(client, state, 1, 0); break;
    case IDM_PRINT_WEEK: Print(client, state, 2, 0); break;
    case IDM_PRINT_MONTH: Print(client, state, 3, 0); break;
    case IDM_PRINT_OVERDUE:
      if (RequireServiceLevel(client, 105, true)) Print(client, state, 9, 0);
      break;
    case IDM_PRINT_TODO: Print(client, state, 7, 0); break;
    case IDM_PRINT_VIEW:
      // Here -1 stands in the place where IDM_PRINT_ENTRY passes a note number, so the client must
      // tell it from a real note.
      WinPostMsg(client, UM_PRINTVIEW, MPFROMLONG(static_cast<ULONG>(-1)), nullptr);
      break;
    case IDM_PRINT_CALENDAR:
      WinPostMsg(client, UM_PRINTCALENDAR, nullptr, nullptr);
      break;
    case IDM_EXIT:
    case 120:
      // Sent, so the close has been dealt with on return; the state is not used after it.
      WinSendMsg(client, WM_CLOSE, nullptr, nullptr);
      break;
    case IDM_PRODUCTINFO:
    case 115:
      RunClientDialog(client, 2900, state);
      break;
    // The standard Cancel id is swallowed here, otherwise it would bring up the unknown-command
    // box below.
    case 2:
      break;
    default:
      ShowErrorMessage(hab, client, 0, -502, nullptr);
      break;
  }
  return nullptr;
}

}  // namespace olm
