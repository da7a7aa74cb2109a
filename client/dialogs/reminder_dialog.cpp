// The reminder pop-ups 2800 and 2801.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/core/date_time_text.h"
#include "client/core/note_labels.h"
#include "client/core/note_lines.h"
#include "client/core/repeat_text.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/reminder_dialogs.h"
#include "client/dialogs/reminder_rules.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/owner_drawn_button.h"
#include "client/toolkit/pointer_cache.h"
#include "client/toolkit/presparam_capture.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/window_relations.h"
#include "client/toolkit/window_titles.h"
#include "client/views/client_views.h"
#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/field_text.h"
#include "foundation/file_checks.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {
namespace {

constexpr ULONG kMinuteTimer = 1;
constexpr ULONG kMinuteMs = 60000;
constexpr int kBannerArea = 0;  // the banner and its time in the highlight colours
constexpr int kBandArea = 1;    // the band and hint line in the main window's
constexpr uint16_t kOptionLockedPopups = 0x2000;  // of the context's display flags
constexpr uint32_t kMarkerHoldSeconds = 10;
constexpr size_t kTimeTextChars = 64;

// One pop-up exists at a time (the reporter handles reminders one by one).
struct ReminderPopup {
  ClientState* state = nullptr;
  // Snooze reads this too, so that it does not replace the result a revision left.
  ULONG dismissCode = 0;  // 1 after a revision
  bool keyboardLocked = false;
  // Outlives the pop-up that sets it, because g_popup is static.
  bool detailsPressed = false;  // consumed by the next pop-up's start
  int minutes = 0;
  bool timerRunning = false;
};
ReminderPopup g_popup;
// Keeps the last UM_TIMETEXT text between pop-ups, so that InitPopup can show a time before the
// next message comes.
char g_timeText[kTimeTextChars] = {};  // written under the critical section

ReminderServices g_services;

// Without a state, or with one that has no anchor block, the desktop's anchor block is used.
HAB Hab() { return g_popup.state && g_popup.state->anchorBlock ? g_popup.state->anchorBlock : WinQueryAnchorBlock(HWND_DESKTOP); }

void SetItemText(HWND dialog, ULONG id, const std::string& text) {
  if (HWND item = WinWindowFromID(dialog, id)) WinSetWindowText(item, text.c_str());
}

// The item is enabled and disabled along with its visibility, so a hidden button takes no input.
// An id the template lacks is skipped, which lets both pop-ups share the code.
void ShowItem(HWND dialog, ULONG id, bool show) {
  if (HWND item = WinWindowFromID(dialog, id)) {
    WinShowWindow(item, show);
    WinEnableWindow(item, show);
  }
}

std::string TimeText(int unit, uint32_t t, uint16_t format) {
  char text[kTimeTextSize] = {};
  FormatTimeText(unit, t, format, text);
  return text;
}

void StopMinuteTimer(HWND dialog) {
  // The flag makes a second call harmless: a command stops the timer first, and WM_DESTROY calls
  // this again.
  if (!g_popup.timerRunning) return;
  WinStopTimer(Hab(), dialog, kMinuteTimer);
  g_popup.timerRunning = false;
}

// The hold-until time of the client's context copy (not sent: the markers
// only let the reporter hand back what arrives while it shuts down).
void HoldRemindersBriefly() {
  sys::CriticalSection lock;
  ProcessContext().holdUntil = static_cast<uint32_t>(sys::Now()) + kMarkerHoldSeconds;
}

// The hold is set before the dismissal, so it is already in force when the code behind the modal
// dialog runs on. With the clock at 1000 it lasts until 1010. The dialog result is 0 here even
// after a revision.
void GiveNoteBack(HWND dialog) {
  HoldRemindersBriefly();
  g_popup.state->reminderResult = static_cast<uint8_t>(kCancelPostNote);
  WinDismissDlg(dialog, 0);
}

void OnMinute(HWND dialog) {
  // A WM_TIMER queued before the timer was stopped can still arrive; the flag drops it.
  if (!g_popup.timerRunning) return;  // answered: no more repeats
  const ContextRecord context = ClientContext();
  // The count comes first in the condition, so the minute is counted even when no sound service is
  // registered.
  if (CountReminderMinute(&g_popup.minutes, context.chimeRepeatMinutes, context.flags) &&
      g_services.playReminderSound) {
    g_services.playReminderSound(*g_popup.state->editNote);
  }
  if (FileExistsInProgramDirectory("OLMDOWN.TXT")) {
    LogMessage("Check file found during reminder: triggering exit...\n", 0);
    GiveNoteBack(dialog);
    // Leaving here keeps the second marker from dismissing the dialog again.
    return;
  }
  if (PathExists("OLMSHUT.TMP")) {
    LogMessage("Server shut during reminder: triggering exit...\n", 0);
    // This marker is deleted once seen, so it gives back one note only. OLMDOWN.TXT is left in
    // place and ends later pop-ups as well.
    std::remove("OLMSHUT.TMP");
    GiveNoteBack(dialog);
  }
}

void ShowHintLine(HWND dialog, ULONG id, int type) {
  std::string hint;
  // While the pop-up is locked, the unlock hint takes the place of any control's hint. Unlocked,
  // an id of 0 clears the line.
  if (g_popup.keyboardLocked) {
    hint = LoadStringById(Hab(), static_cast<int32_t>(IDM_KEY_UNLOCK));
  } else if (id != 0) {
    hint = GetControlHintText(id, type);
  }
  // Leading blanks are cut. An empty or all-blank hint gives npos, which must not reach substr
  // because it would throw.
  const size_t first = hint.find_first_not_of(' ');
  SetItemText(dialog, 1032, first == std::string::npos ? std::string() : hint.substr(first));
}

// The note type's pointer in icon 1038, centred vertically in the banner.
// The pointers are cached for the life of the process, so the one replaced
// is not destroyed here.
void ShowTypeIcon(HWND dialog, int16_t type) {
  const HWND icon = WinWindowFromID(dialog, 1038);
  if (!icon) return;
  const HPOINTER pointer = LoadPointerCached(NoteTypePointerId(static_cast<uint16_t>(type)));
  WinSendMsg(icon, SM_SETHANDLE, MPFROMLONG(pointer), nullptr);
  // On the banner's colour, not the dialog's; not a change the user made.
  const bool capture = IsPresParamCaptureOn();
  // Capture is switched off while the colours are applied, then put back to what it was, which may
  // have been off already.
  SetPresParamCapture(false);
  ApplyAreaBackAndBorder(icon, kBannerArea);
  SetPresParamCapture(capture);
  SWP banner{}, own{};
  if (const HWND band = WinWindowFromID(dialog, 991); band && WinQueryWindowPos(band, &banner) &&
                                                      WinQueryWindowPos(icon, &own)) {
    // Only the position changes, and x stays. With a banner at y 100, 40 high, and an icon 32
    // high, the icon goes to 100 + (40 - 32) / 2 = 104.
    WinSetWindowPos(icon, 0, own.x, banner.y + (banner.cy - own.cy) / 2, 0, 0, SWP_MOVE);
  }
}

// Control 1039 serves as owner where the template has it, else the dialog itself.
HWND SubDialogOwner(HWND dialog) {
  const HWND anchor = WinWindowFromID(dialog, 1039);
  return anchor ? anchor : dialog;
}

// Runs the note entry on the posted note and turns its store code into the pop-up's result. The
// pop-up stays open afterwards; the result waits in the state until the user answers.
void Revise(HWND dialog, ULONG command) {
  ClientState* state = g_popup.state;
  const NoteRecord& note = *state->editNote;
  // Command 252 puts this value back at the end, so opening the memo does not change the answer,
  // though a store there still sets dismissCode to 1.
  const uint8_t saved = state->reminderResult;
  state->dialogNoteType = static_cast<uint8_t>(note.type);
  state->entryMode = command == 252 ? 5 : 2;
  // FillReminderDialog shows button 252 when memoItem is not empty, so a leftover from earlier
  // must not count for this note.
  state->memoItem.clear();
  // Preset to "nothing stored", so an unregistered service leaves the answer as it was.
  state->storeCode = 'C';
  if (g_services.runNoteEntry) g_services.runNoteEntry(SubDialogOwner(dialog), state);
  RegisterDialog(dialog, state);
  // The entry works on the same note, so the fields are filled again from what it left there.
  FillReminderDialog(dialog, state);
  if (state->storeCode != 'C') {
    // The note has already been posted, so a schedule code is passed on as kResetNote; other codes
    // go through unchanged.
    state->reminderResult = state->storeCode == kScheduleNote ? static_cast<uint8_t>(kResetNote) : state->storeCode;
    g_popup.dismissCode = 1;
  }
  if (command == 252) state->reminderResult = saved;
}

// Both 1 and 11 count as acceptance, matching the two command ids that OnCommand treats as OK.
bool IsAnswered(ULONG result) { return result == 1 || result == 11; }

MRESULT OnCommand(HWND dialog, ULONG command, MPARAM mp1, MPARAM mp2) {
  ClientState* state = g_popup.state;
  // The lock is tested before the timer is stopped, so a refused key press only beeps and the
  // chime goes on repeating.
  if (g_popup.keyboardLocked && command != IDM_KEY_UNLOCK) {
    WinAlarm(HWND_DESKTOP, WA_WARNING);
    return nullptr;
  }
  StopMinuteTimer(dialog);  // any answer ends the repeated chime for good
  switch (command) {
    case DID_OK:
    case 11:
      // The note's action runs only while the result is still kCloseNote. A different result left
      // by a revision skips it and goes straight to the dismissal.
      if (state->reminderResult == kCloseNote && g_services.actOnPostedNote &&
          g_services.actOnPostedNote(dialog, *state->editNote, state)) {
        return nullptr;  // the program could not be started: the pop-up stays
      }
      WinDismissDlg(dialog, g_popup.dismissCode);
      return nullptr;
    // Cancel keeps the current result, kCloseNote unless a revision changed it. It differs from OK
    // only in that the note's action is not run.
    case DID_CANCEL:
    case 12:
      WinDismissDlg(dialog, g_popup.dismissCode);
      return nullptr;
    case 261:  // Details
      // InitPopup reads this to start the detailed pop-up unlocked, since the user has just shown
      // to be present.
      g_popup.detailsPressed = true;
      state->reminderStyle = kPostDetailed;
      state->reminderResult = static_cast<uint8_t>(kCloseNote);
      WinDismissDlg(dialog, g_popup.dismissCode);
      return nullptr;
    case 262:
    case 221: {  // Defer
      const ULONG result = WinDlgBox(HWND_DESKTOP, dialog, &DeferReminderDialogProc, 0, kDeferReminderDialog, state);
      RegisterDialog(dialog, state);
      // If the defer dialog was cancelled, the pop-up stays open with its result unchanged.
      if (IsAnswered(result)) {
        state->reminderResult = static_cast<uint8_t>(kDeferNote);
        WinDismissDlg(dialog, g_popup.dismissCode);
      }
      return nullptr;
    }
    case 264:
    case 222:
    case 252:  // Revise, Memo attached
      Revise(dialog, command);
      return nullptr;
    case 263:
    case 223: {  // Erase
      const int answer = AskQuestion(Hab(), dialog, 0, -851, nullptr);
      // Answers 21, 1 and 11 all agree to the erasure; any other one keeps the note and the
      // pop-up.
      if (answer == 21 || IsAnswered(static_cast<ULONG>(answer))) {
        state->reminderResult = static_cast<uint8_t>(kKillNote);
        WinDismissDlg(dialog, g_popup.dismissCode);
      }
      return nullptr;
    }
    case 265:
    case 231: {  // Snooze
      const ULONG result = WinDlgBox(HWND_DESKTOP, SubDialogOwner(dialog), &SnoozeDialogProc, 0, kSnoozeDialog, state);
      RegisterDialog(dialog, state);
      if (IsAnswered(result)) {
        // After a revision, the result holds the store code and must survive the snooze;
        // kCancelPostNote would overwrite it.
        if (g_popup.dismissCode != 1) state->reminderResult = static_cast<uint8_t>(kCancelPostNote);
        WinDismissDlg(dialog, g_popup.dismissCode);
      }
      return nullptr;
    }
    case IDM_KEY_UNLOCK:
      if (g_popup.keyboardLocked) {
        g_popup.keyboardLocked = false;
        ShowHintLine(dialog, 0, 0);
        if (HWND client = GetClientWindow()) WinPostMsg(client, UM_SHOWPROMPT, nullptr, nullptr);
      }
      return nullptr;
    default:
      // Only these ids go on to the frame. Other unknown commands end here, so the frame's handler
      // does not see them.
      if ((command >= 71 && command <= 89) || command == 111) return DefDialogFrameProc(dialog, WM_COMMAND, mp1, mp2);
      return nullptr;
  }
}

void InitPopup(HWND dialog, ClientState* state) {
  g_popup.state = state;
  // This is the answer when the user makes no other choice, so it must be set before any command
  // can arrive.
  state->reminderResult = static_cast<uint8_t>(kCloseNote);
  g_popup.dismissCode = 0;
  DialogFrameOptions options;
  options.accelId = kReminderAccelTable;
  // The note is remembered before OpenDialogFrame and put back after it, so the pop-up works on
  // the posted note whatever the frame does to editNote. A null editNote becomes the state's own
  // note.
  NoteRecord* posted = state->editNote ? state->editNote : &state->note;
  OpenDialogFrame(dialog, state, options);
  state->editNote = posted;
  FillReminderDialog(dialog, state);
  for (ULONG id : {991u, 993u, 1031u}) {
    if (HWND w = WinWindowFromID(dialog, id)) SubclassStatic(w, &StaticSubclassProc, kBannerArea);
  }
  for (ULONG id : {992u, 1032u}) {
    if (HWND w = WinWindowFromID(dialog, id)) SubclassStatic(w, &StaticSubclassProc, kBandArea);
  }
  // The banner goes to the bottom of the z-order, so that controls lying on it, such as the type
  // icon, are not covered.
  if (HWND banner = WinWindowFromID(dialog, 991)) WinSetWindowPos(banner, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
  for (ULONG id : {1u, 261u, 262u, 263u, 264u, 265u, 81u, 252u}) {
    if (HWND w = WinWindowFromID(dialog, id)) SubclassButton(w, &ButtonSubclassProc, static_cast<USHORT>(id));
  }
  // Field 311 tells the two templates apart; only the last position argument depends on it, 500
  // with the field and 0 without.
  const bool detailed = WinWindowFromID(dialog, 311) != 0;
  PositionWindowNear(dialog, HWND_DESKTOP, 500, detailed ? 500 : 0);
  state->rulerNote = state->editNote;
  g_popup.minutes = 0;
  g_popup.timerRunning = WinStartTimer(Hab(), dialog, kMinuteTimer, kMinuteMs) != 0;
  // The lock needs the option bit and a pop-up not opened through Details. Clearing the flag next
  // limits that exemption to a single pop-up.
  g_popup.keyboardLocked = (ClientContext().displayFlags & kOptionLockedPopups) && !g_popup.detailsPressed;
  g_popup.detailsPressed = false;
  {
    sys::CriticalSection lock;
    // Empty until the first UM_TIMETEXT has come; the template's text then stays.
    if (g_timeText[0] != '\0') SetItemText(dialog, 1031, g_timeText);
  }
  ShowHintLine(dialog, 0, 0);
  // OK takes the focus once the pop-up is up, so that Enter answers it.
  if (HWND ok = WinWindowFromID(dialog, DID_OK)) WinPostMsg(dialog, UM_SETFOCUS, MPFROMHWND(ok), nullptr);
}

}  // namespace

void SetReminderServices(const ReminderServices& services) { g_services = services; }
const ReminderServices& GetReminderServices() { return g_services; }

// Runs again after a revision, so optional items are hidden as well as shown each time. Controls
// missing from the template are skipped, so both pop-ups can use it.
void FillReminderDialog(HWND dialog, ClientState* state) {
  const NoteRecord& note = state->editNote ? *state->editNote : state->note;
  const ContextRecord context = ClientContext();
  const HAB hab = state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(HWND_DESKTOP);
  const ULONG dialogId = WinQueryWindowUShort(dialog, QWS_ID);
  WinSetWindowText(dialog, MakeWindowTitle(dialogId, LoadStringById(hab, ReminderKindStringId(note.status))).c_str());
  for (ULONG id : {371u, 372u, 373u, 378u, 379u}) {
    if (WinWindowFromID(dialog, id)) {
      const char* label = GetNoteFieldLabel(note, static_cast<int>(id));
      // Without a label of its own for this note, the field keeps the text it has.
      if (label) SetItemText(dialog, id, label);
    }
  }
  ShowTypeIcon(dialog, note.type);
  SetItemText(dialog, 311, std::string(FieldText(note.who)));
  SetItemText(dialog, 312, std::string(FieldText(note.what)));
  SetItemText(dialog, 314, std::string(FieldText(note.where)));
  char line[199] = {};
  const ListLineFlags lineFlags = (context.flags & kContextShortTypeTitles) ? 0x3004 : 0x2004;
  FormatNoteLine(note, line, sizeof line, lineFlags, 0);
  SetItemText(dialog, 32, line);
  const uint16_t format = context.dateFormat;
  SetItemText(dialog, 301, TimeText(note.granularity, note.startTime, format));
  // An end equal to or before the start counts as no end: field 302 and its label 379 are then
  // hidden together.
  const bool hasEnd = note.endTime > note.startTime;
  if (hasEnd) SetItemText(dialog, 302, TimeText(note.granularity, note.endTime, format));
  ShowItem(dialog, 302, hasEnd);
  ShowItem(dialog, 379, hasEnd);
  // The memo button appears for a memo the note already has or for one the last note entry left in
  // the state.
  ShowItem(dialog, 252, note.memoNumber != 0 || !state->memoItem.empty());
  std::string repeats;
  if (NoteRepeats(note)) {
    // A fixed period wins over the mask, and the mask over the flags, so one description is shown
    // even if several are set.
    if (note.period != 0) {
      const uint32_t next = AddIntervalDst(note.startTime, static_cast<int32_t>(note.period), 0);
      // A smaller unit number is a finer unit. A note kept by the day (6) whose next time falls on
      // a minute (4) is shown with unit 4, so the minutes are not lost.
      const int unit = std::min<int>(note.granularity, GetTimeGranularity(next));
      repeats = TimeText(unit, next, format);
    } else if (note.periodMask & 0xFF) {
      DescribeRepeatKind(note, &repeats);
    } else if (note.periodFlags) {
      DescribeRepeatDays(note, &repeats);
    }
    SetItemText(dialog, 304, repeats);
  }
  ShowItem(dialog, 304, NoteRepeats(note));
  ShowItem(dialog, 377, NoteRepeats(note));
}

MRESULT ReminderDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitPopup(dialog, static_cast<ClientState*>(PVOIDFROMMP(mp2)));
      return MRFROMSHORT(FALSE);
    case WM_COMMAND:
      return OnCommand(dialog, SHORT1FROMMP(mp1), mp1, mp2);
    case WM_TIMER:
      // Timers with other ids go on to the frame.
      if (SHORT1FROMMP(mp1) == kMinuteTimer) {
        OnMinute(dialog);
        return nullptr;
      }
      break;
    case UM_CHILDMOUSE:
      if (LONGFROMMP(mp2) & 0x0C00) {  // button 1 or 2 pressed: the user is there
        // A mouse press unlocks like the key command does, but posts no UM_SHOWPROMPT to the
        // client window and leaves the minute timer running.
        if (g_popup.keyboardLocked) {
          g_popup.keyboardLocked = false;
          ShowHintLine(dialog, 0, 0);
        }
      }
      return nullptr;
    case UM_PROMPT_SHOWHINT:
      ShowHintLine(dialog, LONGFROMMP(mp1), static_cast<int>(LONGFROMMP(mp2)));
      return nullptr;
    case UM_TIMETEXT:
      if (const char* text = static_cast<const char*>(PVOIDFROMMP(mp1))) {
        sys::CriticalSection lock;
        // The text is cut to 63 characters and a terminator. The copy and the display share one
        // lock, so the text cannot change between them.
        std::snprintf(g_timeText, sizeof g_timeText, "%s", text);
        SetItemText(dialog, 1031, g_timeText);
      }
      return nullptr;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == 252 && SHORT2FROMMP(mp1) == BN_PAINT) {
        // For BN_PAINT, mp2 points to the button's drawing data; a null pointer is skipped but the
        // message still counts as handled.
        if (const auto* button = static_cast<const USERBUTTON*>(PVOIDFROMMP(mp2))) {
          PaintOwnerDrawnButton(*button, kBandArea, 0x0400);
        }
        return nullptr;
      }
      break;
    case WM_DESTROY:
      // Covers pop-ups that end without a command, as through GiveNoteBack. The message still goes
      // on to the frame.
      StopMinuteTimer(dialog);
      break;
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

ULONG RunReminderDialog(HWND owner, ULONG dialogId, ClientState* state) {
  // A note whose status is 0 or -1 is shown like any other (it used to ask
  // for pop-ups 2803 and 2804, which do not exist, and was closed unseen).
  if (dialogId == 2803) dialogId = kSummaryReminderDialog;
  if (dialogId == 2804) dialogId = kDetailedReminderDialog;
  // Any other id opens nothing and leaves the state untouched.
  if (dialogId != kSummaryReminderDialog && dialogId != kDetailedReminderDialog) return DID_ERROR;
  // The minute handler, Revise and the OK command use editNote without a null test, so it must be
  // set before the dialog runs.
  if (state->editNote == nullptr) state->editNote = &state->note;
  return WinDlgBox(HWND_DESKTOP, owner, &ReminderDialogProc, 0, dialogId, state);
}

}  // namespace olm
