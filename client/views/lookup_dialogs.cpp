/*
 * Runs the Lookup dialog, which turns typed criteria into a summary request, and the Choose Month
 * dialog, which moves the calendar to a month. A lookup builds its request in g_spec, starting
 * from the summary on show, lends it to the client state as editNote while the dialog is open, and
 * gives the old editNote back at the end. OK validates the fields, requests the summary and may go
 * on to the Choose Note dialog. The request and snapshot are file-wide, so one lookup can run at a
 * time.
 */
#include "client/views/lookup_dialogs.h"

#include <algorithm>
#include <string>

#include "client/core/date_time_text.h"
#include "client/core/note_labels.h"
#include "client/core/period_normalize.h"
#include "client/core/view_filters.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/main_window.h"
#include "client/views/choose_note.h"
#include "client/views/client_views.h"
#include "client/views/hint_texts.h"
#include "client/views/phone_book_sort.h"
#include "client/views/summary_types.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

constexpr ULONG kStartField = 581;
constexpr ULONG kEndField = 582;
constexpr ULONG kWhoField = 583;
constexpr ULONG kWhereField = 584;
constexpr ULONG kWhatField = 585;
constexpr ULONG kCommentField = 586;
constexpr ULONG kFloatingBox = 12510;
constexpr ULONG kRuler = 55;
constexpr ULONG kMonthField = 501;
constexpr uint16_t kNoSummaryDialog = 0x0008;  // desktop options (flags2)
constexpr uint16_t kNoTimeRuler = 0x0040;
constexpr uint16_t kCalendarHidden = 0x4000;  // window options
constexpr uint16_t kRulerStep = 300;
constexpr int32_t kPhoneBookLookup = -10000;  // addStart
constexpr uint32_t kWholeDay = 86400;
constexpr int kNoteAnyType = 9;
constexpr int kLevelReport = 1;
constexpr int kLevelCheckOnly = 3;
// Used as the buffer size for all four text fields, so where, what and comment must each be at
// least as large as who.
constexpr size_t kNoteTextSize = sizeof(NoteRecord{}.who);

// The lookup spec and the view that was current when the dialog opened
// (for Choose Note's Cancel); the record's editNote while the dialog runs.
NoteRecord g_spec;
NoteRecord g_snapshot;
uint8_t g_snapshotKind = 0;
NoteRecord* g_savedEditNote = nullptr;

// Reads at most `max` characters, plus the ending zero, and never more than the 128-byte buffer
// holds: 79 asks for 80 bytes, while 200 would be cut to 127 characters.
std::string DialogText(HWND dialog, ULONG id, size_t max) {
  char text[128] = {};
  WinQueryDlgItemText(dialog, id, static_cast<LONG>(std::min(sizeof text, max + 1)), text);
  return text;
}

// The lookup procedure takes its dialog id from the caller, so a control may be absent and is
// tested for before it is used.
bool Has(HWND dialog, ULONG id) { return WinWindowFromID(dialog, id) != 0; }

std::string FormatTime(int unit, uint32_t time, uint16_t format) {
  char text[kTimeTextSize] = {};
  FormatTimeText(unit, time, format, text);
  return text;
}

// Reads into a copy, because ReadLookupDialog writes fields as it goes and may stop halfway at an
// error. g_spec thus keeps its values until OK.
int CheckLookupFields(HWND dialog, ClientState*) {
  int error = 0;
  NoteRecord probe = g_spec;
  ReadLookupDialog(dialog, kLevelCheckOnly, &probe, &error);
  return error;
}

