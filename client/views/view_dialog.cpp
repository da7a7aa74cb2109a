/*
 * Runs a modal dialog that edits a view request in place: its times, its unit and the option bits
 * for asking a date and including floating notes. RunViewDialog lends the request to the client
 * state as editNote, and WM_INITDLG picks it up from there into the file's global state, which the
 * later messages and the field check use. On OK the fields are read into a copy, which replaces
 * the request once it has no error. The global state is cleared and the client state's note
 * pointers are put back when the dialog ends.
 */
#include "client/views/view_dialog.h"

#include <string>

#include "client/core/date_time_text.h"
#include "client/core/period_normalize.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/control_states.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/field_checks.h"
#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "client/views/summary_pane.h"
#include "client/views/view_openers.h"
#include "foundation/time_arithmetic.h"

namespace olm {

namespace {

// The start field keeps the one id the field checks know for a view's
// start (with its end 524 as partner); the unit that selects its date rules
// travels in the view request's granularity instead.
constexpr ULONG kStartField = 523, kStartLabel = 521;
constexpr ULONG kEndField = 524, kEndLabel = 522;
constexpr ULONG kConfirm = 529;
constexpr ULONG kNoFloating = 11532, kFloatingCurrent = 11531, kFloatingEvery = 11530;
constexpr ULONG kRuler = 55;
constexpr uint16_t kNoTimeRuler = 0x0040;  // desktop flag of the context
constexpr size_t kStartTextLimit = 50, kEndTextLimit = 32;
constexpr uint16_t kRulerStepSeconds = 300;

// The dialog's globals while it runs (one View dialog at a time).
struct ViewDialogState {
  ClientState* state = nullptr;
  NoteRecord* spec = nullptr;
  int unit = 0;
  bool withEnd = false;
};
// Filled in WM_INITDLG and reset by RunViewDialog. CheckViewFields receives no note, so it takes
// the request and the withEnd choice from here.
ViewDialogState g;

struct UnitTexts {
  int32_t title, startLabel, endLabel;
};

// An endLabel of 0 means that the unit asks for one date; FillViewDialog then leaves the end field
// and the ruler in the state it gave them at its start.
UnitTexts TextsFor(int granularity) {
  switch (granularity) {
    case kUnitDay: return {5905, 5915, 0};
    case kUnitWeek: return {5904, 5914, 0};
    case kUnitMonth: return {5903, 5913, 0};
    default: return {5901, 5911, 5912};
  }
}

// A zero window is skipped, so a label that a template lacks can be passed straight from
// WinWindowFromID.
void SetTextFromString(HWND window, int32_t id) {
  if (window) WinSetWindowText(window, LoadStringById(0, id));
}

std::string FieldText(HWND dialog, ULONG id, size_t limit) {
  char text[kStartTextLimit + 2] = {};
  // The size passed counts the terminating zero: a limit of 50 gives 51 bytes, which fits the
  // buffer of 52.
  WinQueryDlgItemText(dialog, id, static_cast<LONG>(std::min(limit + 1, sizeof text)), text);
  return text;
}

void ShowTime(HWND dialog, ULONG id, int unit, uint32_t time) {
  char text[kTimeTextSize] = {};
  FormatTimeText(unit, time, ClientContext().dateFormat, text);
  WinSetDlgItemText(dialog, id, text);
}

void SetOptionBit(uint16_t* word, uint16_t bit, bool on) {
  *word = on ? static_cast<uint16_t>(*word | bit) : static_cast<uint16_t>(*word & ~bit);
}

int CheckViewFields(HWND dialog, ClientState*) {
  if (!g.spec) return 0;
  // The check parses into a scratch copy, so the request being edited stays as it is until OK.
  NoteRecord scratch = *g.spec;
  uint16_t options = 0;
  int error = 0;
  ReadViewDialog(dialog, 3, &scratch, &options, &error, g.withEnd);
  return error;
}

// Level 1 (OK) reports a bad field with its error box; level 3 only checks.
FieldCheckMode ModeOfLevel(int level) { return level == 1 ? kCheckAndReport : kCheckOnly; }

void SetUpRuler(HWND dialog, const NoteRecord& spec) {
  const ContextRecord context = ClientContext();
  if (context.flags2 & kNoTimeRuler) {
    ShowTimeRule(dialog, kRuler, false);
    return;
  }
  // Only the z-order changes here: SWP_ZORDER alone makes the call ignore the zero position and
  // size.
  if (HWND ruler = WinWindowFromID(dialog, kRuler)) WinSetWindowPos(ruler, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
  SetupTimeRule(dialog, kRuler, context.workdayStart, context.workdayEnd, context.dateFormat, -1,
                kRulerStepSeconds);
  SetTimeRuleMarksFromNote(dialog, kRuler, &spec);
}

}  // namespace

void FillViewDialog(HWND dialog, const NoteRecord& spec) {
  // The end field and the ruler start from the state for one date; the last block below brings
  // them back for a unit that has an end label and a template that has the field.
  SetControlPairState(dialog, 0, kEndField, kEndLabel);
  if (WinWindowFromID(dialog, kRuler)) WinShowWindow(WinWindowFromID(dialog, kRuler), FALSE);
  const UnitTexts texts = TextsFor(spec.granularity);
  if (WinWindowFromID(dialog, kStartField)) {
    // The preferences dialog keeps its own title: it asks for no date.
    SetTextFromString(dialog, texts.title);
    SetTextFromString(WinWindowFromID(dialog, kStartLabel), texts.startLabel);
    WinSendDlgItemMsg(dialog, kStartField, EM_SETTEXTLIMIT, MPFROMSHORT(kStartTextLimit), nullptr);
  }
  if (texts.endLabel && WinWindowFromID(dialog, kEndField)) {
    SetControlPairState(dialog, 2, kEndField, kEndLabel);
    SetTextFromString(WinWindowFromID(dialog, kEndLabel), texts.endLabel);
    WinSendDlgItemMsg(dialog, kEndField, EM_SETTEXTLIMIT, MPFROMSHORT(kEndTextLimit), nullptr);
    if (HWND ruler = WinWindowFromID(dialog, kRuler)) WinShowWindow(ruler, TRUE);
  }
}

void FillViewDialogDates(HWND dialog, const NoteRecord& spec, uint16_t w, bool withEnd) {
  if (WinWindowFromID(dialog, kStartField)) ShowTime(dialog, kStartField, spec.granularity, spec.startTime);
  if (WinWindowFromID(dialog, kEndField)) {
    if (withEnd) {
      ShowTime(dialog, kEndField, spec.granularity, spec.endTime);
    } else {
      WinSetDlgItemText(dialog, kEndField, "");
    }
  }
  // The box and the bit have opposite senses: the box is checked when a date is to be asked, while
  // the bit set means that none is.
  SetButtonCheck(dialog, kConfirm, (w & kViewsAskNoDate) ? 0 : 1);
  // With both floating bits set, the button for every period wins; with neither, the button for no
  // floating notes is checked.
  const ULONG floating = (w & kFloatingInEvery) ? kFloatingEvery : (w & kFloatingInCurrent) ? kFloatingCurrent : kNoFloating;
  SetButtonCheck(dialog, floating, 1);
}

int ReadViewDialog(HWND dialog, int level, NoteRecord* spec, uint16_t* options, int* error, bool withEnd) {
  *error = 0;
  const FieldCheckMode mode = ModeOfLevel(level);
  if (HWND start = WinWindowFromID(dialog, kStartField)) {
    // The first error ends the reading, so the end field, the period and the options are not
    // touched after a bad start. The caller sees this in *error, as the return value is 0 either
    // way.
    CheckStartField(dialog, start, FieldText(dialog, kStartField, kStartTextLimit), kStartField, mode, spec, error);
    if (*error) return 0;
    if (withEnd) {
      if (HWND end = WinWindowFromID(dialog, kEndField)) {
        CheckEndField(dialog, end, FieldText(dialog, kEndField, kStartTextLimit), kEndField, mode, spec, error);
        if (*error) return 0;
      }
      int startUnit = spec->granularity, endUnit = spec->granularity;
      // NormalizePeriod gets both times and both units by pointer and may change them, so the unit
      // is stored and the duration computed after it. The int copies are needed because
      // granularity is a single byte.
      NormalizePeriod(&spec->startTime, &startUnit, &spec->endTime, &endUnit);
      spec->granularity = static_cast<uint8_t>(startUnit);
      spec->duration = spec->endTime - spec->startTime;
    } else {
      spec->endTime = spec->startTime;
      spec->duration = 0;
    }
  }
  // The control is tested first because a missing check box must leave the bit as the caller
  // passed it, not read as unchecked.
  if (WinWindowFromID(dialog, kConfirm)) SetOptionBit(options, kViewsAskNoDate, !QueryButtonCheck(dialog, kConfirm));
  if (WinWindowFromID(dialog, kFloatingCurrent)) {
    // Both bits are written from their own buttons, so choosing no floating notes clears the two
    // of them.
    SetOptionBit(options, kFloatingInCurrent, QueryButtonCheck(dialog, kFloatingCurrent));
    SetOptionBit(options, kFloatingInEvery, QueryButtonCheck(dialog, kFloatingEvery));
  }
  return 0;
}

MRESULT ViewDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      g.state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      g.spec = g.state ? g.state->editNote : nullptr;
      if (!g.spec) {
        WinDismissDlg(dialog, 0);
        return MRFROMSHORT(FALSE);
      }
      g.unit = g.state->viewUnit;
      g.withEnd = g.unit < kUnitDay;
      // A unit up to kUnitSecond other than 1 is shown and read to the minute. g.unit keeps the
      // unit as asked, which the OK branch uses again for a single date.
      g.spec->granularity = static_cast<uint8_t>(g.unit > kUnitSecond || g.unit == 1 ? g.unit : kUnitMinute);
      FillViewDialog(dialog, *g.spec);
      g.state->viewFieldId = kStartField;
      FillViewDialogDates(dialog, *g.spec, g.spec->generalFlags, g.withEnd);
      TakeSummaryCursorNote();
      DialogFrameOptions options;
      options.checkFields = &CheckViewFields;
      OpenDialogFrame(dialog, g.state, options);
      // Set again after OpenDialogFrame, so that both note pointers name this request whatever
      // opening the frame left in them. The ruler setup follows.
      g.state->editNote = g.spec;
      g.state->rulerNote = g.spec;
      if (g.withEnd) SetUpRuler(dialog, *g.spec);
      return MRFROMSHORT(FALSE);
    }
    case WM_COMMAND: {
      const USHORT command = SHORT1FROMMP(mp1);
      if ((command == DID_OK || command == 11) && g.spec) {
        // The fields go into copies of the record and the option word. On an error the function
        // returns without dismissing the dialog, and the request still holds its former values.
        NoteRecord read = *g.spec;
        uint16_t options = g.spec->generalFlags;
        int error = 0;
        ReadViewDialog(dialog, 1, &read, &options, &error, g.withEnd);
        if (error) return nullptr;
        if (!g.withEnd) {
          read.granularity = static_cast<uint8_t>(g.unit);
          // A single date is cut to the start of its unit: for a month, a date of 17 March becomes
          // 1 March. The granularity is put back first because the field check was handed the
          // whole record.
          read.startTime = TruncateToUnit(g.unit, read.startTime);
          read.endTime = read.startTime;
          read.duration = 0;
        }
        read.generalFlags = options;
        *g.spec = read;
        WinDismissDlg(dialog, 1);
        return nullptr;
      }
      break;
    }
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

ULONG RunViewDialog(HWND owner, ClientState* state, ULONG dialogId, NoteRecord* spec) {
  if (!state || !spec) return 0;
  // Both pointers are saved because the dialog redirects them to spec, which belongs to the caller
  // and may not outlive it.
  NoteRecord* editNote = state->editNote;
  NoteRecord* rulerNote = state->rulerNote;
  state->editNote = spec;
  const ULONG result = WinDlgBox(HWND_DESKTOP, owner, &ViewDialogProc, 0, dialogId, state);
  state->editNote = editNote;
  state->rulerNote = rulerNote;
  g = ViewDialogState{};
  // A dialog that could not be loaded reports as 0, the same as Cancel, so callers need to test
  // for 1 alone.
  return result == DID_ERROR ? 0 : result;
}

}  // namespace olm