// The order matters: the defaults first, then the values of the lookup on show, then the fixed
// phone book values over both, and the controls are filled from the result.
void InitLookup(HWND dialog, ClientState* state) {
  const int type = state->dialogNoteType ? state->dialogNoteType : kNoteAnyType;
  const bool phoneBook = state->addStart == kPhoneBookLookup;
  InitNoteRecord(&g_spec);
  SetDefaultGroup(&g_spec);
  g_spec.type = static_cast<int16_t>(type);

  GetSummaryRequest(&g_snapshot, &g_snapshotKind);
  // These point at file-wide variables and not at locals, because Choose Note is opened from
  // LookupOk, long after this function has returned.
  state->chooserSpec = &g_snapshot;
  state->chooserKind = &g_snapshotKind;

  // A lookup on show is remembered: the same lookup again starts with its
  // values, another type keeps only its period. A phone book lookup and a
  // note lookup never take each other's values (the phone book's period is
  // no period).
  const bool shownPhoneBook = g_snapshot.startTime == kPhoneBookStartTime;
  // With type 9 asked for and a lookup of type 4 on show, only the period is taken over, and only
  // if its start is a valid time. With the same type, the whole request is.
  if (g_snapshotKind == kSummaryLookup && shownPhoneBook == phoneBook &&
      (g_snapshot.type == type || IsValidTime(g_snapshot.startTime))) {
    if (g_snapshot.type == type) {
      g_spec = g_snapshot;
      // The copy has overwritten what the first call set, so the default group is set again.
      SetDefaultGroup(&g_spec);
      g_spec.type = static_cast<int16_t>(type);
    } else {
      g_spec.granularity = g_snapshot.granularity;
      g_spec.startTime = g_snapshot.startTime;
      g_spec.endTime = g_snapshot.endTime;
    }
  } else {
    // The day of the view (or today) and the six days after it.
    g_spec.granularity = kUnitDay;
    const uint32_t from = IsValidTime(g_snapshot.startTime) ? g_snapshot.startTime : static_cast<uint32_t>(sys::Now());
    g_spec.startTime = TruncateToUnit(kUnitDay, from);
    // A week forward and a day back: a start on the 3rd steps to the 10th and then to the 9th. The
    // end therefore names the last day of the period, not the day after it.
    uint32_t end = StepTimeForward(kUnitWeek, g_spec.startTime, g_spec.startTime);
    end = StepTimeBack(kUnitDay, end, end);
    g_spec.endTime = end;
    g_spec.duration = end - g_spec.startTime;
  }
  if (phoneBook) {
    // The special start time marks the request as a phone book lookup; the next InitLookup
    // recognises it by this value. The period of 1 merely keeps the end after the start.
    g_spec.startTime = kPhoneBookStartTime;
    g_spec.endTime = kPhoneBookStartTime + 1;
    g_spec.duration = 1;
    g_spec.type = 4;
    g_spec.specialFlags = GetPhoneBookSort();
  }

  FillLookupDialog(dialog, g_spec, state);
  FillLookupDialogDates(dialog, g_spec);
  // Must be saved before editNote is set to g_spec below, or EndLookup would have nothing to
  // restore.
  g_savedEditNote = state->editNote;
  DialogFrameOptions options;
  options.checkFields = &CheckLookupFields;
  OpenDialogFrame(dialog, state, options);
  // Set after OpenDialogFrame, so that editNote and rulerNote are this lookup's request whatever
  // the frame did with them.
  state->editNote = &g_spec;
  state->rulerNote = &g_spec;
  if (Has(dialog, kRuler)) {
    const ContextRecord context = ClientContext();
    if (context.flags2 & kNoTimeRuler) {
      SetControlState(dialog, 0, kRuler);
    } else {
      // SWP_ZORDER alone is given, so the zeros are ignored and the ruler keeps its place and
      // size; it just goes behind its sibling controls.
      WinSetWindowPos(WinWindowFromID(dialog, kRuler), HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
      SetupTimeRule(dialog, kRuler, context.workdayStart, context.workdayEnd, context.dateFormat, -1, kRulerStep);
      SetTimeRuleMarksFromNote(dialog, kRuler, &g_spec);
    }
  }
}

// Both OK and Cancel end here, so editNote no longer points at g_spec once the dialog is closed.
void EndLookup(HWND dialog, ClientState* state, ULONG result) {
  if (state) state->editNote = g_savedEditNote;
  WinDismissDlg(dialog, result);
}

void LookupOk(HWND dialog, ClientState* state) {
  int error = 0;
  ReadLookupDialog(dialog, kLevelReport, &g_spec, &error);
  // The field check has already reported the error, so the dialog simply stays open for a
  // correction. It also stays open when the summary request fails.
  if (error != 0) return;
  const int rc = RequestSummary(g_spec, kSummaryLookup);
  if (rc != 0) {
    LogWithValue("Summary display setup error (for lookup): %d\n", rc);
    return;
  }
  // Hidden and not yet dismissed, because it is still the owner of the Choose Note dialog, and
  // EndLookup must run after that one has closed.
  WinShowWindow(dialog, FALSE);
  // The option bit suppresses Choose Note, except when the main window is minimized.
  const bool summaryDialogWanted = !(ClientContext().flags2 & kNoSummaryDialog) || IsFrameMinimized();
  if (!IsChooseNoteOpen() && summaryDialogWanted) {
    WinDlgBox(HWND_DESKTOP, dialog, &ChooseNoteDialogProc, 0, kChooseNoteDialogId, state);
  }
  EndLookup(dialog, state, 1);
}

}  // namespace

int FillLookupDialog(HWND dialog, const NoteRecord& spec, ClientState*) {
  std::string type = GetNoteTypeTitle(spec);
  // Keeps the part of the title before a colon, so a title "Call:" gives "Lookup Call".
  const size_t colon = type.find(':');
  if (colon != std::string::npos) type.resize(colon);
  WinSetWindowText(dialog, ("Lookup " + type).c_str());
  const struct {
    ULONG control;
    int label;
  } labels[] = {{381, 391}, {383, 393}, {382, 392}, {385, 395}};
  for (const auto& l : labels) {
    if (Has(dialog, l.control)) WinSetDlgItemText(dialog, l.control, GetNoteFieldLabel(spec, l.label));
  }
  const struct {
    ULONG field;
    USHORT limit;
  } limits[] = {{kStartField, 50}, {kEndField, 32}, {kWhoField, 78}, {kWhereField, 78}, {kWhatField, 78},
                {kCommentField, 78}};
  for (const auto& l : limits) WinSendDlgItemMsg(dialog, l.field, EM_SETTEXTLIMIT, MPFROMSHORT(l.limit), nullptr);
  return 0;
}

// Writes the values in the form that ReadLookupDialog reads back; a change to one needs the
// matching change to the other.
int FillLookupDialogDates(HWND dialog, const NoteRecord& spec) {
  const uint16_t format = ClientContext().dateFormat;
  if (Has(dialog, kStartField)) {
    WinSetDlgItemText(dialog, kStartField, FormatTime(spec.granularity, spec.startTime, format).c_str());
  }
  if (Has(dialog, kEndField)) {
    // The end field is left empty unless the end is a valid time later than the start. Reading an
    // empty field gives an end equal to the start and a duration of 0.
    const bool end = IsValidTime(spec.endTime) && spec.endTime > spec.startTime;
    WinSetDlgItemText(dialog, kEndField, end ? FormatTime(spec.granularity, spec.endTime, format).c_str() : "");
  }
  WinSetDlgItemText(dialog, kWhoField, std::string(FieldText(spec.who)).c_str());
  WinSetDlgItemText(dialog, kWhereField, std::string(FieldText(spec.where)).c_str());
  WinSetDlgItemText(dialog, kWhatField, std::string(FieldText(spec.what)).c_str());
  WinSetDlgItemText(dialog, kCommentField, std::string(FieldText(spec.comment)).c_str());
  // The box stands for the pair 0 and 86400, as ReadLookupDialog stores it when the box is
  // checked; any other pair shows it unchecked.
  WinCheckButton(dialog, kFloatingBox, spec.spareA == 0 && spec.spareB == kWholeDay ? 1 : 0);
  return 0;
}

// The outcome is in *error, while the return value is 0 either way. Reading stops at the first bad
// field, so after an error `spec` holds the texts and perhaps part of the period. In a dialog
// without start and end fields the period stays as the caller set it.
int ReadLookupDialog(HWND dialog, int level, NoteRecord* spec, int* error) {
  *error = 0;
  const struct {
    ULONG field;
    char* text;
  } texts[] = {{kWhoField, spec->who}, {kWhereField, spec->where}, {kWhatField, spec->what},
               {kCommentField, spec->comment}};
  for (const auto& t : texts) {
    // The 79 characters read cover the limit of 78 that FillLookupDialog sets on these fields.
    if (Has(dialog, t.field)) SetFieldText(t.text, kNoteTextSize, DialogText(dialog, t.field, 79));
  }
  // Reported at the field on OK; only checked for assist keys and picks.
  const FieldCheckMode mode = level == kLevelCheckOnly ? kCheckOnly : kCheckAndReport;
  if (Has(dialog, kStartField)) {
    CheckStartField(dialog, WinWindowFromID(dialog, kStartField), DialogText(dialog, kStartField, 49), kStartField,
                    mode, spec, error);
    if (*error != 0) return 0;
  }
  if (Has(dialog, kEndField)) {
    const std::string end = DialogText(dialog, kEndField, 49);
    if (!end.empty()) {
      CheckEndField(dialog, WinWindowFromID(dialog, kEndField), end, kEndField, mode, spec, error);
      if (*error != 0) return 0;
      // Both ends go in with the unit held by `spec` after the end check. NormalizePeriod may
      // change times and units; the start's unit is the one kept, and the duration is taken from
      // the adjusted times.
      int startUnit = spec->granularity, endUnit = spec->granularity;
      NormalizePeriod(&spec->startTime, &startUnit, &spec->endTime, &endUnit);
      spec->granularity = static_cast<int16_t>(startUnit);
      spec->duration = spec->endTime - spec->startTime;
    } else {
      spec->endTime = spec->startTime;
      spec->duration = 0;
    }
  }
  spec->spareA = 0;
  spec->spareB = Has(dialog, kFloatingBox) && WinQueryButtonCheckstate(dialog, kFloatingBox) ? kWholeDay : 0;
  return 0;
}

MRESULT LookupDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitLookup(dialog, static_cast<ClientState*>(PVOIDFROMMP(mp2)));
      return MRFROMSHORT(FALSE);
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      ClientState* state = DialogFrameState(dialog);
      // Handled commands return here and don't reach the frame's default handling; on a field
      // error this is what keeps the dialog open.
      if (command == DID_OK || command == 11) {
        LookupOk(dialog, state);
        return nullptr;
      }
      if (command == DID_CANCEL || command == 12) {
        EndLookup(dialog, state, 0);
        return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

int FillChooseMonthDialog(HWND dialog, const NoteRecord& spec) {
  WinSetDlgItemText(dialog, kMonthField,
                    FormatTime(spec.granularity, spec.startTime, ClientContext().dateFormat | 0x0002).c_str());
  return 0;
}

int ReadChooseMonthDialog(HWND dialog, int level, NoteRecord* spec, int* error) {
  *error = 0;
  CheckStartField(dialog, WinWindowFromID(dialog, kMonthField), DialogText(dialog, kMonthField, 81), kMonthField,
                  level == kLevelCheckOnly ? kCheckOnly : kCheckAndReport, spec, error);
  return 0;
}

MRESULT ChooseMonthDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      OpenDialogFrame(dialog, state);
      if (state) {
        // The request to edit is the state's editNote, or its own note when there is none. The OK
        // branch picks it by the same rule and must go on doing so, or it would read into another
        // record than the one shown here.
        NoteRecord* spec = state->editNote ? state->editNote : &state->note;
        spec->startTime = GetCalendarMonth();
        spec->granularity = kUnitMonth;
        FillChooseMonthDialog(dialog, *spec);
        state->rulerNote = spec;
      }
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if (command == DID_OK || command == 11) {
        ClientState* state = DialogFrameState(dialog);
        // Without a state there is nothing to read into, so the command goes to the default
        // handling.
        if (!state) break;
        NoteRecord* spec = state->editNote ? state->editNote : &state->note;
        int error = 0;
        ReadChooseMonthDialog(dialog, kLevelReport, spec, &error);
        if (error != 0) return nullptr;
        // Clears the hidden bit along with showing the window, so that the stored options agree
        // with what is on the screen; the other option bits are kept.
        SetWindowOptions(static_cast<uint16_t>(GetWindowOptions() & ~kCalendarHidden));
        ShowCalendarWindow(true);
        ShowCalendarMonth(spec->startTime);
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

int RunLookupDialog(HWND client, ClientState* state, ULONG dialogId) {
  if (!state) return 0;
  // The fields' hints speak of the notes looked up: of their type, or of
  // phone book entries.
  const uint32_t savedHintType = state->assistFieldId;
  // The phone book comes first, even if a note type is set; otherwise the type counts, and type 0
  // becomes 9. The field is borrowed for the time of the dialog and restored after WinDlgBox
  // returns, which is after the dialog has closed.
  state->assistFieldId = state->addStart == kPhoneBookLookup ? kHintPhoneBook
                         : state->dialogNoteType             ? state->dialogNoteType
                                                             : kNoteAnyType;
  WinDlgBox(HWND_DESKTOP, client, &LookupDialogProc, 0, dialogId, state);
  state->assistFieldId = savedHintType;
  return 0;
}

// Returns 0 whether the dialog was confirmed or cancelled; the chosen month takes effect inside
// the dialog procedure.
int RunChooseMonthDialog(HWND client, ClientState* state) {
  if (!state) return 0;
  WinDlgBox(HWND_DESKTOP, client, &ChooseMonthDialogProc, 0, kChooseMonthDialogId, state);
  return 0;
}

}  // namespace olm
